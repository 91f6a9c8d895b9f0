/*
 * Keeps plain values in memory and offers them to QML as writable properties, while requests from
 * QML are passed on to handlers registered from C++. A property write goes through its setter,
 * which stores the value with ui::assign and emits the change signal when that returns true. A
 * request runs the other way round: C++ first registers a handler with an on_ method, and the
 * invokable of the same name then calls it. The two paths meet only in the handlers, which can
 * read or write the properties.
 */
#pragma once
// UI global: the user's settings, the database statistics and the database tools.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"

// The two engine types appear only as pointers in create(), so a declaration is enough here.
class QQmlEngine;
class QJSEngine;

// QML bindings learn of a new value through the NOTIFY signals alone. Code added here that writes
// a field directly must emit the matching signal, or the window keeps showing the old value.
class SettingsData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool auto_update READ auto_update WRITE set_auto_update NOTIFY auto_update_changed)
    Q_PROPERTY(int break_time READ break_time WRITE set_break_time NOTIFY break_time_changed)
    Q_PROPERTY(QString company_addr READ company_addr WRITE set_company_addr NOTIFY company_addr_changed)
    Q_PROPERTY(QString company_logo READ company_logo WRITE set_company_logo NOTIFY company_logo_changed)
    Q_PROPERTY(QString company_name READ company_name WRITE set_company_name NOTIFY company_name_changed)
    Q_PROPERTY(QString company_tin READ company_tin WRITE set_company_tin NOTIFY company_tin_changed)
    Q_PROPERTY(bool count_break READ count_break WRITE set_count_break NOTIFY count_break_changed)
    Q_PROPERTY(bool count_remote READ count_remote WRITE set_count_remote NOTIFY count_remote_changed)
    Q_PROPERTY(int token_count READ token_count WRITE set_token_count NOTIFY token_count_changed)
    Q_PROPERTY(int event_count READ event_count WRITE set_event_count NOTIFY event_count_changed)
    Q_PROPERTY(int worker_count READ worker_count WRITE set_worker_count NOTIFY worker_count_changed)
    Q_PROPERTY(QString last_event_text READ last_event_text WRITE set_last_event_text NOTIFY last_event_text_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit SettingsData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static SettingsData *create(QQmlEngine *, QJSEngine *);

    bool auto_update() const { return auto_update_; }
    // The signal follows the store, so a slot that calls auto_update() in response reads the new
    // value. The other setters keep the same order.
    void set_auto_update(bool value)
    {
        if (ui::assign(auto_update_, std::move(value)))
            emit auto_update_changed();
    }
    int break_time() const { return break_time_; }
    // Stores the int as it comes; no range is applied here, so a limit has to be kept by the
    // caller.
    void set_break_time(int value)
    {
        if (ui::assign(break_time_, std::move(value)))
            emit break_time_changed();
    }
    QString company_addr() const { return company_addr_; }
    void set_company_addr(QString value)
    {
        if (ui::assign(company_addr_, std::move(value)))
            emit company_addr_changed();
    }
    QString company_logo() const { return company_logo_; }
    // Stores the text and notifies, nothing more. choose_company_logo() does not write it either:
    // its handler has to call this setter for the choice to reach the bindings.
    void set_company_logo(QString value)
    {
        if (ui::assign(company_logo_, std::move(value)))
            emit company_logo_changed();
    }
    QString company_name() const { return company_name_; }
    void set_company_name(QString value)
    {
        if (ui::assign(company_name_, std::move(value)))
            emit company_name_changed();
    }
    QString company_tin() const { return company_tin_; }
    void set_company_tin(QString value)
    {
        if (ui::assign(company_tin_, std::move(value)))
            emit company_tin_changed();
    }
    bool count_break() const { return count_break_; }
    void set_count_break(bool value)
    {
        if (ui::assign(count_break_, std::move(value)))
            emit count_break_changed();
    }
    bool count_remote() const { return count_remote_; }
    void set_count_remote(bool value)
    {
        if (ui::assign(count_remote_, std::move(value)))
            emit count_remote_changed();
    }
    int token_count() const { return token_count_; }
    // Nothing in this class counts anything: this number and the two counts below are whatever was
    // last written, so they have to be set again after the data changes.
    void set_token_count(int value)
    {
        if (ui::assign(token_count_, std::move(value)))
            emit token_count_changed();
    }
    int event_count() const { return event_count_; }
    void set_event_count(int value)
    {
        if (ui::assign(event_count_, std::move(value)))
            emit event_count_changed();
    }
    int worker_count() const { return worker_count_; }
    void set_worker_count(int value)
    {
        if (ui::assign(worker_count_, std::move(value)))
            emit worker_count_changed();
    }
    QString last_event_text() const { return last_event_text_; }
    void set_last_event_text(QString value)
    {
        if (ui::assign(last_event_text_, std::move(value)))
            emit last_event_text_changed();
    }
    // The request carries no arguments and returns nothing, so a handler takes what it needs from
    // elsewhere and reports its outcome by other means, such as the properties above.
    Q_INVOKABLE void export_database() { export_database_(); }
    void on_export_database(std::function<void()> handler) { export_database_.set(std::move(handler)); }
    Q_INVOKABLE void export_workers() { export_workers_(); }
    void on_export_workers(std::function<void()> handler) { export_workers_.set(std::move(handler)); }
    Q_INVOKABLE void restore_database() { restore_database_(); }
    void on_restore_database(std::function<void()> handler) { restore_database_.set(std::move(handler)); }
    Q_INVOKABLE void import_workers() { import_workers_(); }
    void on_import_workers(std::function<void()> handler) { import_workers_.set(std::move(handler)); }
    // Has its own callback, apart from import_workers(): registering a handler for one leaves the
    // other without it.
    Q_INVOKABLE void import_legacy_workers() { import_legacy_workers_(); }
    void on_import_legacy_workers(std::function<void()> handler) { import_legacy_workers_.set(std::move(handler)); }
    Q_INVOKABLE void choose_company_logo() { choose_company_logo_(); }
    void on_choose_company_logo(std::function<void()> handler) { choose_company_logo_.set(std::move(handler)); }
    // No setter here calls this, so changing a property and asking for a save are two separate
    // steps.
    Q_INVOKABLE void save_settings() { save_settings_(); }
    void on_save_settings(std::function<void()> handler) { save_settings_.set(std::move(handler)); }

signals:
    // The signals carry no value; a receiver reads the current one through the getter.
    void auto_update_changed();
    void break_time_changed();
    void company_addr_changed();
    void company_logo_changed();
    void company_name_changed();
    void company_tin_changed();
    void count_break_changed();
    void count_remote_changed();
    void token_count_changed();
    void event_count_changed();
    void worker_count_changed();
    void last_event_text_changed();

private:
    // The braces give false or 0. Without them a read before the first write would yield an
    // indeterminate value, while the QString members start empty by themselves.
    bool auto_update_ {};
    int break_time_ {};
    QString company_addr_;
    QString company_logo_;
    QString company_name_;
    QString company_tin_;
    bool count_break_ {};
    bool count_remote_ {};
    // A 0 in these counts can mean "not filled in yet" as well as "none".
    int token_count_ {};
    int event_count_ {};
    int worker_count_ {};
    QString last_event_text_;
    ui::Callback<> export_database_;
    ui::Callback<> export_workers_;
    ui::Callback<> restore_database_;
    ui::Callback<> import_workers_;
    ui::Callback<> import_legacy_workers_;
    ui::Callback<> choose_company_logo_;
    ui::Callback<> save_settings_;
};
