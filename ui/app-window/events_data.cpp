/*
 * Runs the table and filter side of the events page. New rows arrive through replace_events(),
 * which compares the current filters with those of the previous rows, while reorder_events() only
 * rearranges rows and set_events() swaps the model itself. All three reset the selection before
 * they emit events_changed(), so its listeners find the index already at -1. The worker filter
 * tracks the first name in worker_names until it is set.
 */
#include "events_data.h"

#include "ui_globals.h"

#include <utility>

EventsData::EventsData(QObject *parent)
    : QObject(parent)
{
    event_kind_choices_ = new TextListModel(QStringList { QStringLiteral("Przerwa"), QStringLiteral("Stop"),
                                                QStringLiteral("Start"), QStringLiteral("Wyjście służbowe") },
        this);
    worker_names_ = new TextListModel(this);
    events_ = new TableModel(this);
    // A refill of worker_names moves the bound value along.
    connect(worker_names_, &QAbstractItemModel::modelReset, this, [this, last = QString()]() mutable {
        // After an explicit choice the list no longer decides the filter.
        if (!filter_worker_name_bound_)
            return;
        const QString now = worker_names_->get(0);
        // last is kept between resets: a refill that changes the list but leaves row 0 the same
        // signals nothing.
        if (now != last) {
            last = now;
            emit filter_worker_name_changed();
        }
    });
    worker_tokens_ = new TextListModel(this);
}

EventsData *EventsData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().events_data());
}

void EventsData::set_events(TableModel *model)
{
    // Passing the current model again must stop here, or it would be scheduled for deletion while
    // still in use.
    if (model == nullptr || model == events_)
        return;
    model->setParent(this);
    TableModel *old = std::exchange(events_, model);
    set_selected_event_index(-1);
    emit events_changed();
    // Bindings may still hold the old model until they re-evaluate.
    old->deleteLater();
}

void EventsData::replace_events(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
{
    // The rows of a choice land with the first snapshot after it, whichever
    // command that answers; later ones show the same choice.
    const EventsChoice choice = current_choice();
    // False for the first rows, as there is no earlier choice to differ from.
    const bool another = shown_choice_ && *shown_choice_ != choice;
    shown_choice_ = choice;
    events_->replace(std::move(cells), std::move(shown));
    set_selected_event_index(-1);
    emit events_changed();
    if (another)
        emit new_choice_shown();
}

EventsChoice EventsData::current_choice() const
{
    return { filter_date_from_, filter_date_to_, filter_worker_name(), filter_device_type_, filter_event_kind_index_ };
}

void EventsData::reorder_events(const std::vector<std::uint32_t> &order, int column, bool ascending)
{
    if (!events_->reorder(order, column, ascending))
        return;
    set_selected_event_index(-1);
    emit events_changed();
}

QString EventsData::filter_worker_name() const
{
    return filter_worker_name_bound_ ? worker_names_->get(0) : filter_worker_name_;
}

void EventsData::set_filter_worker_name(QString value)
{
    // Read before the binding ends: picking the name already shown emits nothing, yet later
    // refills no longer change it.
    const QString before = filter_worker_name();
    filter_worker_name_bound_ = false;
    filter_worker_name_ = std::move(value);
    if (filter_worker_name_ != before)
        emit filter_worker_name_changed();
}

QString EventsData::compose_event_datetime(int year_index, int month_index, int day, int hour, int minute)
{
    const auto field = [](const char *separator, int value) {
        // A single leading zero below 10, as the recorders write their time stamps.
        return QString::fromLatin1(separator) + (value < 10 ? QStringLiteral("0") : QString()) + QString::number(value);
    };
    // Indexes 4 and 0 with day 5, hour 9 and minute 30 give 2024-01-05T09:30:00Z.
    return QString::number(2020 + year_index) + field("-", month_index + 1) + field("-", day) + field("T", hour)
        + field(":", minute) + QStringLiteral(":00Z");
}

QString EventsData::format_event_datetime(int year_index, int month_index, int day, int hour, int minute)
{
    // The built-in text is composed even when a handler is registered, as it is passed in as the
    // fallback.
    QString text = format_event_datetime_.call(
        compose_event_datetime(year_index, month_index, day, hour, minute), year_index, month_index, day, hour, minute);
    set_event_datetime_text(text);
    return text;
}
