// Anonymised copies of tlg.db and restoring it from a copy.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string_view>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/regular_file.h"
#include "db/schema.h"
#include "db/worker_state.h"

namespace db {
namespace {

namespace fs = std::filesystem;

CommandResult tell(WorkerState &s, const std::string &log_text, const std::string &user_text)
{
    tlg::logging::get(tlg::logging::db)->error("{}", log_text);
    if (!s.events->user_error(user_text))
        return ui_gone();
    return abandon(log_text);
}

// Copies the whole of `source` into `target` in one step.
tl::expected<void, std::string> copy_whole(SQLite::Database &target, SQLite::Database &source)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.getHandle(), "main", source.getHandle(), "main");
    if (!backup)
        return tl::unexpected(std::string(sqlite3_errmsg(target.getHandle())));
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return tl::unexpected(std::string(sqlite3_errstr(rc)));
    return {};
}

// The open database with names replaced by ids, in memory: no file ever holds
// the real names, wherever the export stops.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> anonymised_in_memory(SQLite::Database &db)
{
    try {
        auto memory = std::make_unique<SQLite::Database>(
            ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        // The read lock is taken on the worker's connection first, so a lock held by
        // another program is waited for, and reported, as for every command.
        SQLite::Transaction reading(db);
        // An in-memory target takes a copy only with the source's page size.
        memory->exec(fmt::format("PRAGMA page_size = {}", db.execAndGet("PRAGMA page_size").getInt64()));
        if (auto copied = copy_whole(*memory, db); !copied)
            return tl::unexpected(copied.error());
        reading.commit();
        memory->exec("PRAGMA secure_delete = ON");
        memory->exec("UPDATE workers SET first_name = CAST(id as TEXT)");
        memory->exec("UPDATE workers SET last_name = CAST(id as TEXT)");
        return memory;
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

// An empty file of our own beside `target`, under a name nobody else uses.
tl::expected<fs::path, std::string> create_beside(const fs::path &target)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto name = target.parent_path()
            / fmt::format(".{}.{:08x}{:08x}.part", target.filename().string(), random(), random());
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return tl::unexpected(
                fmt::format("cannot create a file beside {}: {}", target.string(), std::strerror(errno)));
    }
    return tl::unexpected(fmt::format("cannot create a file beside {}", target.string()));
}

tl::expected<void, std::string> flush_to_disk(const fs::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return tl::unexpected(fmt::format("cannot write {} to disk: {}", path.string(), reason));
    }
    ::close(fd);
    return {};
}

// Moves `from` to `to` only while nothing is at `to`.
tl::expected<void, std::string> rename_no_replace(const fs::path &from, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return tl::unexpected(fmt::format("{} appeared meanwhile", to.string()));
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return tl::unexpected(fmt::format("cannot rename to {}: {}", to.string(), std::strerror(errno)));
    // A file system without the no-replace flag: the gap is as small as it gets.
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found)
        return tl::unexpected(fmt::format("{} appeared meanwhile", to.string()));
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return tl::unexpected(fmt::format("cannot rename to {}: {}", to.string(), std::strerror(errno)));
    return {};
}

// Writes the anonymised copy under a temporary name and puts it at `target`
// only when it is complete; on any failure the temporary file is removed.
tl::expected<void, std::string> write_copy(SQLite::Database &db, const fs::path &target)
{
    auto memory = anonymised_in_memory(db);
    if (!memory)
        return tl::unexpected(memory.error());
    auto temporary = create_beside(target);
    if (!temporary)
        return tl::unexpected(temporary.error());
    auto written = [&]() -> tl::expected<void, std::string> {
        try {
            SQLite::Statement q(**memory, "VACUUM INTO (?1)");
            q.bind(1, temporary->string());
            q.exec();
        } catch (const std::exception &e) {
            return tl::unexpected(std::string(e.what()));
        }
        if (auto flushed = flush_to_disk(*temporary); !flushed)
            return flushed;
        return rename_no_replace(*temporary, target);
    }();
    if (!written) {
        std::error_code ec;
        fs::remove(*temporary, ec);
    }
    return written;
}

// ---- restore

using SchemaRows = std::map<std::string, std::tuple<std::string, std::string, std::string>>;

SchemaRows schema_rows(SQLite::Database &db)
{
    SchemaRows rows;
    SQLite::Statement q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    while (q.executeStep())
        rows[q.getColumn(1).getString()]
            = { q.getColumn(0).getString(), q.getColumn(2).getString(), q.getColumn(3).getString() };
    return rows;
}

