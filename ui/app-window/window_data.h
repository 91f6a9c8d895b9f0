#pragma once
// The main window's own state and callbacks: the page shown, the connected
// recorder count, the register timer and the root callbacks. QML reaches it
// as the singleton `WindowData`; the logic reaches it through MainWindow.
// The root popups live in MainWindow.qml, which answers the *_requested
// signals; the timer effects of the root callbacks are done here, so they
// hold whether or not a popup could be shown.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "page.h"

class DeviceLinkData;
class QQmlEngine;
class QJSEngine;

class WindowData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int current_page READ current_page WRITE set_current_page NOTIFY current_page_changed)
    Q_PROPERTY(
        int connected_devices READ connected_devices WRITE set_connected_devices NOTIFY connected_devices_changed)
    // The register timer: `running` and `interval` of the window's timer element.
    Q_PROPERTY(bool register_polling READ register_polling WRITE set_register_polling NOTIFY register_polling_changed)
    Q_PROPERTY(
        int register_interval READ register_interval WRITE set_register_interval NOTIFY register_interval_changed)

public:
    // `link` receives the card number of show_new_token.
    explicit WindowData(DeviceLinkData *link, QObject *parent);
    static WindowData *create(QQmlEngine *, QJSEngine *);

    // A Page value; written only by the navigation entries.
    int current_page() const { return current_page_; }
    void set_current_page(int page);
    int connected_devices() const { return connected_devices_; }
    void set_connected_devices(int count);
    bool register_polling() const { return register_polling_; }
    void set_register_polling(bool running);
    int register_interval() const { return register_interval_; }
    void set_register_interval(int ms);
    bool register_timer_active() const { return timer_.isActive(); }
    // Milliseconds to the next tick, -1 while stopped.
    int register_timer_remaining() const { return timer_.remainingTime(); }

    // Callbacks served by the logic.
    Q_INVOKABLE void page_changed(int page);
    Q_INVOKABLE void request_registers() { request_registers_(); }
    Q_INVOKABLE void request_events() { request_events_(); }
    Q_INVOKABLE void save_device_events() { save_device_events_(); }
    void on_page_changed(std::function<void(Page::Value)> handler) { page_changed_.set(std::move(handler)); }
    void on_request_registers(std::function<void()> handler) { request_registers_.set(std::move(handler)); }
    void on_request_events(std::function<void()> handler) { request_events_.set(std::move(handler)); }
    void on_save_device_events(std::function<void()> handler) { save_device_events_.set(std::move(handler)); }

    // Callbacks whose handlers belong to the window.
    Q_INVOKABLE void timer_tick() { request_registers(); }
    Q_INVOKABLE void events_downloaded() { save_device_events(); }
    Q_INVOKABLE void show_download_dialog();
    Q_INVOKABLE void close_download_dialog();
    Q_INVOKABLE void show_new_token(const QString &token);
    Q_INVOKABLE void open_assign_new_token_dialog() { emit assign_new_token_dialog_requested(); }
    Q_INVOKABLE void resume_polling() { set_register_polling(true); }
    Q_INVOKABLE void show_update_popup() { emit update_popup_requested(); }

    // Where a page's QML comes from: the page module's <Name>Page.qml once
    // that module is built in, else a placeholder page. Likewise for the
    // root dialogs that the tokens module declares.
    Q_INVOKABLE QUrl page_source(int page) const;
    Q_INVOKABLE QUrl root_dialog_source(const QString &name) const;
    static QString page_module_name(Page::Value page);
    // A page that cannot be created is a broken program: stop with the reason.
    Q_INVOKABLE void page_failed(const QUrl &source, const QString &reason) const;

signals:
    void current_page_changed();
    void connected_devices_changed();
    void register_polling_changed();
    void register_interval_changed();
    // Answered by MainWindow.qml, synchronously.
    void download_dialog_requested();
    void download_dialog_close_requested();
    void new_token_dialog_requested();
    void assign_new_token_dialog_requested();
    void update_popup_requested();

private:
    void apply_timer_rule();

    DeviceLinkData *link_;
    int current_page_ = Page::Workers;
    int connected_devices_ = 0;
    bool register_polling_ = true;
    int register_interval_ = 1000;
    QTimer timer_;
    ui::Callback<Page::Value> page_changed_;
    ui::Callback<> request_registers_;
    ui::Callback<> request_events_;
    ui::Callback<> save_device_events_;
};
