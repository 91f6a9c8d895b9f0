/*
 * Carries out the commands that add, edit and delete workers and cards, and answers requests for a
 * worker's tokens. A changing handler resolves the names it was sent, writes to the database, sets
 * change_stored once the write has succeeded, and then publishes a snapshot. That snapshot is
 * either a copy of the current lists patched by hand or the result of a reload. Database errors
 * become the command's failure, while a refused name is told to the user and leaves the register
 * as it was.
 */
#include "db/worker_commands.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include "common/logging.h"
#include "common/text.h"
#include "db/worker_lookup.h"
#include "db/worker_state.h"

namespace db {

// Gives nullopt for an accepted word, otherwise a clause without a full stop that the caller sets
// into its own sentence. `what` is the Polish noun that opens the clause: with "imię" and the text
// "Anna Maria" it says that this imię contains a space.
std::optional<std::string> name_refusal(const tlg::CheckedName &checked, std::string_view what, std::string_view text)
{
    switch (checked.fault) {
    case tlg::NameFault::none:
        return std::nullopt;
    case tlg::NameFault::empty:
    case tlg::NameFault::blank_only:
        return fmt::format("{} jest puste lub składa się z samych spacji", what);
    case tlg::NameFault::words:
        break;
    }
    return fmt::format("{} {} zawiera spację", what, tlg::quoted(text));
}

// Stores the texts exactly as given, so checking the names is up to the caller. The returned
// record is built from the arguments and the new row id, without reading the row back; its token
// list is empty.
tl::expected<Worker, DbError> insert_worker(SQLite::Database &connection, const std::string &first_name,
    const std::string &last_name, const std::string &position, const std::string &department)
{
    try {
        SQLite::Statement q(connection,
            "INSERT INTO workers (first_name, last_name, position, department) "
            "VALUES (?1, ?2, ?3, ?4)");
        q.bind(1, first_name);
        q.bind(2, last_name);
        q.bind(3, position);
        q.bind(4, department);
        q.exec();
        return Worker { connection.getLastInsertRowid(), first_name, last_name, position, department, {} };
    } catch (const std::exception &e) {
        return tl::unexpected(db_error_of(e));
    }
}

// The result has two layers: the outer one fails only with the database error, while an empty
// inner id is a valid answer that callers store as NULL. Without a name the database is not asked
// at all.
tl::expected<std::optional<std::int64_t>, DbError> resolve_worker(
    SQLite::Database &connection, const std::optional<std::string> &name)
{
    if (!name)
        return std::optional<std::int64_t>();
    return find_worker(connection, WorkerName(*name, FewWords::find_none));
}

// The worker is resolved before the insert, so a failed lookup stores no card. The returned card
// carries worker_name as it was sent, not as the register spells it.
tl::expected<Card, DbError> add_card_for_worker(
    SQLite::Database &connection, const std::string &token, const std::optional<std::string> &worker_name)
{
    auto worker = resolve_worker(connection, worker_name);
    if (!worker)
        return tl::unexpected(worker.error());
    try {
        SQLite::Statement q(connection, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
        q.bind(1, token);
        // bind with an index alone binds NULL, which stores a card that belongs to nobody.
        if (*worker)
            q.bind(2, **worker);
        else
            q.bind(2);
        q.exec();
        return Card { connection.getLastInsertRowid(), token, *worker, worker_name };
    } catch (const std::exception &e) {
        return tl::unexpected(db_error_of(e));
    }
}

namespace {

// Names, then the three lists, then the snapshot: the tail of two card commands.
// The followed lists are then the file's, names included.
CommandResult reload_everything_and_publish(WorkerState &s)
{
    // A failed reload becomes the command's result and nothing is published, although the card
    // change is already in the file.
    if (auto r = s.reload_records(); !r)
        return r;
    return s.publish_snapshot();
}

// The dialogs check the same names first (M23); a name that reaches the
// register otherwise is refused here with a message and nothing is stored.
CommandResult refuse_name(WorkerState &s, std::string_view log_text, const std::string &user_text)
{
    tlg::logging::get(tlg::logging::db)->warn("DB: {}: {}", log_text, user_text);
    if (!s.events->user_error(user_text))
        return ui_gone();
    // Once the user has been told, a refusal ends like a completed command, with no failure for
    // the caller to handle.
    return {};
}

} // namespace

// Stores the checked values, not the texts as sent, and shows the new worker by appending to a
// copy of the lists instead of reading the file again.
CommandResult handle(WorkerState &s, AddWorker &cmd)
{
    tlg::logging::get(tlg::logging::db)
        ->info("DB: Adding worker: {} {} with Position: {} and Department: {}", cmd.first_name, cmd.last_name,
            cmd.position, cmd.department);
    const auto first = tlg::check_name_word(cmd.first_name);
    const auto last = tlg::check_name_word(cmd.last_name);
    // The last name is judged only if the first name passed, so the user hears of one fault at a
    // time: with both empty, the message speaks of imię alone.
    auto refusal = name_refusal(first, "imię", cmd.first_name);
    if (!refusal)
        refusal = name_refusal(last, "nazwisko", cmd.last_name);
    if (refusal)
        return refuse_name(s, "worker not added",
            fmt::format("Nie dodano pracownika: {}. Imię i nazwisko muszą być pojedynczymi słowami.", *refusal));
    auto worker = insert_worker(s.db(), first.value, last.value, cmd.position, cmd.department);
    if (!worker)
        return database_failure(worker.error());
    s.change_stored = true;
    // The new worker last, without tokens; the rest as the loop head loaded it.
    auto own = s.own_snapshot();
    // The display name has to be made before the next statement moves the worker's strings away.
    own.names.push_back(tlg::display_name(worker->first_name, worker->last_name));
    own.workers.push_back(std::move(*worker));
    return s.publish_snapshot(own);
}

namespace {

// The workers a worker's row names, as the window shows them, or none: the
// user is then told (another program may have removed her meanwhile).
tl::expected<std::vector<std::int64_t>, DbError> row_workers(
    WorkerState &s, const std::string &name, const std::string &position, const std::string &department)
{
    // Position and department narrow the search to the row the user saw. More than one id can
    // still come back, and both callers then treat all of them alike.
    return find_workers(s.db(), WorkerName(name, FewWords::find_none, ShownPost { position, department }));
}

// `what` is the Polish participle of the action, "zmieniono" or "usunięto", so one sentence serves
// both editing and deleting.
std::string not_in_register(std::string_view what, const std::string &name)
{
    return fmt::format("Nie {} pracownika {}: nie ma go już w rejestrze.", what, tlg::quoted(name));
}

} // namespace

// Works in two stages: all matching rows are updated in one transaction, then a single entry is
// patched in a copy of the lists for the snapshot.
CommandResult handle(WorkerState &s, EditWorker &cmd)
{
    const auto checked = tlg::check_full_name(cmd.new_name);
    if (checked.fault != tlg::NameFault::none)
        return refuse_name(s, "worker not changed",
            checked.fault == tlg::NameFault::words
                ? fmt::format("Nie zmieniono pracownika: {} to nie imię i nazwisko. Wpisz dwa słowa oddzielone "
                              "spacją.",
                    tlg::quoted(cmd.new_name))
                : std::string("Nie zmieniono pracownika: imię i nazwisko są puste lub składają się z samych "
                              "spacji."));
    const auto new_name = tlg::split_display_name(checked.value);
    try {
        // IMMEDIATE takes the write lock before the lookup, so no other connection can change the
        // workers between finding the ids and updating them. Each return before commit rolls back
        // when the transaction object is destroyed.
        SQLite::Transaction transaction(s.db(), SQLite::TransactionBehavior::IMMEDIATE);
        const auto ids = row_workers(s, cmd.name, cmd.position, cmd.department);
        if (!ids)
            return database_failure(ids.error());
        if (ids->empty())
            return refuse_name(s, "Worker not found", not_in_register("zmieniono", cmd.name));
        SQLite::Statement q(
            s.db(), "UPDATE workers SET first_name = ?1, last_name = ?2, position = ?3, department = ?4 WHERE id = ?5");
        for (const std::int64_t id : *ids) {
            // SQLite refuses new bindings on a statement that has run and was not reset, so this
            // has to come before the binds of each round.
            q.reset();
            q.bind(1, new_name.first);
            q.bind(2, new_name.last);
            q.bind(3, cmd.new_position);
            q.bind(4, cmd.new_department);
            q.bind(5, id);
            q.exec();
        }
        transaction.commit();
        // Set only after commit returned; a commit that throws goes to the handler below and
        // leaves the flag alone.
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e);
    }
    // Only the first match in the lists changes here, and the cards and events keep showing
    // the old name: namesakes and the new name on them come with the loop head's reload.
    const auto listed
        = WorkerName(cmd.name, FewWords::find_none, ShownPost { cmd.position, cmd.department }).find_in(s.workers);
    // s.workers still holds the values from before the update, which is why it is searched by the
    // old name, position and department.
    const auto it = listed.empty()
        ? s.workers.end()
        : std::find_if(s.workers.begin(), s.workers.end(), [&](const Worker &w) { return w.id == listed.front(); });
    // The rows are already committed here, so leaving at this point skips only the snapshot.
    if (it == s.workers.end())
        return abandon("Worker not found");
    auto own = s.own_snapshot();
    // The position found in s.workers is applied to the copy, which relies on both lists having
    // the same order.
    auto &edited = own.workers[static_cast<std::size_t>(it - s.workers.begin())];
    edited.first_name = new_name.first;
    edited.last_name = new_name.last;
    edited.position = cmd.new_position;
    edited.department = cmd.new_department;
    if (auto r = s.reload_names(own); !r)
        return r;
    return s.publish_snapshot(own);
}

// Only rows of workers are deleted here. Their cards, the events of those cards and the events
// naming the worker directly go through the ON DELETE CASCADE keys, so the connection must have
// foreign keys enforced.
CommandResult handle(WorkerState &s, DeleteWorker &cmd)
{
    try {
        SQLite::Transaction transaction(s.db(), SQLite::TransactionBehavior::IMMEDIATE);
        const auto ids = row_workers(s, cmd.name, cmd.position, cmd.department);
        if (!ids)
            return database_failure(ids.error());
        if (ids->empty())
            return refuse_name(s, "Worker not found", not_in_register("usunięto", cmd.name));
        SQLite::Statement q(s.db(), "DELETE FROM workers WHERE id = ?1");
        for (const std::int64_t id : *ids) {
            q.reset();
            q.bind(1, id);
            q.exec();
        }
        transaction.commit();
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e);
    }
    // The deleted worker's name stays in this snapshot until the loop head's reload.
    return s.publish_reloaded_records();
}

