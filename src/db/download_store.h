#pragma once
// What a download brings that the register already holds, so that storing
// it need not send those records to SQLite again; and how the worker tells
// another connection's commit.

#include <cstdint>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "common/device_event_row.h"

namespace db {

// Sets held[i] for each record i from `from` on whose card (by its token) already has a "USB" or
// "DELETED" row of the record's moment, kind and action (M1): storing such a record inserts
// nothing and its card create only moves the cards' sequence on. Where the register lacks the
// sequence rows of cards or events, which a store of every record would create, nothing is held.
// `held` has a place per record. Throws as the statements fail.
void mark_held_records(
    SQLite::Database &db, const std::vector<tlg::DeviceEventRow> &records, std::size_t from, std::vector<char> &held);

// The cards' sequence moved as card creates of tokens that have cards move it: each takes it to one
// past the greater of itself and the highest card id (0 for none), the sequence read as SQLite reads
// it when it picks the next id (the first row named 'cards', its value as sqlite3_column_int64 gives
// it). Where SQLite would refuse one of the creates (a sequence or an id at the largest rowid), it
// throws what SQLite throws, so that the download fails as storing every record fails.
class CardSequence {
public:
    explicit CardSequence(SQLite::Database &db);
    // Throws as the statements fail.
    void advance(std::int64_t creates);

private:
    SQLite::Statement row_, highest_, set_, add_;
};

// The connection's PRAGMA data_version: it differs between two calls when another connection
// committed in between.
std::int64_t data_version_of(SQLite::Database &db);

} // namespace db
