/*
 * Sits between the devices page and the logic. State comes in through setters that signal changes,
 * and the device list through its model; requests go out as invokables that run the handler stored
 * by the matching on_ method, on the caller's thread and before the call returns. No request
 * changes the state here by itself, so the handler must bring the list or the properties up to
 * date.
 */
#pragma once
// UI global: the registered recorders and the recorder connected now.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "device_entry_model.h"
#include "property_helpers.h"

class QQmlEngine;
class QJSEngine;

class DevicesData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DeviceEntryModel *devices READ devices CONSTANT)
    Q_PROPERTY(
        int alias_dialog_index READ alias_dialog_index WRITE set_alias_dialog_index NOTIFY alias_dialog_index_changed)
    Q_PROPERTY(
        bool connected_via_wifi READ connected_via_wifi WRITE set_connected_via_wifi NOTIFY connected_via_wifi_changed)
    Q_PROPERTY(QString connected_mac READ connected_mac WRITE set_connected_mac NOTIFY connected_mac_changed)
    Q_PROPERTY(int connected_model READ connected_model WRITE set_connected_model NOTIFY connected_model_changed)
    Q_PROPERTY(QString alias_dialog_alias READ alias_dialog_alias WRITE set_alias_dialog_alias NOTIFY
            alias_dialog_alias_changed)
    Q_PROPERTY(
        QString alias_dialog_mac READ alias_dialog_mac WRITE set_alias_dialog_mac NOTIFY alias_dialog_mac_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit DevicesData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static DevicesData *create(QQmlEngine *, QJSEngine *);

    // Refilled in place; the model object is never replaced.
    DeviceEntryModel *devices() const { return devices_; }
    int alias_dialog_index() const { return alias_dialog_index_; }
    void set_alias_dialog_index(int value)
    {
        // Only the index changes: alias_dialog_alias and alias_dialog_mac are not looked up from
        // it and need their own setters.
        if (ui::assign(alias_dialog_index_, std::move(value)))
            emit alias_dialog_index_changed();
    }
    bool connected_via_wifi() const { return connected_via_wifi_; }
    void set_connected_via_wifi(bool value)
    {
        if (ui::assign(connected_via_wifi_, std::move(value)))
            emit connected_via_wifi_changed();
    }
    QString connected_mac() const { return connected_mac_; }
    void set_connected_mac(QString value)
    {
        // Setting the address leaves connected_model and connected_via_wifi as they were. A change
        // of recorder takes a call for each, and a binding may run between the calls and see old
        // and new values mixed.
        if (ui::assign(connected_mac_, std::move(value)))
            emit connected_mac_changed();
    }
    int connected_model() const { return connected_model_; }
    void set_connected_model(int value)
    {
        if (ui::assign(connected_model_, std::move(value)))
            emit connected_model_changed();
    }
    QString alias_dialog_alias() const { return alias_dialog_alias_; }
    void set_alias_dialog_alias(QString value)
    {
        if (ui::assign(alias_dialog_alias_, std::move(value)))
            emit alias_dialog_alias_changed();
    }
    QString alias_dialog_mac() const { return alias_dialog_mac_; }
    void set_alias_dialog_mac(QString value)
    {
        if (ui::assign(alias_dialog_mac_, std::move(value)))
            emit alias_dialog_mac_changed();
    }
    // The row stays in devices until a handler refills the model.
    Q_INVOKABLE void delete_device(QString mac) { delete_device_(std::move(mac)); }
    void on_delete_device(std::function<void(QString)> handler) { delete_device_.set(std::move(handler)); }
    Q_INVOKABLE void download_events(QString mac) { download_events_(std::move(mac)); }
    void on_download_events(std::function<void(QString)> handler) { download_events_.set(std::move(handler)); }
    Q_INVOKABLE void add_device(QString mac) { add_device_(std::move(mac)); }
    void on_add_device(std::function<void(QString)> handler) { add_device_.set(std::move(handler)); }
    // Both arguments are strings, so swapping them still compiles: the address comes first, the
    // new alias second, and the handler gets them in that order.
    Q_INVOKABLE void rename_device(QString mac, QString alias) { rename_device_(std::move(mac), std::move(alias)); }
    void on_rename_device(std::function<void(QString, QString)> handler) { rename_device_.set(std::move(handler)); }

signals:
    void alias_dialog_index_changed();
    void connected_via_wifi_changed();
    void connected_mac_changed();
    void connected_model_changed();
    void alias_dialog_alias_changed();
    void alias_dialog_mac_changed();

private:
    // Null only until the constructor body runs. Its QObject parent frees it, so it must not be
    // deleted by hand.
    DeviceEntryModel *devices_ = nullptr;
    int alias_dialog_index_ = 0;
    bool connected_via_wifi_ = false;
    QString connected_mac_;
    // The braces make it 0 until set_connected_model() is called.
    int connected_model_ {};
    QString alias_dialog_alias_;
    QString alias_dialog_mac_;
    ui::Callback<QString> delete_device_;
    ui::Callback<QString> download_events_;
    ui::Callback<QString> add_device_;
    ui::Callback<QString, QString> rename_device_;
};
