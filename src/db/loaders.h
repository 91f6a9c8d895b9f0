#pragma once
// Loaders that turn table rows into records; they only read.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

#include "db/records.h"

namespace db {

struct Records {
    std::vector<Worker> workers;
    std::vector<Card> cards;
    EventList events;
};

using TokensByName = std::map<std::string, std::vector<std::string>>;

// Every event joined with its card, worker and recorder. An event without a card takes its worker
// from events.worker_id (hand-entered events), so it shows a worker and reaches reports; otherwise
// it is the card's worker.
#define TLG_EVENTS_SELECT                                                                                              \
    "SELECT e.id, e.card_id, CASE WHEN e.card_id IS NULL THEN e.worker_id ELSE c.worker_id END, e.occurred_at, "       \
    "e.event_type, e.event_marker, e.event_source, w.first_name, w.last_name, c.token, d.model_number, "               \
    "e.worker_id "                                                                                                     \
    "FROM events e LEFT JOIN cards c ON e.card_id = c.id "                                                             \
    "LEFT JOIN workers w ON w.id = CASE WHEN e.card_id IS NULL THEN e.worker_id ELSE c.worker_id END "                 \
    "LEFT JOIN devices d ON e.device_id = d.id"
// What load_events reads: newest first, the events of one moment by id (comes_before).
inline constexpr const char *events_query = TLG_EVENTS_SELECT " ORDER BY e.occurred_at DESC, e.id";
// The same row of one event.
inline constexpr const char *event_by_id_query = TLG_EVENTS_SELECT " WHERE e.id = ?1";
// The same rows of one worker (?1): through the events key by each of the worker's cards, and the
// card-less rows naming the worker (M4); in load_events' order. Only the columns a report keeps
// or that could fail the checks of its row: the worker's names cannot (the worker was found by
// them as texts), nor the ids. The text of occurred_at is bounded where {} stands (by ?2 and ?3,
// or not at all).
inline constexpr const char *worker_events_query_form
    = "SELECT e.id, e.occurred_at, e.event_type, e.event_marker, e.event_source, c.token, d.model_number, e.worker_id "
      "FROM cards c JOIN events e ON e.card_id = c.id LEFT JOIN devices d ON e.device_id = d.id "
      "WHERE c.worker_id = ?1{} UNION ALL "
      "SELECT e.id, e.occurred_at, e.event_type, e.event_marker, e.event_source, NULL, d.model_number, e.worker_id "
      "FROM events e LEFT JOIN devices d ON e.device_id = d.id "
      "WHERE e.card_id IS NULL AND e.worker_id = ?1{} ORDER BY 2 DESC, 1";
#undef TLG_EVENTS_SELECT

// One row of the events query, checked as load_events checks it; the texts are valid only
// while the visit of the row lasts.
struct EventRowView {
    std::int64_t id = 0;
    std::optional<std::int64_t> card_id;
    std::optional<std::int64_t> worker_id;
    std::string_view occurred_at, event_type, event_marker;
    std::optional<std::string_view> event_source, first_name, last_name, token;
    std::optional<std::int64_t> model_number;
    std::optional<std::int64_t> named_worker_id;
};

// Fails only when the database fails; the worker treats that as fatal.
tl::expected<std::vector<std::string>, std::string> load_worker_names(SQLite::Database &connection);
tl::expected<Records, std::string> load_records(SQLite::Database &connection);
// load_records into `records`. On failure `records` is left empty.
tl::expected<void, std::string> load_records_into(SQLite::Database &connection, Records &records);
// The events query's row of one event, the statement prepared once for many reads.
class EventReader {
public:
    // Throws when the statement cannot be prepared.
    explicit EventReader(SQLite::Database &connection);
    ~EventReader();
    EventReader(const EventReader &) = delete;
    EventReader &operator=(const EventReader &) = delete;
    // nullopt when there is no such event; throws as the loaders fail.
    std::optional<EventRecord> read(std::int64_t id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
tl::expected<std::vector<Worker>, std::string> load_workers_list(SQLite::Database &connection);
tl::expected<std::vector<Card>, std::string> load_cards_list(SQLite::Database &connection);
tl::expected<EventList, std::string> load_events(SQLite::Database &connection);
// The rows load_events reads, in its order and with its failures, without making records of them.
tl::expected<void, std::string> for_each_event_row(
    SQLite::Database &connection, const std::function<void(const EventRowView &)> &visit);
// What a report keeps of a worker's row; the texts are valid only while the visit lasts.
inline constexpr std::size_t scan_from_workers = 4;
struct WorkerEventRowView {
    std::int64_t worker_id = 0; // of worker_ids
    std::string_view occurred_at, event_marker;
    std::optional<std::string_view> event_source;
    std::optional<std::int64_t> model_number;
};
// The rows for_each_event_row visits of each of `worker_ids` in turn (the row's worker is the card's,
// or events.worker_id for a row without a card), each worker's in its order and with its checks
// (a failure names the column as the events query does). From `scan_from_workers` workers on, one
// pass over the table replaces the reads through the key; the rows, their order and the failure
// are the same. Only rows whose occurred_at text lies
// in [text_from, text_until) where a bound is given.
tl::expected<void, std::string> for_each_worker_event_row(SQLite::Database &connection,
    const std::vector<std::int64_t> &worker_ids, const std::optional<std::string> &text_from,
    const std::optional<std::string> &text_until, const std::function<void(const WorkerEventRowView &)> &visit);
// The same rows of `worker_ids` taken from `events`, which must be what load_events gives for the
// file (the database worker's followed lists, on its thread, right after they were brought up to
// date): every row there passed the checks, so this read cannot fail. The rows are those
// for_each_worker_event_row gives, each worker's in the same order; the workers' rows come
// interleaved, in the list's order.
void for_each_listed_worker_event(const EventList &events, const std::vector<std::int64_t> &worker_ids,
    const std::optional<std::string> &text_from, const std::optional<std::string> &text_until,
    const std::function<void(const WorkerEventRowView &)> &visit);
tl::expected<std::vector<DeviceEntry>, std::string> load_devices(SQLite::Database &connection);
tl::expected<TokensByName, std::string> load_tokens_by_worker_name(SQLite::Database &connection);

} // namespace db
