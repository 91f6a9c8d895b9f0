/*
 * Creates the event model once as a child, so Qt deletes it together with the link state.
 */
#include "device_link_data.h"

#include "ui_globals.h"

#include <utility>

DeviceLinkData::DeviceLinkData(QObject *parent)
    : QObject(parent)
{
    downloaded_events_ = new DeviceEventModel(this);
}

DeviceLinkData *DeviceLinkData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().device_link_data());
}
