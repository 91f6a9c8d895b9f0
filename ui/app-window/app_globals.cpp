/*
 * Owns one object per area of the UI state and makes the set reachable through a single pointer,
 * live. The constructor fills it, QML factories such as AppUpdateData::create() find their object
 * through instance(), and the destructor clears it.
 */
#include "app_globals.h"

#include <QtGlobal>

#include "app_update_data.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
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
    devices_ = std::make_unique<DevicesData>();
    events_ = std::make_unique<EventsData>();
    firmware_ = std::make_unique<FirmwareData>();
    reports_ = std::make_unique<ReportsData>();
    settings_ = std::make_unique<SettingsData>();
    tokens_ = std::make_unique<TokensData>();
    app_update_ = std::make_unique<AppUpdateData>();
    device_link_ = std::make_unique<DeviceLinkData>();
    workers_ = std::make_unique<WorkersData>();
    theme_ = std::make_unique<Theme>();
    // device_link_ must already exist here. live is still null, so a member's constructor cannot
    // reach its siblings through instance().
    window_ = std::make_unique<WindowData>(device_link_.get());
    live = this;
}

UiGlobals::~UiGlobals()
{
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
