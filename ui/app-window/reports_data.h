#pragma once
// UI global: the reports page and the multi-worker report dialog.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "callback.h"
#include "date_value.h"
#include "int_list_model.h"
#include "newest_request.h"
#include "property_helpers.h"
#include "table_model.h"
#include "text_list_model.h"

class QQmlEngine;
class QJSEngine;

// What a preview is asked for: the worker, the device type and the period.
struct PreviewChoice {
    QString worker;
    int device_type = 0;
    DateValue from;
    DateValue to;
    friend bool operator==(const PreviewChoice &, const PreviewChoice &) = default;
};

class ReportsData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        int report_device_type READ report_device_type WRITE set_report_device_type NOTIFY report_device_type_changed)
    Q_PROPERTY(DateValue report_date_to READ report_date_to WRITE set_report_date_to NOTIFY report_date_to_changed)
    Q_PROPERTY(TextListModel *report_worker_names READ report_worker_names CONSTANT)
    Q_PROPERTY(TableModel *report_rows READ report_rows NOTIFY report_rows_changed)
    Q_PROPERTY(int selected_report_row READ selected_report_row WRITE set_selected_report_row NOTIFY
            selected_report_row_changed)
    Q_PROPERTY(QString report_worker_name READ report_worker_name WRITE set_report_worker_name NOTIFY
            report_worker_name_changed)
    Q_PROPERTY(IntListModel *report_worker_checks READ report_worker_checks CONSTANT)
    Q_PROPERTY(
        DateValue report_date_from READ report_date_from WRITE set_report_date_from NOTIFY report_date_from_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit ReportsData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static ReportsData *create(QQmlEngine *, QJSEngine *);

    int report_device_type() const { return report_device_type_; }
    void set_report_device_type(int value)
    {
        if (ui::assign(report_device_type_, std::move(value)))
            emit report_device_type_changed();
    }
    DateValue report_date_to() const { return report_date_to_; }
    void set_report_date_to(DateValue value)
    {
        if (ui::assign(report_date_to_, std::move(value)))
            emit report_date_to_changed();
    }
    // Refilled in place; the model object is never replaced.
    TextListModel *report_worker_names() const { return report_worker_names_; }
    TableModel *report_rows() const { return report_rows_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone. The rows
    // emptied for another choice (preview_asked) and the first rows set
    // after them are announced by new_choice_shown().
    void set_report_rows(TableModel *model);
    int selected_report_row() const { return selected_report_row_; }
    void set_selected_report_row(int value)
    {
        if (ui::assign(selected_report_row_, std::move(value)))
            emit selected_report_row_changed();
    }
    // Follows row 0 of report_worker_names until it is first set; setting it ends that for good.
    QString report_worker_name() const;
    void set_report_worker_name(QString value);
    bool report_worker_name_follows_list() const { return report_worker_name_bound_; }
    // Refilled in place; the model object is never replaced.
    IntListModel *report_worker_checks() const { return report_worker_checks_; }
    DateValue report_date_from() const { return report_date_from_; }
    void set_report_date_from(DateValue value)
    {
        if (ui::assign(report_date_from_, std::move(value)))
            emit report_date_from_changed();
    }
    Q_INVOKABLE void month_range(DateValue from, DateValue to) { month_range_(std::move(from), std::move(to)); }
    void on_month_range(std::function<void(DateValue, DateValue)> handler) { month_range_.set(std::move(handler)); }
    Q_INVOKABLE void device_type_changed(int device_type) { device_type_changed_(device_type); }
    void on_device_type_changed(std::function<void(int)> handler) { device_type_changed_.set(std::move(handler)); }
    Q_INVOKABLE void generate_report(QString worker, QString label)
    {
        generate_report_(std::move(worker), std::move(label));
    }
    void on_generate_report(std::function<void(QString, QString)> handler) { generate_report_.set(std::move(handler)); }
    Q_INVOKABLE void generate_joint_report(QString label, IntListModel *selected, bool joint)
    {
        generate_joint_report_(std::move(label), selected ? selected->items() : QList<int>(), joint);
    }
    void on_generate_joint_report(std::function<void(QString, QList<int>, bool)> handler)
    {
        generate_joint_report_.set(std::move(handler));
    }
    Q_INVOKABLE void select_all_time() { select_all_time_(); }
    void on_select_all_time(std::function<void()> handler) { select_all_time_.set(std::move(handler)); }
    Q_INVOKABLE void select_current_month() { select_current_month_(); }
    void on_select_current_month(std::function<void()> handler) { select_current_month_.set(std::move(handler)); }
    Q_INVOKABLE void select_previous_month() { select_previous_month_(); }
    void on_select_previous_month(std::function<void()> handler) { select_previous_month_.set(std::move(handler)); }
    Q_INVOKABLE void sort_report_rows(int column, bool ascending) { sort_report_rows_(column, ascending); }
    void on_sort_report_rows(std::function<void(int, bool)> handler) { sort_report_rows_.set(std::move(handler)); }
    Q_INVOKABLE void refresh_report() { refresh_report_(); }
    void on_refresh_report(std::function<void()> handler) { refresh_report_.set(std::move(handler)); }
    // The numbers of the preview requests; only the newest one's answer is shown.
    NewestRequest &preview_requests() { return preview_requests_; }
    // A preview request for `choice` was sent. Rows of another choice are
    // emptied at once, so that until its answer lands they never stand under
    // it (M49); rows of the same choice stay until the answer replaces them.
    // The answer to another choice is shown from its first row, one to the
    // same choice where the view stands.
    void preview_asked(const PreviewChoice &choice);
    // The choice the rows shown answer or wait for; none before the first request.
    const std::optional<PreviewChoice> &preview_choice() const { return preview_choice_; }

signals:
    void report_device_type_changed();
    void report_date_to_changed();
    void report_rows_changed();
    void selected_report_row_changed();
    void report_worker_name_changed();
    void report_date_from_changed();
    // The rows now shown are another choice's (emptied for it, or its
    // answer): the table shows them from the first, as a page built anew does.
    void new_choice_shown();

private:
    int report_device_type_ = 720;
    DateValue report_date_to_ = { 1, 1, 2024 };
    TextListModel *report_worker_names_ = nullptr;
    TableModel *report_rows_ = nullptr;
    int selected_report_row_ = -1;
    QString report_worker_name_;
    bool report_worker_name_bound_ = true;
    IntListModel *report_worker_checks_ = nullptr;
    DateValue report_date_from_ = { 1, 1, 2024 };
    ui::Callback<DateValue, DateValue> month_range_;
    ui::Callback<int> device_type_changed_;
    ui::Callback<QString, QString> generate_report_;
    ui::Callback<QString, QList<int>, bool> generate_joint_report_;
    ui::Callback<> select_all_time_;
    ui::Callback<> select_current_month_;
    ui::Callback<> select_previous_month_;
    ui::Callback<int, bool> sort_report_rows_;
    ui::Callback<> refresh_report_;
    NewestRequest preview_requests_;
    std::optional<PreviewChoice> preview_choice_;
    // The next rows set are the first of another choice than those before.
    bool first_of_new_choice_ = false;
};
