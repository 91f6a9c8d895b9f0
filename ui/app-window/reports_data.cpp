/*
 * Holds the report dialog's worker choice and preview rows. A new choice blanks the rows at once,
 * and the answer replaces them later, both through set_report_rows. The worker name follows row 0
 * of the name list until set_report_worker_name gives it a value of its own.
 */
#include "reports_data.h"

#include "ui_globals.h"

#include <utility>

ReportsData::ReportsData(QObject *parent)
    : QObject(parent)
{
    report_worker_names_ = new TextListModel(this);
    report_rows_ = new TableModel(this);
    // A refill of report_worker_names moves the bound value along.
    connect(report_worker_names_, &QAbstractItemModel::modelReset, this, [this, last = QString()]() mutable {
        if (!report_worker_name_bound_)
            return;
        const QString now = report_worker_names_->get(0);
        if (now != last) {
            last = now;
            emit report_worker_name_changed();
        }
    });
    report_worker_checks_ = new IntListModel(this);
}

ReportsData *ReportsData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().reports_data());
}

void ReportsData::set_report_rows(TableModel *model)
{
    if (model == nullptr || model == report_rows_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(report_rows_, model);
    // Reset before report_rows_changed, so its handlers do not meet new rows with the old
    // selection.
    set_selected_report_row(-1);
    emit report_rows_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
    // The flag is used up here: new_choice_shown follows the blank table and the first answer, not
    // later refreshes.
    if (std::exchange(first_of_new_choice_, false))
        emit new_choice_shown();
}

void ReportsData::preview_asked(const PreviewChoice &choice)
{
    if (preview_choice_ == choice)
        return;
    preview_choice_ = choice;
    first_of_new_choice_ = true;
    set_report_rows(new TableModel(QList<QStringList> {}));
    // The answer that follows is the first of this choice too.
    first_of_new_choice_ = true;
}

QString ReportsData::report_worker_name() const
{
    return report_worker_name_bound_ ? report_worker_names_->get(0) : report_worker_name_;
}

void ReportsData::set_report_worker_name(QString value)
{
    // Read while still bound: if row 0 already equals `value`, the name is unbound without a
    // signal.
    const QString before = report_worker_name();
    report_worker_name_bound_ = false;
    report_worker_name_ = std::move(value);
    if (report_worker_name_ != before)
        emit report_worker_name_changed();
}
