#pragma once
// A failed statement as the helpers shared by several commands return it.

#include <exception>
#include <string>

#include <SQLiteCpp/Exception.h>

namespace db {

// SQLite's result code (0 when the failure was not the database's) and message.
struct DbError {
    int code = 0;
    std::string message;
};

inline DbError db_error_of(const std::exception &e)
{
    // The wrapper's own faults (a column index, a type) carry no SQLite code.
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e); sqlite && sqlite->getErrorCode() > 0)
        return { sqlite->getExtendedErrorCode() > 0 ? sqlite->getExtendedErrorCode() : sqlite->getErrorCode(),
            e.what() };
    return { 0, e.what() };
}

} // namespace db