CommandResult handle(WorkerState &s, AddCard &cmd)
{
    tlg::logging::get(tlg::logging::db)
        ->info("DB: Adding card: {} for {}", cmd.token, tlg::debug_optional(cmd.worker_name));
    // The test below masks the code to its low byte because SQLite may report an extended one: a
    // repeated token gives 2067 (SQLITE_CONSTRAINT_UNIQUE), and 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    auto card = add_card_for_worker(s.db(), cmd.token, cmd.worker_name);
    // A token already stored changes nothing and says nothing.
    if (!card && (card.error().code & 0xff) == SQLITE_CONSTRAINT)
        return {};
    if (!card)
        return database_failure(card.error());
    s.change_stored = true;
    // The card last, with the name as sent; the workers' tokens stay as the loop head loaded them.
    auto own = s.own_snapshot();
    own.cards.push_back(std::move(*card));
    if (auto r = s.reload_names(own); !r)
        return r;
    return s.publish_snapshot(own);
}

// Also takes a card away from its worker: a command without a name resolves to an empty id, and
// NULL is stored. A token that matches no card updates no row, yet the lists are still reloaded
// and published.
CommandResult handle(WorkerState &s, AssignCard &cmd)
{
    tlg::logging::get(tlg::logging::db)
        ->info("DB: Assigning card: {} to {}", cmd.token, tlg::debug_optional(cmd.worker_name));
    auto worker = resolve_worker(s.db(), cmd.worker_name);
    if (!worker)
        return database_failure(worker.error());
    try {
        SQLite::Statement q(s.db(), "UPDATE cards SET worker_id = ?1 WHERE token = ?2");
        if (*worker)
            q.bind(1, **worker);
        else
            q.bind(1);
        q.bind(2, cmd.token);
        q.exec();
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e);
    }
    return reload_everything_and_publish(s);
}

// Events read with this card are deleted with it by the cascade on events.card_id, so the event
// list changes too and everything is reloaded instead of patching the card list.
CommandResult handle(WorkerState &s, DeleteCard &cmd)
{
    tlg::logging::get(tlg::logging::db)->info("DB: Deleting card: {}", cmd.token);
    try {
        SQLite::Statement q(s.db(), "DELETE FROM cards WHERE token = ?1");
        q.bind(1, cmd.token);
        q.exec();
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e);
    }
    return reload_everything_and_publish(s);
}

// Answers from the map held in the state, without a query. A name missing from it gives an empty
// list, not an error, and cmd.request goes back with the answer.
CommandResult handle(WorkerState &s, LoadWorkerTokens &cmd)
{
    std::vector<std::string> tokens;
    if (auto it = s.tokens_by_worker_name.find(cmd.worker_name); it != s.tokens_by_worker_name.end())
        tokens = it->second;
    if (!s.events->worker_tokens(std::move(tokens), cmd.request))
        return ui_gone();
    return {};
}

} // namespace db
