#include <algorithm>
#include <string_view>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/text.h"
#include "db/download_store.h"
#include "db/worker_lookup.h"
#include "db/worker_state.h"

namespace db {
namespace {

struct CardRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> worker;
    std::string token;
};

std::optional<CardRow> lookup_card(SQLite::Database &db, const std::string &token)
{
    SQLite::Statement q(db, "SELECT id, worker_id, token FROM cards WHERE token = ?1 LIMIT 1");
    q.bind(1, token);
    if (!q.executeStep())
        return std::nullopt;
    CardRow card { q.getColumn(0).getInt64(), std::nullopt, q.getColumn(2).getString() };
    if (!q.getColumn(1).isNull())
        card.worker = q.getColumn(1).getInt64();
    return card;
}

std::optional<std::int64_t> card_id(const std::optional<CardRow> &card)
{
    return card ? std::optional(card->id) : std::nullopt;
}

// The worker the name finds; a name of fewer than two words that no one
// bears takes its missing words as empty names.
std::optional<std::int64_t> lookup_worker(SQLite::Database &db, const std::string &name)
{
    auto found = find_worker(db, WorkerName(name, FewWords::as_empty));
    if (!found)
        throw SQLite::Exception(found.error().message, found.error().code);
    return *found;
}

// Whether worker `id` bears display name `name` (M44, M48): the window shows
// her so, or her names are its first two words. Names stored by another
// program may hold blanks of their own ("Anna Maria", "Jan "), and the picker
// then sends more words than two.
bool worker_named(SQLite::Database &db, std::int64_t id, const std::string &name)
{
    SQLite::Statement q(db, "SELECT first_name, last_name FROM workers WHERE id = ?1");
    q.bind(1, id);
    if (!q.executeStep())
        return false;
    const Worker w { id, q.getColumn(0).getString(), q.getColumn(1).getString(), {}, {}, {} };
    const WorkerName named(name, FewWords::as_empty);
    return named.borne_by(w) || named.words_of(w);
}

// The worker a row with `card` and display name `name` belongs to. Of
// namesakes, the card's own worker: the first found by the name would take the
// row with it when deleted, and the card's worker would lose its reading.
struct RowWorker {
    std::optional<std::int64_t> id;
    bool by_card = false;
};

RowWorker row_worker(SQLite::Database &db, const std::optional<CardRow> &card, const std::string &name)
{
    if (card && card->worker && worker_named(db, *card->worker, name))
        return { card->worker, true };
    return { lookup_worker(db, name), false };
}

void bind_opt(SQLite::Statement &q, int index, const std::optional<std::int64_t> &value)
{
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

void exec_with_id(SQLite::Database &db, const char *sql, std::int64_t id)
{
    SQLite::Statement q(db, sql);
    q.bind(1, id);
    q.exec();
}

void set_origin(SQLite::Database &db, const char *origin, std::int64_t id)
{
    SQLite::Statement q(db, "UPDATE events SET event_source = ?1 WHERE id = ?2");
    q.bind(1, origin);
    q.bind(2, id);
    q.exec();
}

// Downloads of older versions could store a reading the user had deleted or
// corrected once more, as "USB" beside its "DELETED" row. The twin of row `id`
// is that other row: equal on the events key but for the origin, which is `source`.
constexpr const char *twin_sql
    = "SELECT t.id FROM events e JOIN events t ON t.card_id = e.card_id AND t.occurred_at = e.occurred_at "
      "AND t.event_type = e.event_type AND t.event_marker = e.event_marker "
      "WHERE e.id = ?1 AND t.event_source = ?2 AND t.id != e.id LIMIT 1";
constexpr const char *remove_event_sql = "DELETE FROM events WHERE id = ?1";
constexpr const char *remove_corrections_sql
    = "DELETE FROM events WHERE based_on_event_id = ?1 AND event_source = 'APP'";

std::optional<std::int64_t> find_twin(SQLite::Statement &twin, std::int64_t id, const char *source)
{
    twin.reset();
    twin.bind(1, id);
    twin.bind(2, source);
    std::optional<std::int64_t> found;
    if (twin.executeStep())
        found = twin.getColumn(0).getInt64();
    twin.reset();
    return found;
}

// Prepares `sql` into `slot`; false when the statement cannot be prepared.
bool try_prepare(std::optional<SQLite::Statement> &slot, SQLite::Database &db, const char *sql)
{
    try {
        slot.emplace(db, sql);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// load_records and a snapshot of the reloaded lists with the names as they stood.
CommandResult reload_and_publish(WorkerState &s)
{
    return s.publish_reloaded_records();
}

bool breaks_unique_key(const SQLite::Exception &e)
{
    return e.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE;
}

// The user's event would be dropped by the table's key: they are told so.
CommandResult refuse_duplicate(WorkerState &s, const SQLite::Exception &e)
{
    tlg::logging::get(tlg::logging::db)->warn("DB: event not stored, the same event is already stored: {}", e.what());
    if (!s.events->user_error("Nie zapisano zdarzenia: takie zdarzenie jest już w bazie."))
        return ui_gone();
    return abandon(e.what());
}

} // namespace

CommandResult handle(WorkerState &s, AddEvent &cmd)
{
    const auto log = tlg::logging::get(tlg::logging::db);
    log->info("DB: Adding event: {} {} {} at {}", tlg::quoted(cmd.token), tlg::quoted(cmd.worker_name), cmd.event_type,
        cmd.occurred_at);
    try {
        const auto card = lookup_card(s.db(), cmd.token);
        const auto worker = row_worker(s.db(), card, cmd.worker_name);
        // A card whose worker does not bear the name would show, count and report the entry as that
        // worker's (M48); a card with no worker belongs to nobody else.
        if (card && card->worker && !worker.by_card) {
            log->warn("DB: event not stored, card {} belongs to another worker than {}", card->token,
                tlg::quoted(cmd.worker_name));
            if (!s.events->user_error(
                    fmt::format("Nie zapisano zdarzenia: karta {} należy do innego pracownika.", card->token)))
                return ui_gone();
            return {};
        }
        SQLite::Statement q(s.db(),
            "INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, "
            "event_source) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        bind_opt(q, 1, card_id(card));
        bind_opt(q, 2, worker.id);
        q.bind(3, cmd.occurred_at);
        q.bind(4, cmd.event_type);
        if (cmd.event_marker)
            q.bind(5, *cmd.event_marker);
        else
            q.bind(5);
        q.bind(6, "APP");
        q.exec();
        s.change_stored = true;
    } catch (const SQLite::Exception &e) {
        if (breaks_unique_key(e))
            return refuse_duplicate(s, e);
        return database_failure(e);
    } catch (const std::exception &e) {
        return abandon(e.what());
    }
    return reload_and_publish(s);
}

namespace {

// The row a correction replaces, with what an edit can give it anew.
struct EditedRow {
    std::int64_t id = 0;
    std::string source;
    std::optional<std::int64_t> link;
    std::optional<std::int64_t> card, worker;
    std::string occurred_at, event_type;
    std::optional<std::string> event_marker;
};

std::optional<std::int64_t> opt_int(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

// The dialog gives whole minutes ("…T16:02:00Z"), so a recorder's reading at
// 16:02:10 saved untouched is the same moment to the user.
bool same_moment(std::string_view stored, std::string_view saved)
{
    constexpr std::size_t minute = std::string_view("YYYY-MM-DDTHH:MM").size();
    return stored == saved
        || (saved.size() == minute + 4 && saved.substr(minute) == ":00Z" && stored.size() == saved.size()
            && stored.substr(0, minute) == saved.substr(0, minute));
}

// A save that would store what the row already holds changes nothing. An event
// without a card is told apart by its worker.
bool same_event(const EditedRow &row, const std::optional<std::int64_t> &card,
    const std::optional<std::int64_t> &worker, const EditEvent &cmd)
{
    return row.card == card && (card || row.worker == worker) && same_moment(row.occurred_at, cmd.occurred_at)
        && row.event_type == cmd.event_type && row.event_marker == std::optional(cmd.event_marker);
}

} // namespace

// All or nothing. The edited row is retired before its correction is stored, so
// the correction is only ever compared with other rows on the events key. A
// correction of a hand-entered row takes over that row's link, so deleting the
// correction later still restores the recorder event.
CommandResult handle(WorkerState &s, EditEvent &cmd)
{
    const auto log = tlg::logging::get(tlg::logging::db);
    try {
        SQLite::Transaction transaction(s.db(), SQLite::TransactionBehavior::IMMEDIATE);
        const auto card_row = lookup_card(s.db(), cmd.token);
        const auto card = card_id(card_row);
        const auto named = row_worker(s.db(), card_row, cmd.worker_name);
        auto worker = named.id;

        // Prepared before anything changes, so that one which cannot be prepared changes nothing.
        std::optional<SQLite::Statement> insert;
        if (!try_prepare(insert, s.db(),
                "INSERT INTO events (worker_id, card_id, occurred_at, event_type, "
                "event_marker, event_source, based_on_event_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"))
            return abandon("cant insert event");

        log->info("trying to get old event with id {}", cmd.event_id);
        SQLite::Statement read(s.db(),
            "SELECT id, event_source, based_on_event_id, card_id, worker_id, occurred_at, event_type, event_marker "
            "FROM events WHERE id = ?1 LIMIT 1");
        try {
            read.bind(1, cmd.event_id);
        } catch (const std::exception &) {
            return abandon("cant get event");
        }
        bool found = false;
        try {
            found = read.executeStep();
        } catch (const std::exception &e) {
            return database_failure(e, "oops no more rows");
        }
        std::optional<EditedRow> old;
        if (found) {
            const auto source_column = read.getColumn(1);
            if (source_column.getType() != SQLITE_TEXT)
                return abandon("Invalid column type Null at index: 1, name: event_source");
            old = EditedRow { read.getColumn(0).getInt64(), source_column.getString(), opt_int(read.getColumn(2)),
                opt_int(read.getColumn(3)), opt_int(read.getColumn(4)), read.getColumn(5).getString(),
                read.getColumn(6).getString(), std::nullopt };
            if (!read.getColumn(7).isNull())
                old->event_marker = read.getColumn(7).getString();
        }
        read.reset();

        // The new row's link: the recorder event it replaces, or the link of the correction it replaces.
        std::optional<std::int64_t> link;
        if (old) {
            log->info("got event {} with source {}", old->id, old->source);
            // The name sent is the one the row shows; of two workers who share it, the
            // row's own stays its worker, unless the card already told whose it is.
            if (!named.by_card && old->worker && old->worker != worker
                && worker_named(s.db(), *old->worker, cmd.worker_name))
                worker = old->worker;
            if (same_event(*old, card, worker, cmd))
                return {}; // saved unchanged: nothing to store and nothing to say
            if (old->source == "USB") {
                SQLite::Statement twin(s.db(), twin_sql);
                if (const auto deleted = find_twin(twin, old->id, "DELETED")) {
                    // Its twin already stands retired: this row goes, and the correction takes the
                    // place of any earlier one of the twin, so the reading is counted once.
                    exec_with_id(s.db(), remove_corrections_sql, *deleted);
                    exec_with_id(s.db(), remove_event_sql, old->id);
                    link = deleted;
                } else {
                    set_origin(s.db(), "DELETED", old->id);
                    link = old->id;
                }
            } else if (old->source == "APP") {
                exec_with_id(s.db(), remove_event_sql, old->id);
                link = old->link;
            }
        }
        bind_opt(*insert, 1, worker);
        bind_opt(*insert, 2, card);
        insert->bind(3, cmd.occurred_at);
        insert->bind(4, cmd.event_type);
        insert->bind(5, cmd.event_marker);
        insert->bind(6, "APP");
        bind_opt(*insert, 7, link);
        insert->exec();
        transaction.commit();
        s.change_stored = true;
        // Nothing retired (no row had that id): the new row stands on its own.
        if (!old)
            return {};
    } catch (const SQLite::Exception &e) {
        if (breaks_unique_key(e))
            return refuse_duplicate(s, e);
        return database_failure(e);
    } catch (const std::exception &e) {
        return abandon(e.what());
    }
    return reload_and_publish(s);
}

// One transaction: the source is read and every row it touches changed together,
// so another program's lock between two statements leaves nothing half done.
CommandResult handle(WorkerState &s, DeleteEvent &cmd)
{
    constexpr const char *set_origin_sql = "UPDATE events SET event_source = ?1 WHERE id = ?2";
    const auto log = tlg::logging::get(tlg::logging::db);
    log->info("Deleting event with ID: {}", cmd.event_id);
    log->info("Deleting event with DB id: {}", cmd.event_id);
    // A branch prepares all its statements before running any, so one that cannot
    // be prepared abandons the command before anything changed.
    std::optional<SQLite::Statement> read;
    if (!try_prepare(read, s.db(), "SELECT event_source, based_on_event_id FROM events WHERE id = ?1 LIMIT 1"))
        return abandon("INVALID QUERY 1");
    try {
        SQLite::Transaction transaction(s.db(), SQLite::TransactionBehavior::IMMEDIATE);
        read->bind(1, cmd.event_id);
        if (read->executeStep()) {
            const auto source_column = read->getColumn(0);
            if (source_column.getType() != SQLITE_TEXT)
                throw std::runtime_error("Invalid column type Null at index: 0, name: event_source");
            const std::string source = source_column.getString();
            std::optional<std::int64_t> link;
            if (!read->getColumn(1).isNull())
                link = read->getColumn(1).getInt64();
            read->reset();
            log->info("Event source: {}", source);
            std::optional<SQLite::Statement> origin, remove, corrections, twin;
            // Brings the recorder event `id` back and drops its hand-made corrections, so the
            // two are never shown and counted together. When a "USB" twin already stands for
            // the reading, the event goes instead.
            const auto restore = [&](std::int64_t id) {
                corrections->reset();
                corrections->bind(1, id);
                corrections->exec();
                if (find_twin(*twin, id, "USB")) {
                    remove->reset();
                    remove->bind(1, id);
                    remove->exec();
                    return;
                }
                origin->reset();
                origin->bind(1, "USB");
                origin->bind(2, id);
                origin->exec();
            };
            if (source == "USB") {
                if (!try_prepare(origin, s.db(), set_origin_sql) || !try_prepare(remove, s.db(), remove_event_sql)
                    || !try_prepare(twin, s.db(), twin_sql))
                    return abandon("INVALID QUERY 2");
                // A "DELETED" twin already records the deletion.
                if (find_twin(*twin, cmd.event_id, "DELETED")) {
                    remove->bind(1, cmd.event_id);
                    remove->exec();
                } else {
                    origin->bind(1, "DELETED");
                    origin->bind(2, cmd.event_id);
                    origin->exec();
                }
            } else if (source == "DELETED") {
                if (!try_prepare(origin, s.db(), set_origin_sql) || !try_prepare(remove, s.db(), remove_event_sql)
                    || !try_prepare(corrections, s.db(), remove_corrections_sql)
                    || !try_prepare(twin, s.db(), twin_sql))
                    return abandon("INVALID QUERY 4");
                restore(cmd.event_id);
            } else if (source == "APP") {
                if (!try_prepare(origin, s.db(), set_origin_sql) || !try_prepare(remove, s.db(), remove_event_sql)
                    || !try_prepare(corrections, s.db(), remove_corrections_sql)
                    || !try_prepare(twin, s.db(), twin_sql))
                    return abandon("INVALID QUERY 3");
                // The event it corrected comes back, as a restore brings it.
                if (link)
                    restore(*link);
                remove->reset();
                remove->bind(1, cmd.event_id);
                remove->exec();
            }
        } else {
            read->reset();
        }
        transaction.commit();
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e);
    }
    return reload_and_publish(s);
}

// Stored in chunks of one transaction each: a failure rolls back its own chunk and keeps
// the chunks before it, which are whole; the next download skips them and stores the rest.
CommandResult handle(WorkerState &s, SaveDeviceEvents &cmd)
{
    constexpr std::size_t chunk = 2000;
    const auto log = tlg::logging::get(tlg::logging::db);
    log->info(
        "Registering {} events in database device name {} model {}", cmd.events.size(), cmd.mac, cmd.model_number);
    log->info("Inserting {} USB events into database", cmd.events.size());
    std::optional<DbError> failure;
    std::size_t stored = 0; // records of the committed chunks
    try {
        std::optional<std::int64_t> device;
        {
            SQLite::Statement q(s.db(), "SELECT id from devices where mac = (?1)");
            q.bind(1, cmd.mac);
            if (q.executeStep())
                device = q.getColumn(0).getInt64();
        }
        SQLite::Statement card_create(s.db(),
            "INSERT OR IGNORE INTO cards (token) VALUES (?1) "
            "ON CONFLICT(token) DO NOTHING");
        SQLite::Statement card_lookup(s.db(), "SELECT id FROM cards WHERE token = ?1 LIMIT 1");
        // A record the user deleted or corrected (now "DELETED") is not brought back.
        SQLite::Statement insert(s.db(),
            "INSERT OR IGNORE INTO events (card_id, occurred_at, event_type, event_marker, event_source, "
            "device_id) SELECT ?1, ?2, ?3, ?4, 'USB', ?5 WHERE NOT EXISTS (SELECT 1 FROM events WHERE "
            "card_id = ?1 AND occurred_at = ?2 AND event_type = ?3 AND event_marker = ?4 AND event_source "
            "IN ('USB', 'DELETED'))");
        // The records the register holds are not sent again; what their card creates would do to
        // the cards' sequence is done at once, before the next card create and before the chunk's
        // commit, so that every commit leaves what storing every record leaves (A17).
        CardSequence sequence(s.db());
        std::vector<char> held(cmd.events.size(), 0);
        std::optional<std::int64_t> held_at_version;
        while (stored < cmd.events.size()) {
            const std::size_t end = std::min(cmd.events.size(), stored + chunk);
            SQLite::Transaction transaction(s.db(), SQLite::TransactionBehavior::IMMEDIATE);
            // Another program's commit between two chunks may have changed what is held.
            if (const auto version = data_version_of(s.db()); version != held_at_version) {
                mark_held_records(s.db(), cmd.events, stored, held);
                held_at_version = version;
            }
            std::int64_t skipped = 0;
            for (std::size_t i = stored; i < end; ++i) {
                const auto &row = cmd.events[i];
                if (held[i]) {
                    ++skipped;
                    continue;
                }
                sequence.advance(skipped);
                skipped = 0;
                card_create.reset();
                card_create.bind(1, row.token);
                card_create.exec();
                card_lookup.reset();
                card_lookup.bind(1, row.token);
                std::optional<std::int64_t> card;
                if (card_lookup.executeStep())
                    card = card_lookup.getColumn(0).getInt64();
                card_lookup.reset();
                insert.reset();
                bind_opt(insert, 1, card);
                insert.bind(2, row.occurred_at);
                insert.bind(3, row.kind);
                insert.bind(4, row.action);
                bind_opt(insert, 5, device);
                insert.exec();
            }
            // A chunk of held records alone still moves the sequence: another program may make a
            // card before the next chunk.
            sequence.advance(skipped);
            transaction.commit();
            stored = end;
            s.change_stored = true;
        }
    } catch (const std::exception &e) {
        failure = db_error_of(e);
    }
    if (failure)
        log->error("DB: download stored {} of {} records: {}", stored, cmd.events.size(), failure->message);
    auto result = reload_and_publish(s);
    // The download popup closes on every end of a download, a failed store included.
    if (!s.events->events_stored())
        return ui_gone();
    if (!failure)
        return result;
    // With no chunk stored a database fault is reported as any command's ("not carried out").
    if (stored == 0 && failure->code != 0)
        return database_failure(*failure);
    std::string text;
    if (stored == 0)
        text = fmt::format("Nie udało się zapisać pobranych zdarzeń: {}", failure->message);
    else if (is_lock_code(failure->code))
        text = fmt::format("Zapisano {} z {} pobranych zdarzeń. Pozostałych nie zapisano, bo baza danych jest "
                           "zablokowana przez inny program; pobierz zdarzenia ponownie za chwilę, a brakujące "
                           "zostaną dopisane.",
            stored, cmd.events.size());
    else
        text = fmt::format("Zapisano {} z {} pobranych zdarzeń. Pozostałych nie udało się zapisać: {}. Pobierz "
                           "zdarzenia ponownie, a brakujące zostaną dopisane.",
            stored, cmd.events.size(), failure->message);
    if (!s.events->user_error(std::move(text)))
        return ui_gone();
    return abandon(failure->message);
}

} // namespace db
