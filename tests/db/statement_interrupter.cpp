#include "statement_interrupter.h"

#include <filesystem>
#include <stdexcept>

namespace test {
namespace {

std::mutex active_mutex;
StatementInterrupter *active = nullptr;

bool same_file(const char *a, const std::string &b)
{
    std::error_code ec;
    return a && *a && std::filesystem::equivalent(a, b, ec);
}

} // namespace

int statement_interrupter_trace(unsigned, void *context, void *statement, void *)
{
    static_cast<StatementInterrupter *>(context)->on_statement(static_cast<sqlite3_stmt *>(statement));
    return 0;
}

// Runs for every connection the process opens, on the opening thread.
int statement_interrupter_entry(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    std::lock_guard guard(active_mutex);
    if (!active)
        return SQLITE_OK;
    std::lock_guard lock(active->mutex_);
    if (active->watched_ || std::this_thread::get_id() == active->test_thread_
        || !same_file(sqlite3_db_filename(db, "main"), active->path_))
        return SQLITE_OK;
    active->watched_ = db;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, statement_interrupter_trace, active);
    return SQLITE_OK;
}

StatementInterrupter::StatementInterrupter(std::string path)
    : path_(std::move(path))
    , test_thread_(std::this_thread::get_id())
{
    static const bool registered
        = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&statement_interrupter_entry)) == SQLITE_OK;
    if (!registered)
        throw std::runtime_error("cannot register the connection hook");
    std::lock_guard guard(active_mutex);
    active = this;
}

StatementInterrupter::~StatementInterrupter()
{
    std::lock_guard guard(active_mutex);
    active = nullptr;
}

void StatementInterrupter::arm()
{
    std::lock_guard lock(mutex_);
    armed_ = true;
    interrupted_.reset();
}

bool StatementInterrupter::watching()
{
    std::lock_guard lock(mutex_);
    return watched_ != nullptr;
}

std::optional<std::string> StatementInterrupter::interrupted()
{
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void StatementInterrupter::on_statement(sqlite3_stmt *statement)
{
    std::lock_guard lock(mutex_);
    if (!armed_)
        return;
    armed_ = false;
    const char *sql = sqlite3_sql(statement);
    interrupted_ = sql ? sql : "";
    // Seen by the statement at its first jump, right after it started.
    sqlite3_interrupt(watched_);
}

} // namespace test
