/*
 * Swaps whole tables into the workers page, dropping the stored selection with each swap, and
 * looks up deletion counts in a stored snapshot.
 */
#include "workers_data.h"

#include "ui_globals.h"

#include <utility>

WorkersData::WorkersData(QObject *parent)
    : QObject(parent)
{
    // Both tables exist from the start and the setters refuse null, so the getters have a model to
    // return.
    visible_workers_ = new TableModel(this);
    workers_ = new TableModel(this);
}

WorkersData *WorkersData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().workers_data());
}

void WorkersData::set_visible_workers(TableModel *model)
{
    // The current model passed again must stop here, or it would be deleted below while still in
    // use.
    if (model == nullptr || model == visible_workers_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(visible_workers_, model);
    // Reset before the signal, so its handlers no longer see a row of the old table.
    set_selected_worker_index(-1);
    emit visible_workers_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
}

void WorkersData::set_workers(TableModel *model)
{
    if (model == nullptr || model == workers_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(workers_, model);
    set_selected_worker_index(-1);
    emit workers_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
}

QVariantMap WorkersData::delete_counts(const QString &name, const QString &position, const QString &department) const
{
    // Cells not in the hash yield a default value, so all counts are 0.
    const WorkerDeleteCounts c = delete_counts_.value(QStringList { name, position, department });
    return { { QStringLiteral("workers"), c.workers }, { QStringLiteral("cards"), c.cards },
        { QStringLiteral("events"), c.events } };
}
