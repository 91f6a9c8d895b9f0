#include "lock_injector.h"

#include <optional>
#include <stdexcept>

namespace test {

LockInjector::LockInjector(std::string path)
    : path_(path)
    , watch_(std::move(path), [this](sqlite3 *, sqlite3_stmt *statement) { on_statement(statement); })
{
}

LockInjector::~LockInjector()
{
    release();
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
    return watch_.watching();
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
