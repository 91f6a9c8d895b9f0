/*
 * Hands QML the C++-owned firmware object of the current UiGlobals through create().
 */
#include "firmware_data.h"

#include "ui_globals.h"

#include <utility>

FirmwareData::FirmwareData(QObject *parent)
    : UpdateStatusData(parent)
{
}

FirmwareData *FirmwareData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().firmware_data());
}
