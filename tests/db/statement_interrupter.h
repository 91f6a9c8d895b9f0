#pragma once
// A statement of the database worker's own connection interrupted as it starts,
// as sqlite3_interrupt from another thread stops it: a trace hook on that
// connection sees each statement start. Nothing in the worker is replaced, and
// the statements after the interrupted one run as usual.

#include <mutex>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "connection_watch.h"

namespace test {

class StatementInterrupter {
public:
    // Watches the next connection to `path` opened on another thread than this one;
    // that connection must be closed (the worker stopped) before this object goes.
    explicit StatementInterrupter(std::string path);
    StatementInterrupter(const StatementInterrupter &) = delete;
    StatementInterrupter &operator=(const StatementInterrupter &) = delete;

    // The next statement the watched connection starts is interrupted.
    void arm();
    bool watching();
    // The text of the statement interrupted since arm(), if one was.
    std::optional<std::string> interrupted();

private:
    void on_statement(sqlite3 *connection, sqlite3_stmt *statement);

    std::mutex mutex_;
    bool armed_ = false;
    std::optional<std::string> interrupted_;
    // Last, so that it is set up once the rest is and goes first.
    ConnectionWatch watch_;
};

} // namespace test
