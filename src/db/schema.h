#pragma once
// Opening tlg.db, creating its four tables and the indexes its commands search by.

#include <array>
#include <memory>
#include <string>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

namespace db {

inline constexpr std::array<const char *, 4> schema_statements = {
    "CREATE TABLE IF NOT EXISTS workers (id INTEGER PRIMARY KEY AUTOINCREMENT, first_name TEXT NOT NULL, "
    "last_name TEXT NOT NULL, position TEXT, department TEXT);",
    "CREATE TABLE IF NOT EXISTS cards (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT NOT NULL UNIQUE, "
    "worker_id INTEGER, FOREIGN KEY (worker_id) REFERENCES workers (id) ON DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS devices (id INTEGER PRIMARY KEY AUTOINCREMENT, mac TEXT NOT NULL UNIQUE, "
    "alias TEXT, model_number INTEGER);",
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, card_id INTEGER, worker_id INTEGER, "
    "device_id INTEGER, occurred_at TEXT NOT NULL, event_type TEXT NOT NULL, event_marker TEXT, event_source TEXT, "
    "based_on_event_id INTEGER, UNIQUE(card_id, occurred_at, event_type, event_marker, event_source), "
    "FOREIGN KEY (card_id) REFERENCES cards (id) ON DELETE CASCADE, "
    "FOREIGN KEY (worker_id) REFERENCES workers (id) ON DELETE CASCADE, "
    "FOREIGN KEY (device_id) REFERENCES devices (id) ON DELETE CASCADE);",
};

// The smallest indexes that let a command's statements search events instead of
// scanning them (A18): corrections by the event they replace (only corrections
// carry a link, so downloads pay nothing), events naming a worker (hand-entered
// ones; the cascade of a worker's delete, the events without a card shown
// under a worker) and the cards of a worker. Made IF NOT EXISTS on every open,
// so files of every version keep opening; a file without them still works.
inline constexpr std::array<const char *, 3> index_statements = {
    "CREATE INDEX IF NOT EXISTS events_based_on_event_id ON events (based_on_event_id) "
    "WHERE based_on_event_id IS NOT NULL;",
    "CREATE INDEX IF NOT EXISTS events_worker_id ON events (worker_id) WHERE worker_id IS NOT NULL;",
    "CREATE INDEX IF NOT EXISTS cards_worker_id ON cards (worker_id);",
};

// Opens a connection as the worker does (read-write, create, URI names, no mutex,
// 5000 ms busy time-out) with foreign keys enforced.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_connection(const std::string &path);

// Same flags, read-only and without create: for inspecting a file the user chose.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_read_only(const std::string &path);

// The tables and then the indexes, each only where the file lacks it.
tl::expected<void, std::string> create_schema(SQLite::Database &connection);

} // namespace db
