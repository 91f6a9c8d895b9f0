/*
 * Creates the device list model as a child and gives QML the shared instance.
 */
#include "devices_data.h"

#include "ui_globals.h"

#include <utility>

DevicesData::DevicesData(QObject *parent)
    : QObject(parent)
{
    devices_ = new DeviceEntryModel(this);
}

DevicesData *DevicesData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().devices_data());
}
