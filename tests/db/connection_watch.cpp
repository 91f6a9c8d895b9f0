/*
 * Finds the connection another thread opens to a given file and passes each statement started on
 * it to a callback. The constructor publishes the watch in a process-wide pointer; SQLite then
 * runs the entry hook on new connections, and the first match is claimed and traced with the watch
 * as context.
 */
#include "connection_watch.h"

#include <filesystem>
#include <stdexcept>

namespace test {
namespace {

std::mutex active_mutex;
ConnectionWatch *active = nullptr;

bool same_file(const char *a, const std::string &b)
{
    std::error_code ec;
    // An in-memory or temporary database has no file name, and a path that cannot be resolved
    // counts as no match instead of throwing.
    return a && *a && std::filesystem::equivalent(a, b, ec);
}

} // namespace

int connection_watch_trace(unsigned, void *context, void *statement, void *)
{
    auto *watch = static_cast<ConnectionWatch *>(context);
    watch->on_statement_(watch->watched_, static_cast<sqlite3_stmt *>(statement));
    return 0;
}

// Runs for every connection the process opens, on the opening thread.
int connection_watch_entry(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    std::lock_guard guard(active_mutex);
    if (!active)
        return SQLITE_OK;
    std::lock_guard lock(active->mutex_);
    // Once a connection is claimed, later ones are ignored; the test's own connections to the file
    // are told apart by their thread.
    if (active->watched_ || std::this_thread::get_id() == active->test_thread_
        || !same_file(sqlite3_db_filename(db, "main"), active->path_))
        return SQLITE_OK;
    active->watched_ = db;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, connection_watch_trace, active);
    return SQLITE_OK;
}

ConnectionWatch::ConnectionWatch(std::string path, OnStatement on_statement)
    : path_(std::move(path))
    , test_thread_(std::this_thread::get_id())
    , on_statement_(std::move(on_statement))
{
    // The hook stays registered for the whole process, so it checks active itself and does nothing
    // between watches.
    static const bool registered
        = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&connection_watch_entry)) == SQLITE_OK;
    if (!registered)
        throw std::runtime_error("cannot register the connection hook");
    std::lock_guard guard(active_mutex);
    active = this;
}

ConnectionWatch::~ConnectionWatch()
{
    std::lock_guard guard(active_mutex);
    active = nullptr;
}

bool ConnectionWatch::watching()
{
    std::lock_guard lock(mutex_);
    return watched_ != nullptr;
}

} // namespace test
