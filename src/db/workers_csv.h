#pragma once
// The workers file: header id,firstName,lastName,position,department,temp_tokens,
// then one record per worker whose fields after department are its tokens.

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "db/records.h"

namespace db {

// A field quoted only when it holds a comma, a double quote or a line break.
std::string csv_field(std::string_view text);
// Header and records, each ended by a line feed; empty text for no workers.
std::string workers_csv_text(const std::vector<Worker> &workers);

// Records of any length; fails on broken quoting. `lines` gets the line each record starts on.
tl::expected<std::vector<std::vector<std::string>>, std::string> parse_csv(
    std::string_view text, std::vector<std::size_t> *lines = nullptr);
// Workers by the header names; fails on a missing or repeated column, a bad id or invalid UTF-8.
// A UTF-8 byte-order mark at the very start is skipped (by the legacy reader too).
// `lines` gets the file's line of each worker. Names are kept as the file has them.
tl::expected<std::vector<Worker>, std::string> parse_workers_csv(
    std::string_view text, std::vector<std::size_t> *lines = nullptr);

struct LegacyWorker {
    std::string first_name, last_name, token;
    std::size_t line = 0; // in the file, from 1
};
// The previous generation's worker data file: header line skipped; first, last name, token by position.
tl::expected<std::vector<LegacyWorker>, std::string> parse_legacy_workers(std::string_view text);

} // namespace db
