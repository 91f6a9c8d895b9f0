/*
 * Builds the update state and gives QML the UiGlobals object, not a new one.
 */
#include "app_update_data.h"

#include "ui_globals.h"

#include <utility>

AppUpdateData::AppUpdateData(QObject *parent)
    : UpdateStatusData(parent)
{
}

AppUpdateData *AppUpdateData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().app_update_data());
}
