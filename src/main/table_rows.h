#pragma once
// The rows of the window's tables, built on the UI thread from the records,
// and the display vocabulary of stored events.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/time_text.h"
#include "db/records.h"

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

// The event rows already built, kept from one snapshot to the next, so that
// the rows of events that did not change are shared, not built again, and a
// table that goes frees next to nothing. Used by one thread at a time.
class EventRowCache {
public:
    EventRowCache();
    ~EventRowCache();
    EventRowCache(const EventRowCache &) = delete;
    EventRowCache &operator=(const EventRowCache &) = delete;

    // event_row(e), built once while the event stays as it is.
    QStringList row(const db::EventRecord &e);
    // Forgets rows not used since the last call once the cache holds many more
    // rows than there are `event_count` events, so it stays bounded.
    void trim(std::size_t event_count);

private:
    struct Entry;
    class Texts;
    std::unordered_map<std::int64_t, Entry> entries_;
    std::unique_ptr<Texts> texts_;
    std::uint32_t generation_ = 0;
};
// event_row of every event, in order, shared through `cache`.
std::vector<QStringList> all_event_rows(const std::vector<db::EventRecord> &events, EventRowCache &cache);
// build_event_rows from rows made before: `rows[i]` is the row of `events[i]`.
Rows select_event_rows(
    const std::vector<db::EventRecord> &events, const std::vector<QStringList> &rows, const EventFilters &filters);

// The newest stamp as "YYYY-MM-DD HH:MM"; "—" when no event has one.
QString last_event_text(const std::vector<db::EventRecord> &events);

// The stored action of a kind text: the dialogs' choices, and also the table's
// display texts, which the edit dialog starts from when the user keeps the kind.
QString kind_to_marker(const QString &kind);

} // namespace shell
