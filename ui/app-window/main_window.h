#pragma once
// The program's one top-level window: owns the QML engine, the UI globals
// and the root window loaded from qrc:/AppWindow/MainWindow.qml. Create it
// on the UI thread after the QApplication exists; workers hold a
// QPointer<MainWindow> and reach it only through closures posted there.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <tl/expected.hpp>

#include "page.h"
#include "ui_globals.h"

class QQmlApplicationEngine;
class QQuickWindow;

class MainWindow : public QObject {
    Q_OBJECT

public:
    // Fails when there is no application object or the window cannot be
    // made; the text says why (QML errors included).
    static tl::expected<std::unique_ptr<MainWindow>, QString> create();
    ~MainWindow() override;

    // Shows the window, runs the event loop until it is closed, hides it.
    tl::expected<void, QString> run();

    DevicesData *devices_data() const { return globals_->devices_data(); }
    EventsData *events_data() const { return globals_->events_data(); }
    FirmwareData *firmware_data() const { return globals_->firmware_data(); }
    ReportsData *reports_data() const { return globals_->reports_data(); }
    SettingsData *settings_data() const { return globals_->settings_data(); }
    TokensData *tokens_data() const { return globals_->tokens_data(); }
    AppUpdateData *app_update_data() const { return globals_->app_update_data(); }
    DeviceLinkData *device_link_data() const { return globals_->device_link_data(); }
    WorkersData *workers_data() const { return globals_->workers_data(); }
    WindowData *window_data() const { return globals_->window_data(); }
    Theme *theme() const { return globals_->theme(); }
    MessageQueue *messages() const { return globals_->messages(); }

    QQuickWindow *window() const;
    QQmlApplicationEngine *engine() const { return engine_.get(); }

    // Properties.
    Page::Value current_page() const;
    int connected_devices() const;
    void set_connected_devices(int count);
    bool register_polling() const;

    // Callbacks the logic serves; one handler each, a later one replaces it.
    void on_page_changed(std::function<void(Page::Value)> handler);
    void on_request_registers(std::function<void()> handler);
    void on_request_events(std::function<void()> handler);
    void on_save_device_events(std::function<void()> handler);

    // Callbacks the window serves; each runs at once on the UI thread.
    void invoke_events_downloaded();
    void invoke_close_download_dialog();
    void invoke_show_download_dialog();
    void invoke_show_new_token(const QString &token);
    void invoke_open_assign_new_token_dialog();
    void invoke_resume_polling();
    void invoke_show_update_popup();

    // Tells the user `text` in the window's message box, after those shown
    // or waiting before it; the same text again is told once.
    void show_message(const QString &text);

private:
    MainWindow();

    std::unique_ptr<UiGlobals> globals_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
};
