// Anonymised copies of tlg.db and restoring it from a copy.

#include <chrono>
#include <filesystem>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "db/schema.h"
#include "db/worker_state.h"

namespace db {
namespace {

CommandResult tell(WorkerState &s, const std::string &log_text, const std::string &user_text)
{
    tlg::logging::get(tlg::logging::db)->error("{}", log_text);
    if (!s.events->user_error(user_text))
        return ui_gone();
    return abandon(log_text);
}

// Names become ids; the copy is then rebuilt so no page keeps the old names.
tl::expected<void, std::string> anonymise(const std::string &path)
{
    auto copy = open_connection(path);
    if (!copy)
        return tl::unexpected(copy.error());
    try {
        {
            SQLite::Transaction transaction(**copy);
            (*copy)->exec("UPDATE workers SET first_name = CAST(id as TEXT)");
            (*copy)->exec("UPDATE workers SET last_name = CAST(id as TEXT)");
            transaction.commit();
        }
        (*copy)->exec("VACUUM");
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    return {};
}

// A restore source must be a database of this program that the loaders can read.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> check_copy(const std::string &path)
{
    auto source = open_read_only(path);
    if (!source)
        return tl::unexpected(source.error());
    try {
        for (const char *table : { "workers", "cards", "devices", "events" }) {
            SQLite::Statement q(**source, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
            q.bind(1, table);
            if (!q.executeStep() || q.getColumn(0).getInt64() != 1)
                return tl::unexpected(fmt::format("the table {} is missing", table));
        }
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    if (auto r = load_records(**source); !r)
        return tl::unexpected(r.error());
    if (auto r = load_worker_names(**source); !r)
        return tl::unexpected(r.error());
    if (auto r = load_tokens_by_worker_name(**source); !r)
        return tl::unexpected(r.error());
    if (auto r = load_devices(**source); !r)
        return tl::unexpected(r.error());
    return source;
}

tl::expected<void, std::string> backup_into(SQLite::Database &target, SQLite::Database &source)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.getHandle(), "main", source.getHandle(), "main");
    if (!backup)
        return tl::unexpected(std::string(sqlite3_errmsg(target.getHandle())));
    int busy_steps = 0;
    int rc = SQLITE_OK;
    while (true) {
        rc = sqlite3_backup_step(backup, 10);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        // Busy or locked steps are retried for about 30 s at most.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy_steps > 3000)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return tl::unexpected(std::string(sqlite3_errstr(rc)));
    return {};
}

} // namespace

CommandResult handle(WorkerState &s, ExportDatabase &cmd)
{
    const bool existed = std::filesystem::exists(cmd.path);
    try {
        SQLite::Statement q(s.db(), "VACUUM INTO (?1)");
        q.bind(1, cmd.path);
        q.exec();
    } catch (const std::exception &e) {
        return tell(s, fmt::format("Export database error: {}", e.what()),
            fmt::format("Nie udało się zapisać kopii bazy danych: {}", e.what()));
    }
    if (auto done = anonymise(cmd.path); !done) {
        // A copy that may still hold real names is not left behind.
        std::error_code ec;
        if (!existed)
            std::filesystem::remove(cmd.path, ec);
        return tell(s, fmt::format("Export database error: {}", done.error()),
            fmt::format("Nie udało się zanonimizować kopii bazy danych: {}", done.error()));
    }
    return {};
}

CommandResult handle(WorkerState &s, RestoreDatabase &cmd)
{
    auto source = check_copy(cmd.path);
    if (!source)
        return tell(s, fmt::format("Restore database refused: {}", source.error()),
            fmt::format("Wybrany plik nie jest kopią bazy danych tego programu ({}); baza danych nie "
                        "została zmieniona",
                source.error()));
    if (auto done = backup_into(s.db(), **source); !done)
        return tell(s, fmt::format("Restore database error: {}", done.error()),
            fmt::format("Nie udało się przywrócić bazy danych: {}", done.error()));
    return {};
}

} // namespace db
