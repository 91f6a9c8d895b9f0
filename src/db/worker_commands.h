#pragma once
// Inserts shared by the worker and card commands and by the worker import.

#include <optional>
#include <string>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

#include "db/db_error.h"
#include "db/records.h"

namespace db {

tl::expected<Worker, DbError> insert_worker(SQLite::Database &connection, const std::string &first_name,
    const std::string &last_name, const std::string &position, const std::string &department);

// The first worker with the first two words of `name`; none for fewer than two words.
tl::expected<std::optional<std::int64_t>, DbError> resolve_worker(
    SQLite::Database &connection, const std::optional<std::string> &name);

tl::expected<Card, DbError> add_card_for_worker(
    SQLite::Database &connection, const std::string &token, const std::optional<std::string> &worker_name);

} // namespace db
