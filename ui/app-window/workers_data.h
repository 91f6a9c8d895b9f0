#pragma once
// UI global: the workers page and its dialogs.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"
#include "table_model.h"

class QQmlEngine;
class QJSEngine;

// What deleting the worker of one row takes with it: every worker with the
// same name, position and department, their cards, and the events of those
// cards and of those workers.
struct WorkerDeleteCounts {
    int workers = 0;
    int cards = 0;
    int events = 0;
    friend bool operator==(const WorkerDeleteCounts &, const WorkerDeleteCounts &) = default;
};
// By the row's name, position and department cells.
using WorkerDeleteCountsByRow = QHash<QStringList, WorkerDeleteCounts>;

class WorkersData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString worker_filter READ worker_filter WRITE set_worker_filter NOTIFY worker_filter_changed)
    Q_PROPERTY(TableModel *visible_workers READ visible_workers NOTIFY visible_workers_changed)
    Q_PROPERTY(TableModel *workers READ workers NOTIFY workers_changed)
    Q_PROPERTY(int selected_worker_index READ selected_worker_index WRITE set_selected_worker_index NOTIFY
            selected_worker_index_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit WorkersData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static WorkersData *create(QQmlEngine *, QJSEngine *);

    QString worker_filter() const { return worker_filter_; }
    void set_worker_filter(QString value)
    {
        if (ui::assign(worker_filter_, std::move(value)))
            emit worker_filter_changed();
    }
    TableModel *visible_workers() const { return visible_workers_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone.
    void set_visible_workers(TableModel *model);
    TableModel *workers() const { return workers_; }
    // Replaces the table whole and takes ownership of `model`; the stored
    // selection is reset to no row, since the old rows are gone.
    void set_workers(TableModel *model);
    int selected_worker_index() const { return selected_worker_index_; }
    void set_selected_worker_index(int value)
    {
        if (ui::assign(selected_worker_index_, std::move(value)))
            emit selected_worker_index_changed();
    }
    // What deleting the row with these cells takes, as of the last snapshot:
    // { workers, cards, events }, all 0 for a row that deletes nothing.
    Q_INVOKABLE QVariantMap delete_counts(
        const QString &name, const QString &position, const QString &department) const;
    void set_delete_counts(WorkerDeleteCountsByRow counts) { delete_counts_ = std::move(counts); }
    Q_INVOKABLE void add_worker(QString first_name, QString last_name, QString position, QString department)
    {
        add_worker_(std::move(first_name), std::move(last_name), std::move(position), std::move(department));
    }
    void on_add_worker(std::function<void(QString, QString, QString, QString)> handler)
    {
        add_worker_.set(std::move(handler));
    }
    Q_INVOKABLE void delete_worker(QString name, QString position, QString department)
    {
        delete_worker_(std::move(name), std::move(position), std::move(department));
    }
    void on_delete_worker(std::function<void(QString, QString, QString)> handler)
    {
        delete_worker_.set(std::move(handler));
    }
    Q_INVOKABLE void edit_worker(QString name, QString position, QString department, QString new_name,
        QString new_position, QString new_department)
    {
        edit_worker_(std::move(name), std::move(position), std::move(department), std::move(new_name),
            std::move(new_position), std::move(new_department));
    }
    void on_edit_worker(std::function<void(QString, QString, QString, QString, QString, QString)> handler)
    {
        edit_worker_.set(std::move(handler));
    }
    Q_INVOKABLE void filter_workers(QString text) { filter_workers_(std::move(text)); }
    void on_filter_workers(std::function<void(QString)> handler) { filter_workers_.set(std::move(handler)); }
    Q_INVOKABLE void sort_workers(int column, bool ascending) { sort_workers_(column, ascending); }
    void on_sort_workers(std::function<void(int, bool)> handler) { sort_workers_.set(std::move(handler)); }

signals:
    void worker_filter_changed();
    void visible_workers_changed();
    void workers_changed();
    void selected_worker_index_changed();

private:
    QString worker_filter_;
    TableModel *visible_workers_ = nullptr;
    TableModel *workers_ = nullptr;
    int selected_worker_index_ = 0;
    WorkerDeleteCountsByRow delete_counts_;
    ui::Callback<QString, QString, QString, QString> add_worker_;
    ui::Callback<QString, QString, QString> delete_worker_;
    ui::Callback<QString, QString, QString, QString, QString, QString> edit_worker_;
    ui::Callback<QString> filter_workers_;
    ui::Callback<int, bool> sort_workers_;
};
