#pragma once
// What the database worker owns while it serves commands, shared by the
// command handlers (internal to the db module).

#include <memory>
#include <optional>
#include <string>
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

struct WorkerState {
    WorkerState() = default;
    // The list names below refer into `cache`.
    WorkerState(const WorkerState &) = delete;
    WorkerState &operator=(const WorkerState &) = delete;

    std::unique_ptr<SQLite::Database> connection;
    std::shared_ptr<DbEvents> events;
    std::shared_ptr<ReportEngine> reports;
    // The cached lists, held as the snapshot they are published as: the sink
    // reads them where they are, and each reload reuses the events' storage.
    Snapshot cache;
    std::vector<std::string> &names = cache.names;
    TokensByName tokens_by_worker_name;
    std::vector<Worker> &workers = cache.workers;
    std::vector<Card> &cards = cache.cards;
    std::vector<EventRecord> &event_records = cache.events;
    // How picked files are read; empty means the system's read(2).
    tlg::ReadCall file_read;
    // Set by a command once its change is committed: a lock met after that (by the
    // reload that shows it) no longer means the command was not carried out.
    bool change_stored = false;

    SQLite::Database &db() { return *connection; }

    // Posts the cached lists as one snapshot.
    CommandResult publish_snapshot();
    // load_records_into the cache; failure abandons the command (and leaves the
    // lists empty, to be filled by the loop head's reload before they are shown).
    CommandResult reload_records();
    // The same reload, for the loop head.
    tl::expected<void, std::string> load_lists();
    CommandResult reload_names();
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
