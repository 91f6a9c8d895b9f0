#pragma once
// Inserts and the name rule shared by the worker and card commands and by the worker import.

#include <optional>
#include <string>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

#include "common/text.h"
#include "db/db_error.h"
#include "db/records.h"

namespace db {

// Why first or last name `text` (`what`: "imię", "nazwisko"), checked as
// `checked`, is refused, for the user; none when it is taken.
std::optional<std::string> name_refusal(const tlg::CheckedName &checked, std::string_view what, std::string_view text);

tl::expected<Worker, DbError> insert_worker(SQLite::Database &connection, const std::string &first_name,
    const std::string &last_name, const std::string &position, const std::string &department);

// The first worker `name` finds (db/worker_lookup.h); none for a name of fewer than two words that no one bears.
tl::expected<std::optional<std::int64_t>, DbError> resolve_worker(
    SQLite::Database &connection, const std::optional<std::string> &name);

tl::expected<Card, DbError> add_card_for_worker(
    SQLite::Database &connection, const std::string &token, const std::optional<std::string> &worker_name);

} // namespace db
