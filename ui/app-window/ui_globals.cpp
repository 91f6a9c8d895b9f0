/*
 * Owns one set of UI globals and publishes it through the file-level pointer `live`, which the
 * singletons' create() functions reach through instance().
 */
#include "ui_globals.h"

#include <QtGlobal>

#include "app_update_data.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
#include "message_queue.h"
#include "reports_data.h"
#include "settings_data.h"
#include "theme.h"
#include "tokens_data.h"
#include "window_data.h"
#include "workers_data.h"

namespace {
UiGlobals *live = nullptr;
}

UiGlobals::UiGlobals()
{
    if (live != nullptr)
        qFatal("a second set of UI globals was created");
    devices_ = std::make_unique<DevicesData>(nullptr);
    events_ = std::make_unique<EventsData>(nullptr);
    firmware_ = std::make_unique<FirmwareData>(nullptr);
    reports_ = std::make_unique<ReportsData>(nullptr);
    settings_ = std::make_unique<SettingsData>(nullptr);
    tokens_ = std::make_unique<TokensData>(nullptr);
    app_update_ = std::make_unique<AppUpdateData>(nullptr);
    device_link_ = std::make_unique<DeviceLinkData>(nullptr);
    workers_ = std::make_unique<WorkersData>(nullptr);
    theme_ = std::make_unique<Theme>(nullptr);
    // Takes the device link's raw pointer, so device_link_ must be filled first; window_ is
    // declared after it and is therefore destroyed before it.
    window_ = std::make_unique<WindowData>(device_link_.get(), nullptr);
    messages_ = std::make_unique<MessageQueue>(nullptr);
    // Set last: until here instance() stops the program, so no constructor above may call it.
    live = this;
}

UiGlobals::~UiGlobals()
{
    // Members are destroyed after this body, when exists() already returns false.
    if (live == this)
        live = nullptr;
}

UiGlobals &UiGlobals::instance()
{
    if (live == nullptr)
        qFatal("the UI globals were used before they were created");
    return *live;
}

bool UiGlobals::exists()
{
    return live != nullptr;
}
