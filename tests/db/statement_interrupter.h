#pragma once
// A statement of the database worker's own connection interrupted as it starts,
// as sqlite3_interrupt from another thread stops it: a trace hook on that
// connection sees each statement start. Nothing in the worker is replaced, and
// the statements after the interrupted one run as usual.

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sqlite3.h>

namespace test {

class StatementInterrupter {
public:
    // Watches the next connection to `path` opened on another thread than this one;
    // that connection must be closed (the worker stopped) before this object goes.
    explicit StatementInterrupter(std::string path);
    ~StatementInterrupter();
    StatementInterrupter(const StatementInterrupter &) = delete;
    StatementInterrupter &operator=(const StatementInterrupter &) = delete;

    // The next statement the watched connection starts is interrupted.
    void arm();
    bool watching();
    // The text of the statement interrupted since arm(), if one was.
    std::optional<std::string> interrupted();

private:
    friend int statement_interrupter_trace(unsigned, void *, void *, void *);
    friend int statement_interrupter_entry(sqlite3 *, const char **, const struct sqlite3_api_routines *);
    void on_statement(sqlite3_stmt *statement);

    std::string path_;
    std::thread::id test_thread_;
    std::mutex mutex_;
    sqlite3 *watched_ = nullptr;
    bool armed_ = false;
    std::optional<std::string> interrupted_;
};

} // namespace test
