#pragma once
// The nine UI globals of one window, plus the window's own state, the
// colour scheme and the messages waiting for the user. Created in the fixed order DevicesData, EventsData,
// FirmwareData, ReportsData, SettingsData, TokensData, AppUpdateData,
// DeviceLinkData, WorkersData; QML's singletons hand out these instances.
// One set exists at a time (the window's, or a test's).

#include <memory>

class AppUpdateData;
class DeviceLinkData;
class DevicesData;
class EventsData;
class FirmwareData;
class MessageQueue;
class ReportsData;
class SettingsData;
class Theme;
class TokensData;
class WindowData;
class WorkersData;

class UiGlobals {
public:
    UiGlobals();
    ~UiGlobals();
    UiGlobals(const UiGlobals &) = delete;
    UiGlobals &operator=(const UiGlobals &) = delete;

    // The live set; stops the program when there is none, since QML cannot
    // run without its globals.
    static UiGlobals &instance();
    static bool exists();

    DevicesData *devices_data() const { return devices_.get(); }
    EventsData *events_data() const { return events_.get(); }
    FirmwareData *firmware_data() const { return firmware_.get(); }
    ReportsData *reports_data() const { return reports_.get(); }
    SettingsData *settings_data() const { return settings_.get(); }
    TokensData *tokens_data() const { return tokens_.get(); }
    AppUpdateData *app_update_data() const { return app_update_.get(); }
    DeviceLinkData *device_link_data() const { return device_link_.get(); }
    WorkersData *workers_data() const { return workers_.get(); }
    WindowData *window_data() const { return window_.get(); }
    Theme *theme() const { return theme_.get(); }
    MessageQueue *messages() const { return messages_.get(); }

private:
    std::unique_ptr<DevicesData> devices_;
    std::unique_ptr<EventsData> events_;
    std::unique_ptr<FirmwareData> firmware_;
    std::unique_ptr<ReportsData> reports_;
    std::unique_ptr<SettingsData> settings_;
    std::unique_ptr<TokensData> tokens_;
    std::unique_ptr<AppUpdateData> app_update_;
    std::unique_ptr<DeviceLinkData> device_link_;
    std::unique_ptr<WorkersData> workers_;
    std::unique_ptr<Theme> theme_;
    std::unique_ptr<WindowData> window_;
    std::unique_ptr<MessageQueue> messages_;
};
