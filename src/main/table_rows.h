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
Rows build_event_rows(const db::EventList &events, const EventFilters &filters);

// A snapshot's events as the events table shows them, made on the database
// worker's thread and then shared, never changed, by every model showing some
// of them. Each distinct text (a name, a token, a day) is held once; the other
// cells are made when a model asks for them. The rows are held in parts, one
// per chunk of the event list, so that the table of the next snapshot shares
// the parts of the chunks that did not change (EventTableMaker).
class EventTable final : public TableCells {
public:
    explicit EventTable(const db::EventList &events);

    std::size_t row_count() const override { return rows_; }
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

    // What a sort ranks: each distinct text once (texts no row shows
    // included); the text that cell `column` of `row` shows or starts with
    // (none for the id); and the minute "HH:MM" that follows it in a date
    // cell (empty when the cell is that text alone).
    const std::vector<QString> &texts() const { return pool_->texts; }
    std::optional<std::uint32_t> text_index(std::size_t row, int column) const;
    std::string_view minute_after(std::size_t row, int column) const;
    // Both at once, the row looked up once.
    std::pair<std::optional<std::uint32_t>, std::string_view> sort_text(std::size_t row, int column) const;

    // What the filters read, kept apart from the cells: picking the rows of a
    // period reads 12 bytes per event.
    struct Key {
        std::int32_t day; // day_key of the event's date
        std::int32_t model_number;
        std::uint32_t worker : 31; // into the pool's shown_names and name_text
        std::uint32_t system : 1;
    };
    struct Entry {
        std::int64_t id;
        std::uint32_t token; // into texts
        std::uint32_t when; // into texts: the date cell's day part, or the whole cell
        std::uint32_t kind, source; // into texts
        char minute[5]; // "HH:MM" after the day part
        bool whole_when;
    };
    // The distinct texts of the tables one maker made; later tables add to a copy.
    struct Pool {
        std::vector<QString> texts;
        std::vector<bool> shaped; // needs_shaping of texts[i]
        // As the window shows them (tlg::shown_text), for the worker filter:
        // names stored apart but shown alike are one.
        std::vector<std::string> shown_names;
        std::vector<std::uint32_t> name_text; // shown_names[i] as texts[name_text[i]]
    };
    // What deleting a worker or a card counts of the events of a part.
    struct Tally {
        std::vector<std::pair<std::int64_t, int>> by_card;
        // By the worker an event is shown under and the one its row names.
        std::vector<std::pair<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, int>> by_workers;
    };
    // The rows made from one chunk of the event list.
    struct Part {
        std::vector<Key> keys;
        std::vector<Entry> entries;
        Tally tally;
        std::string newest; // the greatest stamp, empty when none
    };

private:
    friend class EventTableMaker;
    EventTable() = default;
    // The part holding `row`, and the row's place in it.
    std::pair<const Part *, std::size_t> locate(std::size_t row) const;

    std::vector<std::shared_ptr<const Part>> parts_;
    std::vector<std::size_t> starts_;
    // The part holding row 64 * b, for each block b of rows: a sort reads the
    // rows in any order, each in a step or two.
    static constexpr int block_bits = 6;
    std::vector<std::uint32_t> part_at_block_;
    std::size_t rows_ = 0;
    std::shared_ptr<const Pool> pool_;
    QString last_event_text_;
};

// The newest stamp as "YYYY-MM-DD HH:MM"; "—" when no event has one.
QString last_event_text(const db::EventList &events);

// The stored action of a kind text: the dialogs' choices, and also the table's
// display texts, which the edit dialog starts from when the user keeps the kind.
QString kind_to_marker(const QString &kind);

} // namespace shell
