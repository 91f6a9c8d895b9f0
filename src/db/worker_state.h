#pragma once
// What the database worker owns while it serves commands, shared by the
// command handlers (internal to the db module).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <tl/expected.hpp>

#include "common/regular_file.h"
#include "db/db_command.h"
#include "db/db_error.h"
#include "db/db_events.h"
#include "db/loaders.h"
#include "db/report_engine.h"

namespace db {

// Why a command stopped. `fatal` ends the worker (the UI is gone); otherwise
// the command is abandoned and the loop goes on. `diagnostic` goes to stderr.
// `database_error` holds SQLite's message when the database failed in a way the
// command does not handle itself: the user is told the command was not carried out.
struct CommandFailure {
    bool fatal = false;
    std::string diagnostic;
    std::optional<std::string> database_error;
};
using CommandResult = tl::expected<void, CommandFailure>;

inline tl::unexpected<CommandFailure> abandon(std::string diagnostic = {})
{
    return tl::unexpected(CommandFailure { false, std::move(diagnostic), std::nullopt });
}
inline tl::unexpected<CommandFailure> ui_gone()
{
    return tl::unexpected(CommandFailure { true, {}, std::nullopt });
}

// An SQLite result code (primary or extended) that means another connection holds the lock.
inline bool is_lock_code(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// Abandons the command after the database failed, with `diagnostic` (else SQLite's
// message) on stderr. A lock is left to the loop's own message; any other
// database error is told to the user.
inline tl::unexpected<CommandFailure> database_failure(const DbError &error, std::string diagnostic = {})
{
    CommandFailure failure { false, diagnostic.empty() ? error.message : std::move(diagnostic), std::nullopt };
    if (error.code != 0 && !is_lock_code(error.code))
        failure.database_error = error.message;
    return tl::unexpected(std::move(failure));
}
inline tl::unexpected<CommandFailure> database_failure(const std::exception &e, std::string diagnostic = {})
{
    return database_failure(db_error_of(e), std::move(diagnostic));
}

// What the connection changed since the lists were last brought up to date, as
// its pre-update hook saw it: the rows themselves, not yet what they touch.
struct TouchedRows {
    // Beyond this many events the lists are read whole: cheaper than row by row.
    static constexpr std::size_t most_events = 4096;
    // Each event with its moment as the lists hold it; none when the lists
    // cannot hold it (the command inserted it).
    std::unordered_map<std::int64_t, std::optional<std::string>> events;
    std::unordered_set<std::int64_t> workers, cards;
    // Recorders whose model changed: their events show another model.
    std::unordered_set<std::int64_t> devices;
    std::int64_t rows = 0; // changes the hook was told of
    bool overflow = false;

    bool empty() const { return rows == 0; }
    void clear()
    {
        events.clear();
        workers.clear();
        cards.clear();
        devices.clear();
        rows = 0;
        overflow = false;
    }
};

// The lists as the file holds them: brought up to date only by refresh(), which
// the loop head, a command's load_records and a report of many workers call;
// nothing else writes them. A command's own snapshot is a copy of them, edited
// as the command's steps say (a copy shares the events' chunks, so it is cheap).
// They are read on the worker's thread only: by the handlers, and by the report
// engine, which takes its rows from the events right after a refresh (A17).
class FollowedLists {
public:
    FollowedLists() = default;
    // The connection's hook keeps this object's address.
    FollowedLists(const FollowedLists &) = delete;
    FollowedLists &operator=(const FollowedLists &) = delete;

    // Notes every change of the connection's main tables from now on; every
    // write to the file must go through that connection.
    void watch(SQLite::Database &connection);
    const Snapshot &lists() const { return lists_; }
    const TokensByName &tokens() const { return tokens_; }
    // Brings the lists up to date with the file: nothing read when nothing changed,
    // the rows changed and what they touch when the watched connection changed
    // them, all of it when another program did or when what changed cannot be told.
    tl::expected<void, std::string> refresh(SQLite::Database &connection);
    // The next refresh reads everything (a file restored under the connection).
    void forget() { known_ = false; }

private:
    tl::expected<void, std::string> read_everything(SQLite::Database &connection);
    void read_people(SQLite::Database &connection, std::map<std::int64_t, std::optional<std::string>> &events);
    bool read_changed(SQLite::Database &connection);
    void check(SQLite::Database &connection, std::int64_t version);

    Snapshot lists_;
    TokensByName tokens_;
    // What the lists were last brought up to date with: while the connection's
    // change count and the file's data version are still those, the lists hold
    // what the file holds, but for the rows in `touched_`.
    TouchedRows touched_;
    bool known_ = false;
    std::int64_t changes_read_ = 0;
    std::int64_t data_version_read_ = 0;
    // Where a checking build reads the file again to compare the lists with it.
    std::unique_ptr<SQLite::Database> check_connection_;
};

struct WorkerState {
    WorkerState() = default;
    // The list names below refer into `followed`.
    WorkerState(const WorkerState &) = delete;
    WorkerState &operator=(const WorkerState &) = delete;

    std::unique_ptr<SQLite::Database> connection;
    std::shared_ptr<DbEvents> events;
    std::shared_ptr<ReportEngine> reports;
    FollowedLists followed;
    // The followed lists, as the loop head left them until a command reloads them.
    const std::vector<std::string> &names = followed.lists().names;
    const TokensByName &tokens_by_worker_name = followed.tokens();
    const std::vector<Worker> &workers = followed.lists().workers;
    const std::vector<Card> &cards = followed.lists().cards;
    const EventList &event_records = followed.lists().events;
    // How picked files are read; empty means the system's read(2).
    tlg::ReadCall file_read;
    // Set by a command once its change is committed: a lock met after that (by the
    // reload that shows it) no longer means the command was not carried out.
    bool change_stored = false;

    SQLite::Database &db() { return *connection; }

    // A command's own lists, to change as its steps say before it publishes them.
    Snapshot own_snapshot() const { return followed.lists(); }
    // Posts the followed lists as one snapshot.
    CommandResult publish_snapshot();
    // Posts a command's own lists.
    CommandResult publish_snapshot(const Snapshot &own);
    tl::expected<void, std::string> refresh_lists() { return followed.refresh(db()); }
    // load_records for a command: the followed lists brought up to date; failure
    // abandons it (the loop head then reads everything before the lists are shown).
    CommandResult reload_records();
    // `own`'s names replaced by load_worker_names.
    CommandResult reload_names(Snapshot &own);
    // load_records, then a snapshot of them with the names as they stood before
    // the command: the tail of the event commands and of a worker's delete.
    CommandResult publish_reloaded_records();
    void forget_lists() { followed.forget(); }
    // Reloads the recorders and posts them.
    CommandResult publish_devices();
};

CommandResult handle(WorkerState &state, AddWorker &cmd);
CommandResult handle(WorkerState &state, EditWorker &cmd);
CommandResult handle(WorkerState &state, DeleteWorker &cmd);
CommandResult handle(WorkerState &state, AddCard &cmd);
CommandResult handle(WorkerState &state, AssignCard &cmd);
CommandResult handle(WorkerState &state, DeleteCard &cmd);
CommandResult handle(WorkerState &state, LoadWorkerTokens &cmd);
CommandResult handle(WorkerState &state, AddEvent &cmd);
CommandResult handle(WorkerState &state, EditEvent &cmd);
CommandResult handle(WorkerState &state, DeleteEvent &cmd);
CommandResult handle(WorkerState &state, SaveDeviceEvents &cmd);
CommandResult handle(WorkerState &state, AddDevice &cmd);
CommandResult handle(WorkerState &state, DeleteDevice &cmd);
CommandResult handle(WorkerState &state, RenameDevice &cmd);
CommandResult handle(WorkerState &state, GenerateReportTable &cmd);
CommandResult handle(WorkerState &state, GenerateReport &cmd);
CommandResult handle(WorkerState &state, GenerateJointReport &cmd);
CommandResult handle(WorkerState &state, GenerateSeparateReports &cmd);
CommandResult handle(WorkerState &state, ExportDatabase &cmd);
CommandResult handle(WorkerState &state, RestoreDatabase &cmd);
CommandResult handle(WorkerState &state, ExportWorkersCsv &cmd);
CommandResult handle(WorkerState &state, ImportWorkers &cmd);

} // namespace db
