/*
 * Opens SQLite connections that enforce foreign keys and creates the tables and indexes a file
 * lacks. Both openers go through open_with and differ only in their flags, and an exception from
 * the library comes back as error text.
 */
#include "db/schema.h"

#include <sqlite3.h>

namespace db {
namespace {

tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_with(const std::string &path, int flags)
{
    try {
        auto connection = std::make_unique<SQLite::Database>(path, flags, 5000);
        // Receives the state SQLite reports after the call. The connection is handed out only if
        // this reads 1, since the ON DELETE CASCADE clauses of the schema do nothing without
        // enforcement.
        int enabled = 0;
        // Enforced per connection through the config call, so no PRAGMA is issued.
        if (sqlite3_db_config(connection->getHandle(), SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled) != SQLITE_OK
            || enabled != 1)
            return tl::unexpected(std::string("cannot enforce foreign keys"));
        return connection;
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

} // namespace

tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_connection(const std::string &path)
{
    return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

tl::expected<std::unique_ptr<SQLite::Database>, std::string> open_read_only(const std::string &path)
{
    return open_with(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

tl::expected<void, std::string> create_schema(SQLite::Database &connection)
{
    try {
        // Tables come first because each index names one. After a failure partway, a later call
        // skips what exists and makes the rest.
        for (const char *statement : schema_statements)
            connection.exec(statement);
        // A file the program may only read is served as before, without them.
        if (sqlite3_db_readonly(connection.getHandle(), "main") != 1) {
            for (const char *statement : index_statements)
                connection.exec(statement);
        }
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    return {};
}

} // namespace db
