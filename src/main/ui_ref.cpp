/*
 * Collects the pointers to the UI data objects in one Ui and wraps it in closures that check
 * existence and thread anew at each call.
 */
#include "main/ui_ref.h"

#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "main_window.h"
#include "ui_globals.h"
#include "window_data.h"

namespace shell {
namespace {

bool on_ui_thread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

Ui ui_of(const MainWindow &w)
{
    // Filled by position, so the order must follow the fields of Ui.
    return Ui { w.devices_data(), w.events_data(), w.firmware_data(), w.reports_data(), w.settings_data(),
        w.tokens_data(), w.app_update_data(), w.device_link_data(), w.workers_data(), w.window_data() };
}

Ui ui_of(const UiGlobals &g)
{
    return Ui { g.devices_data(), g.events_data(), g.firmware_data(), g.reports_data(), g.settings_data(),
        g.tokens_data(), g.app_update_data(), g.device_link_data(), g.workers_data(), g.window_data() };
}

UiRef weak_ui(MainWindow *window)
{
    return [w = QPointer<MainWindow>(window)]() -> std::optional<Ui> {
        // The null test comes first because w->thread() needs a living window.
        if (!w || !on_ui_thread() || QThread::currentThread() != w->thread())
            return std::nullopt;
        return ui_of(*w);
    };
}

UiRef weak_ui(const UiGlobals &globals, std::weak_ptr<void> alive)
{
    // The pointers are read now and globals itself is not kept; from then on alive alone tells
    // whether they still hold.
    return [ui = ui_of(globals), alive = std::move(alive)]() -> std::optional<Ui> {
        if (alive.expired() || !on_ui_thread())
            return std::nullopt;
        return ui;
    };
}

} // namespace shell
