#pragma once
// How handlers and posted closures reach the UI globals: a weak reference
// that yields them only on the UI thread and only while the window exists.

#include <functional>
#include <memory>
#include <optional>

class AppUpdateData;
class DeviceLinkData;
class DevicesData;
class EventsData;
class FirmwareData;
class MainWindow;
class ReportsData;
class SettingsData;
class TokensData;
class UiGlobals;
class WindowData;
class WorkersData;

namespace shell {

struct Ui {
    DevicesData *devices = nullptr;
    EventsData *events = nullptr;
    FirmwareData *firmware = nullptr;
    ReportsData *reports = nullptr;
    SettingsData *settings = nullptr;
    TokensData *tokens = nullptr;
    AppUpdateData *app_update = nullptr;
    DeviceLinkData *link = nullptr;
    WorkersData *workers = nullptr;
    WindowData *window = nullptr;
};

// Upgrading: nothing when the window is gone or the caller is not on the UI thread.
using UiRef = std::function<std::optional<Ui>()>;

Ui ui_of(const MainWindow &window);
Ui ui_of(const UiGlobals &globals);
UiRef weak_ui(MainWindow *window);
// For a set of globals without a window (tests): valid until `alive` is reset.
UiRef weak_ui(const UiGlobals &globals, std::weak_ptr<void> alive);

} // namespace shell
