#pragma once
// Another program taking tlg.db between two statements of a command: a trace hook
// on the database worker's own connection sees each statement start, and at the
// chosen one a second, real connection tries BEGIN EXCLUSIVE and keeps the lock
// when it gets it. Nothing in the worker is replaced.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "connection_watch.h"

namespace test {

struct TracedStatement {
    std::string sql;
    bool writes = false; // changes the file, or ends a transaction with COMMIT
};

class LockInjector {
public:
    // Watches the next connection to `path` opened on another thread than this one;
    // that connection must be closed (the worker stopped) before this object goes.
    explicit LockInjector(std::string path);
    ~LockInjector();
    LockInjector(const LockInjector &) = delete;
    LockInjector &operator=(const LockInjector &) = delete;

    // Starts counting the watched connection's statements from zero; with `strike_at`
    // the other program tries to take the lock just before that statement runs.
    void arm(std::optional<std::size_t> strike_at = std::nullopt);
    // The statements seen since arm().
    std::vector<TracedStatement> statements();
    // Whether the other program got the lock (it then holds it until release()).
    bool holds_lock();
    void release();
    bool watching();

private:
    void on_statement(sqlite3_stmt *statement);

    std::string path_;
    std::mutex mutex_;
    sqlite3 *other_ = nullptr;
    std::vector<TracedStatement> seen_;
    std::optional<std::size_t> strike_at_;
    bool holds_ = false;
    // Last, so that it is set up once the rest is and goes first.
    ConnectionWatch watch_;
};

} // namespace test
