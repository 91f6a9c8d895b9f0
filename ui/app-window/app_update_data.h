/*
 * Holds the update state as properties that C++ writes and QML binds to, and passes the page's
 * requests back to C++. Each request is a pair: the invokable runs the handler its on_ method
 * stored, synchronously, and returns no result. The setters are independent of each other, so a
 * changed new_version does not reset downloaded or update_size.
 */
#pragma once
// UI global: the version of the running program and its self-update.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"
#include "update_status_data.h"

class QQmlEngine;
class QJSEngine;

class AppUpdateData : public UpdateStatusData {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString app_version READ app_version WRITE set_app_version NOTIFY app_version_changed)
    Q_PROPERTY(bool downloaded READ downloaded WRITE set_downloaded NOTIFY downloaded_changed)
    Q_PROPERTY(int update_size READ update_size WRITE set_update_size NOTIFY update_size_changed)
    Q_PROPERTY(QString new_version READ new_version WRITE set_new_version NOTIFY new_version_changed)
    Q_PROPERTY(QString release_notes READ release_notes WRITE set_release_notes NOTIFY release_notes_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit AppUpdateData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static AppUpdateData *create(QQmlEngine *, QJSEngine *);

    QString app_version() const { return app_version_; }
    void set_app_version(QString value)
    {
        // ui::assign decides whether anything is signalled: when it returns false, bindings on
        // app_version are not re-evaluated. The other setters here follow the same pattern.
        if (ui::assign(app_version_, std::move(value)))
            emit app_version_changed();
    }
    bool downloaded() const { return downloaded_; }
    void set_downloaded(bool value)
    {
        if (ui::assign(downloaded_, std::move(value)))
            emit downloaded_changed();
    }
    int update_size() const { return update_size_; }
    void set_update_size(int value)
    {
        if (ui::assign(update_size_, std::move(value)))
            emit update_size_changed();
    }
    QString new_version() const { return new_version_; }
    void set_new_version(QString value)
    {
        if (ui::assign(new_version_, std::move(value)))
            emit new_version_changed();
    }
    QString release_notes() const { return release_notes_; }
    void set_release_notes(QString value)
    {
        if (ui::assign(release_notes_, std::move(value)))
            emit release_notes_changed();
    }
    // Does nothing until on_apply_update() has stored a handler, so a click before the logic is
    // wired is dropped, not queued.
    Q_INVOKABLE void apply_update() { apply_update_(); }
    // Storing a handler replaces the one before, and an empty std::function removes it.
    void on_apply_update(std::function<void()> handler) { apply_update_.set(std::move(handler)); }
    Q_INVOKABLE void dismiss_update() { dismiss_update_(); }
    void on_dismiss_update(std::function<void()> handler) { dismiss_update_.set(std::move(handler)); }
    Q_INVOKABLE void check_update() { check_update_(); }
    void on_check_update(std::function<void()> handler) { check_update_.set(std::move(handler)); }
    Q_INVOKABLE void download_update() { download_update_(); }
    void on_download_update(std::function<void()> handler) { download_update_.set(std::move(handler)); }

signals:
    void app_version_changed();
    void downloaded_changed();
    void update_size_changed();
    void new_version_changed();
    void release_notes_changed();

private:
    // QML sees this text until set_app_version() supplies another.
    QString app_version_ = QStringLiteral("0.1.0");
    bool downloaded_ = false;
    int update_size_ = 0;
    QString new_version_;
    QString release_notes_;
    // The handlers stay stored as long as this object lives, so whatever they capture must outlive
    // it or be let go by storing an empty function.
    ui::Callback<> apply_update_;
    ui::Callback<> dismiss_update_;
    ui::Callback<> check_update_;
    ui::Callback<> download_update_;
};
