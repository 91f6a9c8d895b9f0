// How the database worker's lists follow the file: read again only when the
// file changed, and then only the rows that changed where the worker knows them.

#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "db/download_store.h"
#include "db/worker_state.h"

namespace db {
namespace {

// Column positions in the tables as the schema creates them.
constexpr int events_occurred_at = 4;
constexpr int devices_model_number = 3;

std::optional<std::string> old_text(sqlite3 *db, int column)
{
    sqlite3_value *v = nullptr;
    if (sqlite3_preupdate_old(db, column, &v) != SQLITE_OK || !v || sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

bool same_value(sqlite3_value *a, sqlite3_value *b)
{
    if (!a || !b)
        return a == b;
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b)
            && std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), static_cast<std::size_t>(n)) == 0;
    }
    }
}

void note_change(void *data, sqlite3 *db, int op, const char *schema, const char *table, sqlite3_int64 old_key,
    sqlite3_int64 new_key)
{
    auto &t = *static_cast<TouchedRows *>(data);
    if (std::strcmp(schema, "main") != 0)
        return;
    ++t.rows;
    if (t.overflow)
        return;
    if (std::strcmp(table, "events") == 0) {
        // The first change of a row tells where the lists hold it; an insert, that they don't.
        if (op != SQLITE_INSERT)
            t.events.try_emplace(old_key, old_text(db, events_occurred_at));
        if (op != SQLITE_DELETE)
            t.events.try_emplace(new_key, std::nullopt);
        if (t.events.size() > TouchedRows::most_events) {
            t.overflow = true;
            t.events.clear();
        }
    } else if (std::strcmp(table, "workers") == 0) {
        t.workers.insert(old_key);
        t.workers.insert(new_key);
    } else if (std::strcmp(table, "cards") == 0) {
        t.cards.insert(old_key);
        t.cards.insert(new_key);
    } else if (std::strcmp(table, "devices") == 0) {
        // A new recorder has no events yet and a deleted one takes its events along.
        if (op != SQLITE_UPDATE)
            return;
        sqlite3_value *was = nullptr, *now = nullptr;
        sqlite3_preupdate_old(db, devices_model_number, &was);
        sqlite3_preupdate_new(db, devices_model_number, &now);
        if (old_key != new_key || !same_value(was, now)) {
            t.devices.insert(old_key);
            t.devices.insert(new_key);
        }
    }
}


#ifdef TLG_CHECK_LISTS
[[noreturn]] void lists_differ(const char *what, std::size_t at)
{
    std::fprintf(stderr, "database worker: its %s differ from the file's at %zu\n", what, at);
    std::abort();
}

void describe(const char *whose, const EventRecord &e)
{
    std::fprintf(stderr, "  %s: id %lld at %s %s %s source %s worker %s token %s\n", whose,
        static_cast<long long>(e.id), e.occurred_at.c_str(), e.event_type.c_str(), e.event_marker.c_str(),
        e.event_source.c_str(), e.worker_name.c_str(), e.token.c_str());
}
template <typename T> void describe(const char *, const T &) { }

template <typename List> void compare(const char *what, const List &held, const List &read)
{
    const std::size_t n = std::min(held.size(), read.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(held[i] == read[i])) {
            describe("held", held[i]);
            describe("file", read[i]);
            lists_differ(what, i);
        }
    }
    if (held.size() != read.size())
        lists_differ(what, n);
}
#endif

} // namespace

void FollowedLists::watch(SQLite::Database &connection)
{
    sqlite3_preupdate_hook(connection.getHandle(), note_change, &touched_);
}

// Every list read anew; on failure they are left empty.
tl::expected<void, std::string> FollowedLists::read_everything(SQLite::Database &connection)
{
    // Counted whatever comes of it: the lists made before are let go of either way.
    ++lists_.whole_reads;
    auto names = load_worker_names(connection);
    if (!names)
        return tl::unexpected(names.error());
    auto tokens = load_tokens_by_worker_name(connection);
    if (!tokens)
        return tl::unexpected(tokens.error());
    // Read into the lists' own storage, which a reload of as many rows reuses.
    Records loaded { std::move(lists_.workers), std::move(lists_.cards), std::move(lists_.events) };
    if (auto done = load_records_into(connection, loaded); !done) {
        lists_.workers.clear();
        lists_.cards.clear();
        lists_.events.clear();
        return done;
    }
    lists_.names = std::move(*names);
    tokens_ = std::move(*tokens);
    lists_.workers = std::move(loaded.workers);
    lists_.cards = std::move(loaded.cards);
    lists_.events = std::move(loaded.events);
    return {};
}