// What create_schema leaves in a new database: the four tables with their keys,
// their automatic indexes and the sequence table, nothing else.
const SchemaRows &own_schema()
{
    static const SchemaRows rows = [] {
        SQLite::Database memory(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        (void)create_schema(memory);
        return schema_rows(memory);
    }();
    return rows;
}

tl::expected<void, std::string> check_schema(SQLite::Database &copy)
{
    const auto rows = schema_rows(copy);
    const auto &own = own_schema();
    for (const auto &[name, row] : rows) {
        const auto it = own.find(name);
        if (it == own.end())
            return tl::unexpected(
                fmt::format("the copy holds the {} {}, which is not this program's", std::get<0>(row), name));
        if (it->second != row)
            return tl::unexpected(
                fmt::format("the {} {} is not defined as this program defines it", std::get<0>(row), name));
    }
    // A copy written before an index was added lacks it: the restore makes it (A18).
    for (const auto &[name, row] : own)
        if (!rows.count(name) && !(std::get<0>(row) == "index" && !std::get<2>(row).empty()))
            return tl::unexpected(fmt::format("the {} {} is missing", std::get<0>(row), name));
    return {};
}

struct Refusal {
    std::string log_text;
    std::string user_text;
};

Refusal not_a_copy(const std::string &reason)
{
    return { reason,
        fmt::format(
            "Wybrany plik nie jest kopią bazy danych tego programu ({}); baza danych nie została zmieniona", reason) };
}

// A restore source must be a sound database of this program, with exactly its
// schema, that the loaders can read; tlg.db itself is refused.
tl::expected<std::unique_ptr<SQLite::Database>, Refusal> check_copy(const std::string &path, SQLite::Database &current)
{
    auto file = tlg::RegularFile::open(path);
    if (!file)
        return tl::unexpected(Refusal { file.error().message,
            fmt::format("Nie udało się wczytać pliku {}: {}; baza danych nie została zmieniona", path,
                tlg::polish_reason(file.error())) });
    const auto &picked = file->status();
    struct stat open_now { };
    const char *open_name = sqlite3_db_filename(current.getHandle(), "main");
    if (open_name && ::stat(open_name, &open_now) == 0 && open_now.st_dev == picked.st_dev
        && open_now.st_ino == picked.st_ino)
        return tl::unexpected(Refusal { "the picked file is the open database itself",
            "Wybrany plik to bieżąca baza danych programu; baza danych nie została zmieniona" });

    auto source = open_read_only(path);
    if (!source)
        return tl::unexpected(not_a_copy(source.error()));
    try {
        // The library must have opened the very file that was checked above.
        struct stat opened { };
        if (::stat(path.c_str(), &opened) != 0 || opened.st_dev != picked.st_dev || opened.st_ino != picked.st_ino)
            return tl::unexpected(not_a_copy("the file was replaced while it was checked"));
        const auto pages = (*source)->execAndGet("PRAGMA page_count").getInt64();
        const auto page_size = (*source)->execAndGet("PRAGMA page_size").getInt64();
        if (pages * page_size != static_cast<std::int64_t>(picked.st_size))
            return tl::unexpected(not_a_copy(fmt::format(
                "its header counts {} pages of {} bytes, the file holds {} bytes", pages, page_size, picked.st_size)));
        if (auto schema = check_schema(**source); !schema)
            return tl::unexpected(not_a_copy(schema.error()));
        SQLite::Statement integrity(**source, "PRAGMA integrity_check");
        if (!integrity.executeStep())
            return tl::unexpected(not_a_copy("the integrity check gave no answer"));
        if (auto verdict = integrity.getColumn(0).getString(); verdict != "ok") {
            constexpr std::string_view heading = "*** in database main ***\n";
            if (verdict.rfind(heading, 0) == 0)
                verdict.erase(0, heading.size());
            return tl::unexpected(not_a_copy(fmt::format("the integrity check failed: {}", verdict)));
        }
    } catch (const std::exception &e) {
        return tl::unexpected(not_a_copy(e.what()));
    }
    if (auto r = load_records(**source); !r)
        return tl::unexpected(not_a_copy(r.error()));
    if (auto r = load_worker_names(**source); !r)
        return tl::unexpected(not_a_copy(r.error()));
    if (auto r = load_tokens_by_worker_name(**source); !r)
        return tl::unexpected(not_a_copy(r.error()));
    if (auto r = load_devices(**source); !r)
        return tl::unexpected(not_a_copy(r.error()));
    return std::move(*source);
}

tl::expected<void, std::string> backup_into(SQLite::Database &target, SQLite::Database &source)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.getHandle(), "main", source.getHandle(), "main");
    if (!backup)
        return tl::unexpected(std::string(sqlite3_errmsg(target.getHandle())));
    int rc = SQLITE_OK;
    // Busy or locked means another program kept its lock through the connection's
    // own wait: the restore ends there, and nothing of the copy is committed.
    while ((rc = sqlite3_backup_step(backup, 10)) == SQLITE_OK)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return tl::unexpected(std::string(sqlite3_errstr(rc)));
    return {};
}

} // namespace

CommandResult handle(WorkerState &s, ExportDatabase &cmd)
{
    const fs::path target(cmd.path);
    std::error_code ec;
    // Never over an existing file, an empty one included: a copy is always a new file.
    if (fs::exists(fs::symlink_status(target, ec)))
        return tell(s, fmt::format("Export database refused: {} already exists", cmd.path),
            fmt::format(
                "Plik {} już istnieje; kopia bazy danych nie została zapisana. Wybierz nazwę nowego pliku.", cmd.path));
    if (auto done = write_copy(s.db(), target); !done)
        return tell(s, fmt::format("Export database error: {}", done.error()),
            fmt::format("Nie udało się zapisać kopii bazy danych: {}", done.error()));
    return {};
}

CommandResult handle(WorkerState &s, RestoreDatabase &cmd)
{
    auto source = check_copy(cmd.path, s.db());
    if (!source)
        return tell(s, fmt::format("Restore database refused: {}", source.error().log_text), source.error().user_text);
    // Pages copied under the connection change no row it is told of.
    s.forget_lists();
    if (auto done = backup_into(s.db(), **source); !done)
        return tell(s, fmt::format("Restore database error: {}", done.error()),
            fmt::format("Nie udało się przywrócić bazy danych: {}", done.error()));
    s.change_stored = true;
    // Failing, the indexes are made when the file is next opened; the copy stands.
    (void)create_schema(s.db());
    return {};
}

} // namespace db
