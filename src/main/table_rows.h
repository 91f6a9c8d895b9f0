#pragma once
// The rows of the window's tables, built on the UI thread from the records,
// and the display vocabulary of stored events.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/time_text.h"
#include "db/records.h"
#include "table_model.h"

namespace shell {

using Rows = QList<QStringList>;

inline constexpr const char *all_workers = "wszyscy";

// Name, position, department, tokens joined by line feeds.
QStringList worker_row(const db::Worker &worker);
Rows workers_to_rows(const std::vector<db::Worker> &workers);
// Token, worker name (empty when none).
Rows cards_to_rows(const std::vector<db::Card> &cards);

QString event_kind_text(const std::string &event_type, const std::string &event_marker);
QString event_source_text(const std::string &event_source);
// "WT 2024-03-05 07:58" from "2024-03-05T07:58:00Z"; shorter stamps as they are.
QString event_date_cell(const std::string &occurred_at);

// The events page's filters as EventsData holds them.
struct EventFilters {
    tlg::Date from { 1, 1, 2000 };
    tlg::Date to { 31, 12, 2099 };
    QString worker_name = QString::fromLatin1(all_workers);
    int device_type = 0;
    int kind_index = 2; // 0 work-time, 1 system, other all
};

// The date of a whole "YYYY-MM-DDTHH:MM:SSZ" stamp; 2020-01-01 when it does not read.
tlg::Date event_date(std::string_view occurred_at);
bool event_passes(const db::EventRecord &event, const EventFilters &filters);
// Worker, token ("--" for none), date cell, kind, origin, id.
QStringList event_row(const db::EventRecord &event);
Rows build_event_rows(const std::vector<db::EventRecord> &events, const EventFilters &filters);

// A snapshot's events as the events table shows them, made once (on the
// database worker's thread) and then shared, never changed, by every model
// showing some of them. Each distinct text (a name, a token, a day) is held
// once; the other cells are made when a model asks for them.
class EventTable final : public TableCells {
public:
    explicit EventTable(const std::vector<db::EventRecord> &events);

    std::size_t row_count() const override { return entries_.size(); }
    int column_count() const override { return 6; }
    // Cell `column` of event_row(events[row]).
    QString cell(std::size_t row, int column) const override;
    // Decided once per distinct text when the table is made.
    bool shaped(std::size_t row, int column) const override;
    QStringList row(std::size_t row) const;
    // The rows build_event_rows would keep, as indexes, in order.
    std::vector<std::uint32_t> select(const EventFilters &filters) const;
    // last_event_text of the events.
    const QString &last_event_text() const { return last_event_text_; }

    // What a sort ranks: each distinct text once; the text that cell `column`
    // of `row` shows or starts with (none for the id); and the minute
    // "HH:MM" that follows it in a date cell (empty when the cell is that
    // text alone).
    const std::vector<QString> &texts() const { return texts_; }
    std::optional<std::uint32_t> text_index(std::size_t row, int column) const;
    std::string_view minute_after(std::size_t row, int column) const
    {
        const Entry &e = entries_[row];
        return column == 2 && !e.whole_when ? std::string_view(e.minute, 5) : std::string_view();
    }

private:
    // What the filters read, kept apart from the cells: picking the rows of a
    // period reads 12 bytes per event.
    struct Key {
        std::int32_t day; // day_key of the event's date
        std::int32_t model_number;
        std::uint32_t worker : 31; // into raw_names_ and name_text_
        std::uint32_t system : 1;
    };
    struct Entry {
        std::int64_t id;
        std::uint32_t token; // into texts_
        std::uint32_t when; // into texts_: the date cell's day part, or the whole cell
        std::uint32_t kind, source; // into texts_
        char minute[5]; // "HH:MM" after the day part
        bool whole_when;
    };
    std::vector<Key> keys_;
    std::vector<Entry> entries_;
    std::vector<QString> texts_;
    std::vector<bool> shaped_texts_; // needs_shaping of texts_[i]
    std::vector<std::string> raw_names_; // as stored, for the worker filter
    std::vector<std::uint32_t> name_text_; // raw_names_[i] shown as texts_[name_text_[i]]
    QString last_event_text_;
};

// The newest stamp as "YYYY-MM-DD HH:MM"; "—" when no event has one.
QString last_event_text(const std::vector<db::EventRecord> &events);

// The stored action of a kind text: the dialogs' choices, and also the table's
// display texts, which the edit dialog starts from when the user keeps the kind.
QString kind_to_marker(const QString &kind);

} // namespace shell
