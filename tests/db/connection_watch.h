#pragma once
// The database worker's own connection, watched from a test: a connection hook
// finds it when the worker opens it, and a trace hook on it then reports each
// statement as it starts. Nothing in the worker is replaced.

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <sqlite3.h>

namespace test {

class ConnectionWatch {
public:
    using OnStatement = std::function<void(sqlite3 *connection, sqlite3_stmt *statement)>;

    // Watches the next connection to `path` opened on another thread than this one;
    // that connection must be closed (the worker stopped) before this object goes.
    // One watch at a time in a process.
    ConnectionWatch(std::string path, OnStatement on_statement);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch &) = delete;
    ConnectionWatch &operator=(const ConnectionWatch &) = delete;

    bool watching();

private:
    friend int connection_watch_trace(unsigned, void *, void *, void *);
    friend int connection_watch_entry(sqlite3 *, const char **, const struct sqlite3_api_routines *);

    std::string path_;
    std::thread::id test_thread_;
    OnStatement on_statement_;
    std::mutex mutex_;
    sqlite3 *watched_ = nullptr;
};

} // namespace test