// The worker lists read anew (they are short), and the events that show a
// changed worker or card, or a recorder whose model changed, added to `events`.
void FollowedLists::read_people(
    SQLite::Database &connection, std::map<std::int64_t, std::optional<std::string>> &events)
{
    const TouchedRows &t = touched_;
    auto names = load_worker_names(connection);
    auto tokens = load_tokens_by_worker_name(connection);
    auto workers = load_workers_list(connection);
    auto cards = load_cards_list(connection);
    for (const auto *failed : { names ? nullptr : &names.error(), tokens ? nullptr : &tokens.error(),
             workers ? nullptr : &workers.error(), cards ? nullptr : &cards.error() }) {
        if (failed)
            throw std::runtime_error(*failed);
    }
    // A card moves its events when it changed itself or its worker did, before or after.
    std::unordered_set<std::int64_t> moved_cards(t.cards.begin(), t.cards.end());
    for (const auto *list : { &lists_.cards, &*cards }) {
        for (const auto &c : *list) {
            if (c.worker_id && t.workers.count(*c.worker_id))
                moved_cards.insert(c.id);
        }
    }
    // Unchanged rows: the lists hold them at their moment in the file.
    const auto add = [&](SQLite::Statement &q) {
        while (q.executeStep())
            events.try_emplace(q.getColumn(0).getInt64(), q.getColumn(1).getString());
        q.reset();
    };
    if (!moved_cards.empty()) {
        SQLite::Statement q(connection, "SELECT id, occurred_at FROM events WHERE card_id = ?1");
        for (const auto card : moved_cards) {
            q.bind(1, card);
            add(q);
        }
    }
    if (!t.workers.empty()) {
        // Events without a card show the worker they name.
        SQLite::Statement q(connection, "SELECT id, occurred_at FROM events WHERE card_id IS NULL AND worker_id = ?1");
        for (const auto worker : t.workers) {
            q.bind(1, worker);
            add(q);
        }
    }
    if (!t.devices.empty()) {
        SQLite::Statement q(connection, "SELECT id, occurred_at FROM events WHERE device_id = ?1");
        for (const auto device : t.devices) {
            q.bind(1, device);
            add(q);
        }
    }
    lists_.names = std::move(*names);
    tokens_ = std::move(*tokens);
    lists_.workers = std::move(*workers);
    lists_.cards = std::move(*cards);
}

// The rows this connection changed, and what they touch, read into the lists;
// false when the lists do not hold a row where they should (read them whole).
bool FollowedLists::read_changed(SQLite::Database &connection)
{
    const TouchedRows &t = touched_;
    // An import's many workers are read whole, as a download's many events.
    if (t.workers.size() + t.cards.size() + t.devices.size() > 256)
        return false;
    std::map<std::int64_t, std::optional<std::string>> events(t.events.begin(), t.events.end());
    if (!t.workers.empty() || !t.cards.empty() || !t.devices.empty())
        read_people(connection, events);
    if (events.size() > TouchedRows::most_events)
        return false;
    EventList &list = lists_.events;
    for (const auto &[id, at] : events) {
        if (!at)
            continue;
        const auto pos = list.find(*at, id);
        if (pos < 0)
            return false;
        list.erase(static_cast<std::size_t>(pos));
    }
    EventReader reader(connection);
    for (const auto &[id, at] : events) {
        if (auto row = reader.read(id)) {
            // Placed before the record is moved into the list.
            const std::size_t at_pos = list.insertion_point(row->occurred_at, row->id);
            list.insert(at_pos, std::move(*row));
        }
    }
    return true;
}

tl::expected<void, std::string> FollowedLists::refresh(SQLite::Database &connection)
{
    // Read before the lists, so that a change made meanwhile is seen next time.
    std::int64_t version = 0;
    try {
        version = data_version_of(connection);
    } catch (const std::exception &e) {
        known_ = false;
        return tl::unexpected(std::string(e.what()));
    }
    const std::int64_t changes = sqlite3_total_changes64(connection.getHandle());
    // A change the hook was not told of cannot be followed row by row.
    const bool whole
        = !known_ || version != data_version_read_ || touched_.overflow || changes - changes_read_ > touched_.rows;
    known_ = false;
    if (!whole && !touched_.empty()) {
        try {
            if (read_changed(connection))
                known_ = true;
        } catch (const std::exception &) {
            // A failure part way leaves lists that cannot be trusted: read them whole.
        }
    } else if (!whole) {
        known_ = true;
    }
    if (!known_) {
        if (auto done = read_everything(connection); !done)
            return done;
    }
    known_ = true;
    touched_.clear();
    changes_read_ = changes;
    data_version_read_ = version;
#ifdef TLG_CHECK_LISTS
    check(connection, version);
#endif
    return {};
}

#ifdef TLG_CHECK_LISTS
// The lists as a fresh reload of the file gives them, in one read transaction
// of a connection of its own: a difference ends the program. Compared only
// while no other connection committed since the lists were read at `version`:
// the watched connection's data version moves with every such commit, in every
// journal mode (the file header's change counter does not in WAL mode).
void FollowedLists::check(SQLite::Database &connection, std::int64_t version)
{
    const char *name = sqlite3_db_filename(connection.getHandle(), "main");
    if (!name || !*name)
        return;
    try {
        if (!check_connection_) {
            check_connection_ = std::make_unique<SQLite::Database>(name, SQLite::OPEN_READONLY);
            check_connection_->setBusyTimeout(250);
        }
        auto &reference = *check_connection_;
        reference.exec("BEGIN");
        auto names = load_worker_names(reference);
        auto tokens = load_tokens_by_worker_name(reference);
        auto records = load_records(reference);
        reference.exec("COMMIT");
        if (!names || !tokens || !records || data_version_of(connection) != version)
            return;
        compare("names", lists_.names, *names);
        compare("workers", lists_.workers, records->workers);
        compare("cards", lists_.cards, records->cards);
        compare("events", lists_.events, records->events);
        if (tokens_ != *tokens)
            lists_differ("tokens by worker", 0);
    } catch (const std::exception &) {
        // Closing the connection ends a read transaction left open.
        check_connection_.reset();
    }
}
#endif

} // namespace db
