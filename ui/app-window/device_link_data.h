#pragma once
// UI global: what the connected recorder has just delivered.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "device_event_model.h"
#include "property_helpers.h"

class QQmlEngine;
class QJSEngine;

class DeviceLinkData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DeviceEventModel *downloaded_events READ downloaded_events CONSTANT)
    Q_PROPERTY(QString new_token READ new_token WRITE set_new_token NOTIFY new_token_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit DeviceLinkData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static DeviceLinkData *create(QQmlEngine *, QJSEngine *);

    // Refilled in place; the model object is never replaced.
    DeviceEventModel *downloaded_events() const { return downloaded_events_; }
    QString new_token() const { return new_token_; }
    void set_new_token(QString value)
    {
        if (ui::assign(new_token_, std::move(value)))
            emit new_token_changed();
    }
    Q_INVOKABLE void notify_main_window() { notify_main_window_(); }
    void on_notify_main_window(std::function<void()> handler) { notify_main_window_.set(std::move(handler)); }
    Q_INVOKABLE void show_assign_new_token() { show_assign_new_token_(); }
    void on_show_assign_new_token(std::function<void()> handler) { show_assign_new_token_.set(std::move(handler)); }

signals:
    void new_token_changed();

private:
    DeviceEventModel *downloaded_events_ = nullptr;
    QString new_token_;
    ui::Callback<> notify_main_window_;
    ui::Callback<> show_assign_new_token_;
};
