#pragma once
// Opening tlg.db and creating its four tables.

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

// Opens a connection as the worker does (read-write, create, URI names, no mutex,
// 5000 ms busy time-out) with foreign keys enforced.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_connection(const std::string &path);

// Same flags, read-only and without create: for inspecting a file the user chose.
tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_read_only(const std::string &path);

tl::expected<void, std::string> create_schema(SQLite::Database &connection);

} // namespace db
