#pragma once
// UI global: the events page (filters, period, table) and the event dialogs.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "callback.h"
#include "date_value.h"
#include "newest_request.h"
#include "property_helpers.h"
#include "table_model.h"
#include "text_list_model.h"

class QQmlEngine;
class QJSEngine;

// What the events table shows: the period, the worker, the device type and
// the kinds of events.
struct EventsChoice {
    DateValue from;
    DateValue to;
    QString worker;
    int device_type = 0;
    int event_kind_index = 0;
    friend bool operator==(const EventsChoice &, const EventsChoice &) = default;
};

class EventsData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int today_day READ today_day WRITE set_today_day NOTIFY today_day_changed)
    Q_PROPERTY(int today_month READ today_month WRITE set_today_month NOTIFY today_month_changed)
    Q_PROPERTY(int today_year READ today_year WRITE set_today_year NOTIFY today_year_changed)
    Q_PROPERTY(QString event_datetime_text READ event_datetime_text WRITE set_event_datetime_text NOTIFY
            event_datetime_text_changed)
    Q_PROPERTY(
        int filter_device_type READ filter_device_type WRITE set_filter_device_type NOTIFY filter_device_type_changed)
    Q_PROPERTY(DateValue filter_date_to READ filter_date_to WRITE set_filter_date_to NOTIFY filter_date_to_changed)
    Q_PROPERTY(int filter_event_kind_index READ filter_event_kind_index WRITE set_filter_event_kind_index NOTIFY
            filter_event_kind_index_changed)
    Q_PROPERTY(TextListModel *event_kind_choices READ event_kind_choices CONSTANT)
    Q_PROPERTY(TextListModel *worker_names READ worker_names CONSTANT)
    Q_PROPERTY(TableModel *events READ events NOTIFY events_changed)
    Q_PROPERTY(int edit_day READ edit_day WRITE set_edit_day NOTIFY edit_day_changed)
    Q_PROPERTY(QString edit_hour READ edit_hour WRITE set_edit_hour NOTIFY edit_hour_changed)
    Q_PROPERTY(QString edit_minute READ edit_minute WRITE set_edit_minute NOTIFY edit_minute_changed)
    Q_PROPERTY(int edit_month READ edit_month WRITE set_edit_month NOTIFY edit_month_changed)
    Q_PROPERTY(QString edit_kind READ edit_kind WRITE set_edit_kind NOTIFY edit_kind_changed)
    Q_PROPERTY(int edit_year READ edit_year WRITE set_edit_year NOTIFY edit_year_changed)
    Q_PROPERTY(int selected_event_index READ selected_event_index WRITE set_selected_event_index NOTIFY
            selected_event_index_changed)
    Q_PROPERTY(QString filter_worker_name READ filter_worker_name WRITE set_filter_worker_name NOTIFY
            filter_worker_name_changed)
    Q_PROPERTY(
        DateValue filter_date_from READ filter_date_from WRITE set_filter_date_from NOTIFY filter_date_from_changed)
    Q_PROPERTY(TextListModel *worker_tokens READ worker_tokens CONSTANT)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit EventsData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static EventsData *create(QQmlEngine *, QJSEngine *);

    int today_day() const { return today_day_; }
    void set_today_day(int value)
    {
        if (ui::assign(today_day_, std::move(value)))
            emit today_day_changed();
    }
    int today_month() const { return today_month_; }
    void set_today_month(int value)
    {
        if (ui::assign(today_month_, std::move(value)))
            emit today_month_changed();
    }
    int today_year() const { return today_year_; }
    void set_today_year(int value)
    {
        if (ui::assign(today_year_, std::move(value)))
            emit today_year_changed();
    }
    QString event_datetime_text() const { return event_datetime_text_; }
    void set_event_datetime_text(QString value)
    {
        if (ui::assign(event_datetime_text_, std::move(value)))
            emit event_datetime_text_changed();
    }
    int filter_device_type() const { return filter_device_type_; }
    void set_filter_device_type(int value)
    {
        if (ui::assign(filter_device_type_, std::move(value)))
            emit filter_device_type_changed();
    }
    DateValue filter_date_to() const { return filter_date_to_; }
    void set_filter_date_to(DateValue value)
    {
        if (ui::assign(filter_date_to_, std::move(value)))
            emit filter_date_to_changed();
    }
    int filter_event_kind_index() const { return filter_event_kind_index_; }
    void set_filter_event_kind_index(int value)
    {
        if (ui::assign(filter_event_kind_index_, std::move(value)))
            emit filter_event_kind_index_changed();
    }
    // Refilled in place; the model object is never replaced.
    TextListModel *event_kind_choices() const { return event_kind_choices_; }
    // Refilled in place; the model object is never replaced.
    TextListModel *worker_names() const { return worker_names_; }
    TableModel *events() const { return events_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone.
    void set_events(TableModel *model);
    // The table's rows replaced by rows `shown` of `cells` in the same model
    // (TableModel::replace), so that the page keeps its delegates; the stored
    // selection is reset to no row, as for a new table. Rows picked by
    // another choice than the rows before are announced by
    // new_choice_shown(); rows of the same choice (a snapshot after a
    // command, another program's change) are not.
    void replace_events(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown);
    // The filters as they are now, which the rows of the next snapshot follow.
    EventsChoice current_choice() const;
    // The table's rows put in the order `order` gives, in the same model
    // (TableModel::reorder), sorted by `column`; the stored selection is
    // reset to no row, since another row now stands at its place.
    void reorder_events(const std::vector<std::uint32_t> &order, int column, bool ascending);
    int edit_day() const { return edit_day_; }
    void set_edit_day(int value)
    {
        if (ui::assign(edit_day_, std::move(value)))
            emit edit_day_changed();
    }
    QString edit_hour() const { return edit_hour_; }
    void set_edit_hour(QString value)
    {
        if (ui::assign(edit_hour_, std::move(value)))
            emit edit_hour_changed();
    }
    QString edit_minute() const { return edit_minute_; }
    void set_edit_minute(QString value)
    {
        if (ui::assign(edit_minute_, std::move(value)))
            emit edit_minute_changed();
    }
    int edit_month() const { return edit_month_; }
    void set_edit_month(int value)
    {
        if (ui::assign(edit_month_, std::move(value)))
            emit edit_month_changed();
    }
    QString edit_kind() const { return edit_kind_; }
    void set_edit_kind(QString value)
    {
        if (ui::assign(edit_kind_, std::move(value)))
            emit edit_kind_changed();
    }
    int edit_year() const { return edit_year_; }
    void set_edit_year(int value)
    {
        if (ui::assign(edit_year_, std::move(value)))
            emit edit_year_changed();
    }
    int selected_event_index() const { return selected_event_index_; }
    void set_selected_event_index(int value)
    {
        if (ui::assign(selected_event_index_, std::move(value)))
            emit selected_event_index_changed();
    }
    // Follows row 0 of worker_names until it is first set; setting it ends that for good.
    QString filter_worker_name() const;
    void set_filter_worker_name(QString value);
    bool filter_worker_name_follows_list() const { return filter_worker_name_bound_; }
    DateValue filter_date_from() const { return filter_date_from_; }
    void set_filter_date_from(DateValue value)
    {
        if (ui::assign(filter_date_from_, std::move(value)))
            emit filter_date_from_changed();
    }
    // Refilled in place; the model object is never replaced.
    TextListModel *worker_tokens() const { return worker_tokens_; }
    // No cards offered until the answer to a newer request lands: those shown
    // are the worker's picked before, and an entry with one of them would be
    // that worker's (M48).
    Q_INVOKABLE void clear_worker_tokens() { worker_tokens_->set_items({}); }
    Q_INVOKABLE void add_event(QString worker, QString token, QString kind, QString time_stamp)
    {
        add_event_(std::move(worker), std::move(token), std::move(kind), std::move(time_stamp));
    }
    void on_add_event(std::function<void(QString, QString, QString, QString)> handler)
    {
        add_event_.set(std::move(handler));
    }
    Q_INVOKABLE void delete_event(QString worker, QString token, QString id, QString kind)
    {
        delete_event_(std::move(worker), std::move(token), std::move(id), std::move(kind));
    }
    void on_delete_event(std::function<void(QString, QString, QString, QString)> handler)
    {
        delete_event_.set(std::move(handler));
    }
    Q_INVOKABLE void edit_event(
        QString worker, QString token, QString id, QString kind, QString origin, QString time_stamp, QString new_kind)
    {
        edit_event_(std::move(worker), std::move(token), std::move(id), std::move(kind), std::move(origin),
            std::move(time_stamp), std::move(new_kind));
    }
    void on_edit_event(std::function<void(QString, QString, QString, QString, QString, QString, QString)> handler)
    {
        edit_event_.set(std::move(handler));
    }
    Q_INVOKABLE void prepare_edit_event() { prepare_edit_event_(); }
    void on_prepare_edit_event(std::function<void()> handler) { prepare_edit_event_.set(std::move(handler)); }
    Q_INVOKABLE void reset_filters() { reset_filters_(); }
    void on_reset_filters(std::function<void()> handler) { reset_filters_.set(std::move(handler)); }
    Q_INVOKABLE void select_current_month() { select_current_month_(); }
    void on_select_current_month(std::function<void()> handler) { select_current_month_.set(std::move(handler)); }
    Q_INVOKABLE void select_previous_month() { select_previous_month_(); }
    void on_select_previous_month(std::function<void()> handler) { select_previous_month_.set(std::move(handler)); }
    Q_INVOKABLE void sort_events(int column, bool ascending) { sort_events_(column, ascending); }
    void on_sort_events(std::function<void(int, bool)> handler) { sort_events_.set(std::move(handler)); }
    Q_INVOKABLE void refresh_events() { refresh_events_(); }
    void on_refresh_events(std::function<void()> handler) { refresh_events_.set(std::move(handler)); }
    Q_INVOKABLE void load_worker_tokens(QString worker) { load_worker_tokens_(std::move(worker)); }
    void on_load_worker_tokens(std::function<void(QString)> handler) { load_worker_tokens_.set(std::move(handler)); }
    // The numbers of the requests for a worker's cards; only the newest one's answer is shown.
    NewestRequest &worker_token_requests() { return worker_token_requests_; }

    // The time stamp YYYY-MM-DDTHH:MM:00Z of the event dialogs' pickers (year
    // index 0 = 2020, month index 0 = January), also left in
    // event_datetime_text. Values are printed as given, unchecked. A
    // registered handler replaces the built-in formatting.
    Q_INVOKABLE QString format_event_datetime(int year_index, int month_index, int day, int hour, int minute);
    void on_format_event_datetime(std::function<QString(int, int, int, int, int)> handler)
    {
        format_event_datetime_.set(std::move(handler));
    }
    static QString compose_event_datetime(int year_index, int month_index, int day, int hour, int minute);

signals:
    void today_day_changed();
    void today_month_changed();
    void today_year_changed();
    void event_datetime_text_changed();
    void filter_device_type_changed();
    void filter_date_to_changed();
    void filter_event_kind_index_changed();
    void events_changed();
    void edit_day_changed();
    void edit_hour_changed();
    void edit_minute_changed();
    void edit_month_changed();
    void edit_kind_changed();
    void edit_year_changed();
    void selected_event_index_changed();
    void filter_worker_name_changed();
    void filter_date_from_changed();
    // The rows now shown are another choice's: the table shows them from the
    // first, as a page built anew does.
    void new_choice_shown();

private:
    int today_day_ = 0;
    int today_month_ = 0;
    int today_year_ = 0;
    QString event_datetime_text_;
    int filter_device_type_ = 710;
    DateValue filter_date_to_ = { 1, 1, 2024 };
    int filter_event_kind_index_ = 0;
    TextListModel *event_kind_choices_ = nullptr;
    TextListModel *worker_names_ = nullptr;
    TableModel *events_ = nullptr;
    int edit_day_ = 0;
    QString edit_hour_;
    QString edit_minute_;
    int edit_month_ = 0;
    QString edit_kind_;
    int edit_year_ = 0;
    int selected_event_index_ = 0;
    QString filter_worker_name_;
    bool filter_worker_name_bound_ = true;
    DateValue filter_date_from_ = { 1, 1, 2024 };
    TextListModel *worker_tokens_ = nullptr;
    // The choice the rows shown were picked by; none before the first rows.
    std::optional<EventsChoice> shown_choice_;
    ui::Callback<QString, QString, QString, QString> add_event_;
    ui::Callback<QString, QString, QString, QString> delete_event_;
    ui::Callback<QString, QString, QString, QString, QString, QString, QString> edit_event_;
    ui::Callback<> prepare_edit_event_;
    ui::Callback<> reset_filters_;
    ui::Callback<> select_current_month_;
    ui::Callback<> select_previous_month_;
    ui::Callback<int, bool> sort_events_;
    ui::Callback<> refresh_events_;
    ui::Callback<QString> load_worker_tokens_;
    NewestRequest worker_token_requests_;
    ui::ResultCallback<QString, int, int, int, int, int> format_event_datetime_;
};
