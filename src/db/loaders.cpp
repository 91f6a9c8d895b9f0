/*
 * Reads workers, cards, events and devices out of SQLite and hands them on as lists, as records,
 * or row by row to a visitor. A prepared query is stepped, the kind of each value used is checked
 * before it is read, and a wrong kind throws with the column's index and name. Most entry points
 * catch that and return the message as a tl::expected error; EventReader::read lets it pass to its
 * caller. Texts travel as views into the current row, so they have to be used or copied before the
 * next step. The events of chosen workers can be had in three ways: a keyed search per worker, one
 * pass over the table sorted in memory, or a walk over a list loaded earlier.
 */
#include "db/loaders.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/text.h"

namespace db {
namespace {

// A required value that is NULL or of another kind fails the whole load.
struct ColumnError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A prepared query read with the library's own calls: the loaders read every
// row of every table, so no per-column wrapper objects are made.
class Query {
public:
    Query(SQLite::Database &connection, const char *sql)
        : db_(connection.getHandle())
    {
        // On failure SQLite leaves stmt_ null, so the throw leaks nothing even though the
        // destructor does not run for a half-built object.
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~Query() { sqlite3_finalize(stmt_); }
    // The statement has one owner: a copy would finalize it twice.
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // True with a row ready, false at the end. An error throws, so a `while (q.step())` loop
    // cannot take a failure for the end of the table.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Ask for the kind before reading the value: a read that converts the value leaves the kind
    // SQLite reports afterwards undefined.
    int type(int i) const { return sqlite3_column_type(stmt_, i); }
    // The bytes of a text or blob as they are: no terminating zero is added, so nothing is copied.
    std::string_view bytes_view(int i) const
    {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, i));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string_view();
    }
    std::int64_t int64(int i) const { return sqlite3_column_int64(stmt_, i); }
    // Valid until the next step.
    std::string_view text_view(int i) const
    {
        // The text is fetched before its size, because fetching may convert the value and so
        // change the byte count.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string_view();
    }
    const char *name(int i) const { return sqlite3_column_name(stmt_, i); }
    // Needed before binding again, since SQLite refuses to bind on a statement that has been
    // stepped and not reset. The result is ignored because it only repeats a failure that step()
    // has already thrown.
    void reset() { sqlite3_reset(stmt_); }
    void bind(int i, std::int64_t value)
    {
        if (sqlite3_bind_int64(stmt_, i, value) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void bind(int i, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so `text` may go away before the query
        // is stepped.
        if (sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The kind of each value is asked once: the loaders ask it of every column of every row.
std::string kind_message(int shown, const char *name, int kind, const char *wanted)
{
    // NULL is reported as "Null" whatever kind was wanted. An integer where text is needed at
    // index 3 gives: Invalid column type non-text at index 3, name "occurred_at".
    return fmt::format(
        "Invalid column type {} at index {}, name \"{}\"", kind == SQLITE_NULL ? "Null" : wanted, shown, name);
}

// `shown` is the index put in the message. It is passed apart from the query's own index because
// some queries here report a column under its place in the events query.
[[noreturn]] void wrong_kind_at(int shown, const char *name, int kind, const char *wanted)
{
    throw ColumnError(kind_message(shown, name, kind, wanted));
}

[[noreturn]] void wrong_kind(Query &q, int i, int kind, const char *wanted)
{
    wrong_kind_at(i, q.name(i), kind, wanted);
}

// The caller passes the kind it has already asked for, so the optional readers can test for NULL
// and check the type with one call to SQLite.
std::int64_t int_of(Query &q, int i, int kind)
{
    if (kind != SQLITE_INTEGER)
        wrong_kind(q, i, kind, "non-integer");
    return q.int64(i);
}

std::string_view text_view_of(Query &q, int i, int kind)
{
    if (kind != SQLITE_TEXT)
        wrong_kind(q, i, kind, "non-text");
    return q.text_view(i);
}

std::int64_t req_int(Query &q, int i)
{
    return int_of(q, i, q.type(i));
}

std::string_view req_text_view(Query &q, int i)
{
    return text_view_of(q, i, q.type(i));
}

std::optional<std::string_view> opt_text_view(Query &q, int i)
{
    const int kind = q.type(i);
    if (kind == SQLITE_NULL)
        return std::nullopt;
    return text_view_of(q, i, kind);
}

std::optional<std::int64_t> opt_int(Query &q, int i)
{
    const int kind = q.type(i);
    if (kind == SQLITE_NULL)
        return std::nullopt;
    return int_of(q, i, kind);
}

std::string req_text(Query &q, int i)
{
    return std::string(req_text_view(q, i));
}

std::optional<std::string> opt_text(Query &q, int i)
{
    const auto text = opt_text_view(q, i);
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

// Turns whatever std::exception the body throws into the error text; other exceptions pass
// through. The body has to return a value: functions with a void result cannot use this and catch
// for themselves.
template <typename F> auto guarded(F &&body) -> tl::expected<decltype(body()), std::string>
{
    try {
        return body();
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

std::vector<Worker> load_workers(SQLite::Database &connection)
{
    // The join gives one row per card, and one row with a NULL token for a worker without cards.
    // The loop folds these back into one Worker each: rows (1, "A") and (1, "B") become worker 1
    // with tokens A and B.
    Query q(connection,
        "SELECT w.id, w.first_name, w.last_name, w.position, w.department, c.token "
        "FROM workers w LEFT JOIN cards c ON w.id = c.worker_id");
    std::vector<Worker> workers;
    // Maps a worker id to an index into `workers`, not to a pointer, because the vector moves its
    // elements as it grows.
    std::unordered_map<std::int64_t, std::size_t> by_id;
    while (q.step()) {
        const std::int64_t id = req_int(q, 0);
        auto found = by_id.find(id);
        if (found != by_id.end()) {
            // Further rows of a known worker add just their token, and one it already has is
            // dropped. The name columns repeat the first row's and are not read again.
            auto token = opt_text(q, 5);
            auto &tokens = workers[found->second].temp_tokens;
            if (token && std::find(tokens.begin(), tokens.end(), *token) == tokens.end())
                tokens.push_back(std::move(*token));
            continue;
        }
        Worker w;
        if (auto token = opt_text(q, 5))
            w.temp_tokens.push_back(std::move(*token));
        w.id = id;
        w.first_name = req_text(q, 1);
        w.last_name = req_text(q, 2);
        w.position = req_text(q, 3);
        w.department = req_text(q, 4);
        // The size before push_back is the index the new worker is about to get, so these two
        // lines must keep their order.
        by_id.emplace(id, workers.size());
        workers.push_back(std::move(w));
    }
    return workers;
}

std::vector<Card> load_cards(SQLite::Database &connection)
{
    Query q(connection,
        "SELECT c.id, c.token, c.worker_id, w.first_name, w.last_name "
        "FROM cards c LEFT JOIN workers w ON c.worker_id = w.id");
    std::vector<Card> cards;
    while (q.step()) {
        Card c;
        c.id = req_int(q, 0);
        c.token = req_text(q, 1);
        c.worker_id = opt_int(q, 2);
        auto first = opt_text(q, 3);
        auto last = opt_text(q, 4);
        // A card without a worker has NULL for both names through the left join and keeps its
        // default worker_name.
        if (first && last)
            c.worker_name = tlg::display_name(*first, *last);
        cards.push_back(std::move(c));
    }
    return cards;
}

// The events query's row, checked as one EventRecord needs it; texts point into the row.
EventRowView read_event_row(Query &q)
{
    // The columns are checked from left to right, so when several are wrong the message names the
    // leftmost.
    EventRowView e;
    e.id = req_int(q, 0);
    e.card_id = opt_int(q, 1);
    e.worker_id = opt_int(q, 2);
    e.occurred_at = req_text_view(q, 3);
    e.event_type = req_text_view(q, 4);
    e.event_marker = req_text_view(q, 5);
    e.event_source = opt_text_view(q, 6);
    e.first_name = opt_text_view(q, 7);
    e.last_name = opt_text_view(q, 8);
    e.token = opt_text_view(q, 9);
    e.model_number = opt_int(q, 10);
    e.named_worker_id = opt_int(q, 11);
    return e;
}

// Every field of `e` from the row; texts are copied into the storage `e` already has.
void assign_record(EventRecord &e, const EventRowView &v)
{
    e.id = v.id;
    e.card_id = v.card_id;
    e.worker_id = v.worker_id;
    e.occurred_at.assign(v.occurred_at);
    e.event_type.assign(v.event_type);
    e.event_marker.assign(v.event_marker);
    // An EventRecord has no NULL for source, token or model: absent texts become empty and an
    // absent model becomes -1. for_each_listed_worker_event turns source and model back and relies
    // on these same values.
    e.event_source.assign(v.event_source.value_or(std::string_view()));
    if (v.first_name && v.last_name)
        tlg::assign_display_name(e.worker_name, *v.first_name, *v.last_name);
    else
        e.worker_name.clear();
    // `e` may hold an older row, so every field is written, absent ones included; one left out
    // would keep the older row's value.
    e.token.assign(v.token.value_or(std::string_view()));
    e.model_number = static_cast<std::int32_t>(v.model_number.value_or(-1));
    e.named_worker_id = v.named_worker_id;
}

EventRecord record_of(const EventRowView &v)
{
    EventRecord e;
    assign_record(e, v);
    return e;
}

// Into the storage `events` holds where no other list shares it: a whole
// reload makes no new records or texts for rows it held before.
void read_events_into(SQLite::Database &connection, EventList &events)
{
    Query q(connection, events_query);
    // The first callback moves to the next row and the second fills a record from it.
    // assign_record copies the texts before the next step ends the views.
    events.rewrite([&] { return q.step(); }, [&](EventRecord &e) { assign_record(e, read_event_row(q)); });
}

} // namespace

tl::expected<std::vector<std::string>, std::string> load_worker_names(SQLite::Database &connection)
{
    return guarded([&] {
        Query q(connection, "SELECT first_name, last_name FROM workers");
        std::vector<std::string> names;
        while (q.step())
            names.push_back(tlg::display_name(req_text(q, 0), req_text(q, 1)));
        return names;
    });
}

tl::expected<Records, std::string> load_records(SQLite::Database &connection)
{
    Records r;
    if (auto loaded = load_records_into(connection, r); !loaded)
        return tl::unexpected(std::move(loaded.error()));
    return r;
}

tl::expected<void, std::string> load_records_into(SQLite::Database &connection, Records &records)
{
    try {
        // Each part replaces its predecessor as soon as it is read, so a failure on the events
        // comes after workers and cards have already changed.
        records.workers = load_workers(connection);
        records.cards = load_cards(connection);
        read_events_into(connection, records.events);
    } catch (const std::exception &e) {
        // Everything is emptied, so the caller is not left with new workers beside old events. The
        // previous contents are lost on failure.
        records = Records {};
        return tl::unexpected(std::string(e.what()));
    }
    return {};
}

struct EventReader::Impl {
    Query q;
};

EventReader::EventReader(SQLite::Database &connection)
    : impl_(new Impl { Query(connection, event_by_id_query) })
{
}

EventReader::~EventReader() = default;

// Returns no value when no event has this id. A wrong kind or an SQLite error throws, unlike the
// functions here that return tl::expected.
std::optional<EventRecord> EventReader::read(std::int64_t id)
{
    Query &q = impl_->q;
    // An earlier call that threw, or that found no row, left without its own reset, so the
    // statement is reset here before binding.
    q.reset();
    q.bind(1, id);
    if (!q.step())
        return std::nullopt;
    auto record = record_of(read_event_row(q));
    // Comes after record_of has copied the texts, since the views end with the reset. Resetting
    // now rather than at the next call keeps the statement from holding its read of the database
    // open.
    q.reset();
    return record;
}

tl::expected<std::vector<Worker>, std::string> load_workers_list(SQLite::Database &connection)
{
    return guarded([&] { return load_workers(connection); });
}

tl::expected<std::vector<Card>, std::string> load_cards_list(SQLite::Database &connection)
{
    return guarded([&] { return load_cards(connection); });
}

tl::expected<EventList, std::string> load_events(SQLite::Database &connection)
{
    return guarded([&] {
        EventList events;
        read_events_into(connection, events);
        return events;
    });
}

tl::expected<void, std::string> for_each_event_row(
    SQLite::Database &connection, const std::function<void(const EventRowView &)> &visit)
{
    // An error can come after some rows have been visited, so the caller has to discard what it
    // gathered. A std::exception thrown by `visit` also stops the read and becomes the error.
    try {
        Query q(connection, events_query);
        while (q.step())
            visit(read_event_row(q));
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    return {};
}

namespace {

// Each column's place in the events query, so a failure reads as read_event_row's would.
constexpr int column_occurred_at = 3, column_event_type = 4, column_event_marker = 5, column_event_source = 6,
              column_token = 9, column_model_number = 10, column_named_worker = 11;

// A text column of the row, or the failure of its check.
std::optional<std::string_view> checked_text(Query &q, int i, int shown, bool required)
{
    const int kind = q.type(i);
    if (kind == SQLITE_TEXT)
        return q.text_view(i);
    // With `required` set, NULL throws too, so the function then returns a value or not at all.
    // That is why callers may dereference the result without a test.
    if (kind != SQLITE_NULL || required)
        wrong_kind_at(shown, q.name(i), kind, "non-text");
    return std::nullopt;
}

std::optional<std::int64_t> checked_int(Query &q, int i, int shown)
{
    const int kind = q.type(i);
    if (kind == SQLITE_INTEGER)
        return q.int64(i);
    if (kind != SQLITE_NULL)
        wrong_kind_at(shown, q.name(i), kind, "non-integer");
    return std::nullopt;
}

// Through the events key, worker by worker: for a few workers.
void read_by_key(SQLite::Database &connection, const std::vector<std::int64_t> &worker_ids,
    const std::optional<std::string> &text_from, const std::optional<std::string> &text_until,
    const std::function<void(const WorkerEventRowView &)> &visit)
{
    // The bounds are half open: text_from is included and text_until is not. The parameters are
    // numbered, so text_until is number 3 even when there is no lower bound.
    std::string range;
    if (text_from)
        range += " AND e.occurred_at >= ?2";
    if (text_until)
        range += " AND e.occurred_at < ?3";
    // The form takes the same range text in two places. Since the parameters are numbered, both
    // places share one binding.
    Query q(connection, fmt::format(fmt::runtime(worker_events_query_form), range, range).c_str());
    for (const std::int64_t worker : worker_ids) {
        q.reset();
        q.bind(1, worker);
        if (text_from)
            q.bind(2, *text_from);
        if (text_until)
            q.bind(3, *text_until);
        while (q.step()) {
            WorkerEventRowView e;
            e.worker_id = worker;
            // Column 1 of this query is reported as index 3, its place in the events query, so the
            // message matches that of a full load.
            e.occurred_at = *checked_text(q, 1, column_occurred_at, true);
            (void)checked_text(q, 2, column_event_type, true);
            e.event_marker = *checked_text(q, 3, column_event_marker, true);
            e.event_source = checked_text(q, 4, column_event_source, false);
            (void)checked_text(q, 5, column_token, false);
            e.model_number = checked_int(q, 6, column_model_number);
            (void)checked_int(q, 7, column_named_worker);
            // The views in `e` point into the current row, so the visitor has to copy any text it
            // wants to keep.
            visit(e);
        }
    }
}

// One pass over the events in the table's order, each row given to its worker and each worker's
// rows put in the key read's order (occurred_at newest first as SQLite orders it, then id), with
// the same checks, the first failing row in that order failing the read: for many workers, whose
// rows lie all over the table, one pass costs less than a search of the table for every row.
void read_by_scan(SQLite::Database &connection, const std::vector<std::int64_t> &worker_ids,
    const std::optional<std::string> &text_from, const std::optional<std::string> &text_until,
    const std::function<void(const WorkerEventRowView &)> &visit)
{
    // From worker id to its index in worker_ids, which is also its index in `rows`. try_emplace
    // keeps the first index if an id is repeated.
    std::unordered_map<std::int64_t, std::size_t> position;
    for (std::size_t i = 0; i < worker_ids.size(); ++i)
        position.try_emplace(worker_ids[i], i);
    // A card's worker's position, and the failure its token gives a row.
    struct CardOf {
        std::size_t worker;
        std::optional<std::string> token_error;
    };
    std::unordered_map<std::int64_t, CardOf> cards;
    {
        Query q(connection, "SELECT id, worker_id, token FROM cards");
        while (q.step()) {
            if (q.type(0) != SQLITE_INTEGER || q.type(1) != SQLITE_INTEGER)
                continue;
            // Cards of workers not asked for are left out, so an event that used such a card later
            // finds no entry and is skipped.
            const auto found = position.find(q.int64(1));
            if (found == position.end())
                continue;
            // A bad token is noted and not thrown: it matters just when an event of a wanted
            // worker uses this card, and then only in that event's turn.
            CardOf c { found->second, std::nullopt };
            if (const int kind = q.type(2); kind != SQLITE_TEXT && kind != SQLITE_NULL)
                c.token_error = kind_message(column_token, "token", kind, "non-text");
            cards.try_emplace(q.int64(0), std::move(c));
        }
    }
    // A device's model, or the failure it gives a row.
    struct DeviceOf {
        std::optional<std::int64_t> model;
        std::optional<std::string> error;
    };
    std::unordered_map<std::int64_t, DeviceOf> devices;
    {
        Query q(connection, "SELECT id, model_number FROM devices");
        while (q.step()) {
            if (q.type(0) != SQLITE_INTEGER)
                continue;
            // Left with neither model nor error when model_number is NULL. Such a device gives its
            // events no model, the same as an event whose device is not found.
            DeviceOf d;
            if (const int kind = q.type(1); kind == SQLITE_INTEGER)
                d.model = q.int64(1);
            else if (kind != SQLITE_NULL)
                d.error = kind_message(column_model_number, "model_number", kind, "non-integer");
            devices.try_emplace(q.int64(0), std::move(d));
        }
    }

    // A kept row; its texts in `texts`, its failure (if any) in `errors`.
    struct Row {
        std::int64_t id;
        int rank; // SQLite's order of kinds: NULL, numbers, text, blob
        // Offsets and sizes into `texts`, not views, because `texts` moves its storage as it
        // grows. They are 32-bit, so they hold for up to 4 GiB of kept text.
        std::uint32_t at, at_size, marker, marker_size, source, source_size;
        bool has_source;
        std::optional<std::int64_t> model;
        // Index into `errors`, or -1 for a row that passed its checks. Keeping the message outside
        // leaves the row small to move while sorting.
        int error = -1;
    };
    std::string texts;
    std::vector<std::string> errors;
    std::vector<std::vector<Row>> rows(worker_ids.size());
    // The offset is taken before appending. With 19 bytes already kept, a 2-byte marker gets
    // offset 19 and size 2, and the next text starts at 21.
    const auto keep = [&texts](std::string_view v, std::uint32_t &at, std::uint32_t &size) {
        at = static_cast<std::uint32_t>(texts.size());
        size = static_cast<std::uint32_t>(v.size());
        texts.append(v);
    };
    std::string range;
    if (text_from)
        range += " AND occurred_at >= ?2";
    if (text_until)
        range += " AND occurred_at < ?3";
    // "WHERE 1" is there so that the range, which starts with " AND", can follow whether it has
    // both bounds, one or none.
    Query q(connection,
        ("SELECT id, card_id, worker_id, occurred_at, event_type, event_marker, event_source, device_id FROM events "
         "WHERE 1"
            + range)
            .c_str());
    if (text_from)
        q.bind(2, *text_from);
    if (text_until)
        q.bind(3, *text_until);
    while (q.step()) {
        const int card_kind = q.type(1);
        const CardOf *card = nullptr;
        std::size_t worker = 0;
        // An event with a card belongs to the card's worker, whatever its own worker_id says;
        // worker_id decides just for events without a card. With card 4 held by worker 9, an event
        // with card 4 and worker_id 7 goes to worker 9.
        if (card_kind == SQLITE_NULL) {
            if (q.type(2) != SQLITE_INTEGER)
                continue;
            const auto found = position.find(q.int64(2));
            if (found == position.end())
                continue;
            worker = found->second;
        } else {
            if (card_kind != SQLITE_INTEGER)
                continue;
            const auto found = cards.find(q.int64(1));
            if (found == cards.end())
                continue;
            card = &found->second;
            worker = card->worker;
        }
        Row r {};
        r.id = q.int64(0);
        // The checks of the key read, column by column, each value's kind asked once.
        try {
            const int at_kind = q.type(3);
            // Set before any check can throw, because a failing row still has to be sorted into
            // its place.
            r.rank = at_kind == SQLITE_NULL ? 0 : at_kind == SQLITE_TEXT ? 2 : at_kind == SQLITE_BLOB ? 3 : 1;
            // Kept ahead of the kind check: a blob fails that check, but its bytes decide where
            // among the rows the failure comes.
            if (r.rank >= 2)
                keep(q.bytes_view(3), r.at, r.at_size);
            if (at_kind != SQLITE_TEXT)
                wrong_kind_at(column_occurred_at, q.name(3), at_kind, "non-text");
            // From here on the order of checks decides which message a row with several bad
            // columns gets. It follows read_by_key: type, marker, source, token, model, named
            // worker.
            if (const int kind = q.type(4); kind != SQLITE_TEXT)
                wrong_kind_at(column_event_type, q.name(4), kind, "non-text");
            if (const int kind = q.type(5); kind != SQLITE_TEXT)
                wrong_kind_at(column_event_marker, q.name(5), kind, "non-text");
            keep(q.bytes_view(5), r.marker, r.marker_size);
            if (const int kind = q.type(6); kind == SQLITE_TEXT) {
                r.has_source = true;
                keep(q.bytes_view(6), r.source, r.source_size);
            } else if (kind != SQLITE_NULL) {
                wrong_kind_at(column_event_source, q.name(6), kind, "non-text");
            }
            if (card && card->token_error)
                throw ColumnError(*card->token_error);
            // An event with no device, or one not in the table, keeps an empty model and is not an
            // error.
            if (q.type(7) == SQLITE_INTEGER)
                if (const auto d = devices.find(q.int64(7)); d != devices.end()) {
                    if (d->second.error)
                        throw ColumnError(*d->second.error);
                    r.model = d->second.model;
                }
            // Without a card, worker_id was already found to be an integer when the row was given
            // to its worker.
            if (card)
                (void)checked_int(q, 2, column_named_worker);
        } catch (const ColumnError &e) {
            // The failure is stored and not thrown because rows arrive in table order, while the
            // one to report is the first in sorted order, which may still be to come.
            r.error = static_cast<int>(errors.size());
            errors.emplace_back(e.what());
        }
        rows[worker].push_back(r);
    }

    // Views are made only now that `texts` has stopped growing; one made during the scan could be
    // left dangling by a later append.
    const auto text
        = [&texts](std::uint32_t at, std::uint32_t size) { return std::string_view(texts).substr(at, size); };
    for (std::size_t w = 0; w < worker_ids.size(); ++w) {
        auto &list = rows[w];
        // Higher kinds first, then later texts first, then lower ids first. Id 9 at "2024-05-02"
        // comes before ids 3 and 7, both at "2024-05-01". string_view compares bytes as unsigned,
        // like SQLite's default order.
        const auto before = [&](const Row &a, const Row &b) {
            if (a.rank != b.rank)
                return a.rank > b.rank;
            if (a.rank >= 2)
                if (const int c = text(a.at, a.at_size).compare(text(b.at, b.at_size)); c != 0)
                    return c > 0;
            return a.id < b.id;
        };
        // Rows are mostly stored as they were taken: backwards they are mostly in order already.
        // Kinds other than text and blob fail alike whatever their order among them.
        std::reverse(list.begin(), list.end());
        if (!std::is_sorted(list.begin(), list.end(), before))
            std::sort(list.begin(), list.end(), before);
        for (const Row &r : list) {
            // Rows before the failing one have been visited by now, as they would be in
            // read_by_key.
            if (r.error >= 0)
                throw ColumnError(errors[static_cast<std::size_t>(r.error)]);
            WorkerEventRowView e;
            e.worker_id = worker_ids[w];
            e.occurred_at = text(r.at, r.at_size);
            e.event_marker = text(r.marker, r.marker_size);
            if (r.has_source)
                e.event_source = text(r.source, r.source_size);
            e.model_number = r.model;
            visit(e);
        }
    }
}

} // namespace

// Visits the workers in the order of worker_ids, each one's events newest first. On an error some
// rows may already have been visited, so the caller has to drop what it collected.
tl::expected<void, std::string> for_each_worker_event_row(SQLite::Database &connection,
    const std::vector<std::int64_t> &worker_ids, const std::optional<std::string> &text_from,
    const std::optional<std::string> &text_until, const std::function<void(const WorkerEventRowView &)> &visit)
{
    try {
        if (worker_ids.size() >= scan_from_workers)
            read_by_scan(connection, worker_ids, text_from, text_until, visit);
        else
            read_by_key(connection, worker_ids, text_from, text_until, visit);
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    return {};
}

// Walks the list once, so rows of different workers come mixed, in list order, and not grouped as
// for_each_worker_event_row gives them. The views passed on point into the list's own records.
void for_each_listed_worker_event(const EventList &events, const std::vector<std::int64_t> &worker_ids,
    const std::optional<std::string> &text_from, const std::optional<std::string> &text_until,
    const std::function<void(const WorkerEventRowView &)> &visit)
{
    const std::unordered_set<std::int64_t> wanted(worker_ids.begin(), worker_ids.end());
    // The list stands newest first by the text of occurred_at, compared as SQLite compares texts:
    // the rows within the bounds are one run of it.
    auto first = events.begin(), last = events.end();
    // Skips the rows at or after text_until. For times 05, 04, 03, 02 with until 05 and from 03,
    // `first` lands on 04 and `last` on 02, which leaves 04 and 03.
    if (text_until)
        first = std::partition_point(first, last, [&](const EventRecord &e) { return !(e.occurred_at < *text_until); });
    // Searching from `first` onwards keeps `last` from falling before it, so bounds that cross
    // give an empty run.
    if (text_from)
        last = std::partition_point(first, last, [&](const EventRecord &e) { return !(e.occurred_at < *text_from); });
    const auto from = static_cast<std::size_t>(first - events.begin());
    const auto until = static_cast<std::size_t>(last - events.begin());
    // An empty run starts at chunk_count, so the loop does not run and chunk_of is not asked about
    // a position that may lie past the end.
    for (std::size_t k = from < until ? events.chunk_of(from) : events.chunk_count(); k < events.chunk_count(); ++k) {
        const auto &chunk = events.chunk(k);
        const std::size_t start = events.chunk_start(k);
        // Also keeps the unsigned `until - start` below from wrapping round.
        if (start >= until)
            break;
        // Both ends are positions within the chunk. With chunks of 100 and a run from 150 to 320,
        // chunk 1 gives 50 to 99, chunk 2 all of its rows, and chunk 3 gives 0 to 19.
        const std::size_t end = std::min(chunk.size(), until - start);
        for (std::size_t i = from > start ? from - start : 0; i < end; ++i) {
            const EventRecord &e = chunk[i];
            if (!e.worker_id || !wanted.count(*e.worker_id))
                continue;
            WorkerEventRowView v;
            v.worker_id = *e.worker_id;
            v.occurred_at = e.occurred_at;
            v.event_marker = e.event_marker;
            // The lists hold NULL as an empty source and no recorder as -1.
            if (!e.event_source.empty())
                v.event_source = e.event_source;
            if (e.model_number != -1)
                v.model_number = e.model_number;
            visit(v);
        }
    }
}

// Failures are treated in three ways: a query that cannot be prepared gives an error, a failing
// step ends the list with the devices read so far, and a wrong kind in a row drops the whole list
// and gives an error.
tl::expected<std::vector<DeviceEntry>, std::string> load_devices(SQLite::Database &connection)
{
    std::vector<DeviceEntry> devices;
    // Held by pointer so that the query can be built inside its own try block and still be used
    // after it.
    std::unique_ptr<Query> q;
    try {
        q = std::make_unique<Query>(connection, "select mac, alias, model_number from devices");
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    const auto log = tlg::logging::get(tlg::logging::db);
    while (true) {
        try {
            if (!q->step())
                break;
        } catch (const std::exception &e) {
            // A failing step keeps what was read so far.
            log->info("{}", e.what());
            break;
        }
        // Kept apart from the try around step(), because a bad value has to fail the load while a
        // failing step does not. A NULL alias is allowed and becomes empty; a NULL mac or
        // model_number is a failure.
        try {
            DeviceEntry d;
            d.mac = req_text(*q, 0);
            d.alias = opt_text(*q, 1).value_or(std::string());
            d.model_number = static_cast<std::int32_t>(req_int(*q, 2));
            log->info("Device {}", d.mac);
            devices.push_back(std::move(d));
        } catch (const std::exception &e) {
            return tl::unexpected(std::string(e.what()));
        }
    }
    return devices;
}

// Workers whose shown names are equal share one entry, which holds the tokens of all of them.
tl::expected<TokensByName, std::string> load_tokens_by_worker_name(SQLite::Database &connection)
{
    return guarded([&] {
        Query q(connection,
            "SELECT w.id, w.first_name, w.last_name, c.token FROM workers w "
            "LEFT JOIN cards c ON w.id = c.worker_id");
        TokensByName map;
        while (q.step()) {
            // Checked before the names, so a worker without a card gets no entry, and a NULL in
            // such a worker's name does not fail the load.
            auto token = opt_text(q, 3);
            if (!token)
                continue;
            // By the name as the window shows it, which is what the window asks with.
            map[tlg::shown_text(tlg::display_name(req_text(q, 1), req_text(q, 2)))].push_back(std::move(*token));
        }
        return map;
    });
}

} // namespace db
