#include "lock_injector.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace test {
namespace {

std::mutex active_mutex;
LockInjector *active = nullptr;

bool same_file(const char *a, const std::string &b)
{
    std::error_code ec;
    return a && *a && std::filesystem::equivalent(a, b, ec);
}

} // namespace

int lock_injector_trace(unsigned, void *context, void *statement, void *)
{
    static_cast<LockInjector *>(context)->on_statement(static_cast<sqlite3_stmt *>(statement));
    return 0;
}

// Runs for every connection the process opens, on the opening thread.
int lock_injector_entry(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    std::lock_guard guard(active_mutex);
    if (!active)
        return SQLITE_OK;
    std::lock_guard lock(active->mutex_);
    if (active->watched_ || std::this_thread::get_id() == active->test_thread_
        || !same_file(sqlite3_db_filename(db, "main"), active->path_))
        return SQLITE_OK;
    active->watched_ = db;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, lock_injector_trace, active);
    return SQLITE_OK;
}

LockInjector::LockInjector(std::string path)
    : path_(std::move(path))
    , test_thread_(std::this_thread::get_id())
{
    static const bool registered
        = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&lock_injector_entry)) == SQLITE_OK;
    if (!registered)
        throw std::runtime_error("cannot register the connection hook");
    std::lock_guard guard(active_mutex);
    active = this;
}

LockInjector::~LockInjector()
{
    release();
    std::lock_guard guard(active_mutex);
    active = nullptr;
}

void LockInjector::arm(std::optional<std::size_t> strike_at)
{
    release();
    // The other program's connection is opened here, on the test's thread: opening one
    // inside the hook would run the connection hook under this object's lock.
    sqlite3 *other = nullptr;
    if (strike_at && sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        throw std::runtime_error("cannot open the other program's connection");
    }
    std::lock_guard lock(mutex_);
    seen_.clear();
    strike_at_ = strike_at;
    other_ = other;
}

std::vector<TracedStatement> LockInjector::statements()
{
    std::lock_guard lock(mutex_);
    return seen_;
}

bool LockInjector::holds_lock()
{
    std::lock_guard lock(mutex_);
    return holds_;
}

bool LockInjector::watching()
{
    std::lock_guard lock(mutex_);
    return watched_ != nullptr;
}

void LockInjector::release()
{
    std::lock_guard lock(mutex_);
    if (other_) {
        if (!sqlite3_get_autocommit(other_))
            sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
        other_ = nullptr;
    }
    holds_ = false;
}

void LockInjector::on_statement(sqlite3_stmt *statement)
{
    std::lock_guard lock(mutex_);
    const char *sql = sqlite3_sql(statement);
    const std::string text = sql ? sql : "";
    const bool commit = text.rfind("COMMIT", 0) == 0 || text.rfind("commit", 0) == 0;
    seen_.push_back({ text, commit || !sqlite3_stmt_readonly(statement) });
    if (!strike_at_ || seen_.size() - 1 != *strike_at_)
        return;
    strike_at_.reset();
    // No busy wait: when the command's own transaction holds the file, the other program
    // simply does not get it.
    holds_ = other_ && sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!holds_ && other_ && !sqlite3_get_autocommit(other_))
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace test
