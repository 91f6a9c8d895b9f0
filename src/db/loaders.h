#pragma once
// Loaders that turn table rows into records; they only read.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

#include "db/records.h"

namespace db {

struct Records {
    std::vector<Worker> workers;
    std::vector<Card> cards;
    std::vector<EventRecord> events;
};

using TokensByName = std::map<std::string, std::vector<std::string>>;

// Fails only when the database fails; the worker treats that as fatal.
tl::expected<std::vector<std::string>, std::string> load_worker_names(SQLite::Database &connection);
tl::expected<Records, std::string> load_records(SQLite::Database &connection);
tl::expected<std::vector<EventRecord>, std::string> load_events(SQLite::Database &connection);
tl::expected<std::vector<DeviceEntry>, std::string> load_devices(SQLite::Database &connection);
tl::expected<TokensByName, std::string> load_tokens_by_worker_name(SQLite::Database &connection);

} // namespace db
