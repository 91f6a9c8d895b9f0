#pragma once
// What a download must leave: every record sent to SQLite with insert-or-ignore,
// as the download was stored before records the register holds were skipped;
// and the whole file as text, to compare two files by.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/device_event_row.h"
#include "db/schema.h"

namespace test {

// Records [first, last) through the card create, the card lookup and the event insert, in the
// transaction the caller opened.
inline void insert_every_record(SQLite::Database &db, const std::vector<tlg::DeviceEventRow> &rows, std::size_t first,
    std::size_t last, const std::string &mac)
{
    std::optional<std::int64_t> device;
    SQLite::Statement d(db, "SELECT id from devices where mac = (?1)");
    d.bind(1, mac);
    if (d.executeStep())
        device = d.getColumn(0).getInt64();
    SQLite::Statement create(db, "INSERT OR IGNORE INTO cards (token) VALUES (?1) ON CONFLICT(token) DO NOTHING");
    SQLite::Statement lookup(db, "SELECT id FROM cards WHERE token = ?1 LIMIT 1");
    SQLite::Statement insert(db,
        "INSERT OR IGNORE INTO events (card_id, occurred_at, event_type, event_marker, event_source, device_id) "
        "SELECT ?1, ?2, ?3, ?4, 'USB', ?5 WHERE NOT EXISTS (SELECT 1 FROM events WHERE card_id = ?1 AND "
        "occurred_at = ?2 AND event_type = ?3 AND event_marker = ?4 AND event_source IN ('USB', 'DELETED'))");
    for (std::size_t i = first; i < last; ++i) {
        const auto &r = rows[i];
        create.reset();
        create.bind(1, r.token);
        create.exec();
        lookup.reset();
        lookup.bind(1, r.token);
        std::optional<std::int64_t> card;
        if (lookup.executeStep())
            card = lookup.getColumn(0).getInt64();
        insert.reset();
        if (card)
            insert.bind(1, *card);
        else
            insert.bind(1);
        insert.bind(2, r.occurred_at);
        insert.bind(3, r.kind);
        insert.bind(4, r.action);
        if (device)
            insert.bind(5, *device);
        else
            insert.bind(5);
        insert.exec();
    }
}

// Every record sent to SQLite in one transaction.
inline void store_every_record(
    SQLite::Database &db, const std::vector<tlg::DeviceEventRow> &rows, const std::string &mac)
{
    db.exec("BEGIN");
    insert_every_record(db, rows, 0, rows.size(), mac);
    db.exec("COMMIT");
}

// Every table of the file, each value with its kind and each row with its rowid.
inline std::string dump_of(sqlite3 *db)
{
    std::string out;
    for (const char *table : { "sqlite_master", "workers", "cards", "devices", "events", "sqlite_sequence" }) {
        sqlite3_stmt *q = nullptr;
        const auto sql = fmt::format("SELECT rowid, * FROM {} ORDER BY rowid", table);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
            out += fmt::format("{}: {}\n", table, sqlite3_errmsg(db));
            continue;
        }
        out += fmt::format("{}\n", table);
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(q); ++i) {
                const int type = sqlite3_column_type(q, i);
                if (type == SQLITE_NULL) {
                    out += "NULL";
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(q, i));
                    out += std::to_string(type);
                    out += ":'";
                    out.append(text, static_cast<std::size_t>(sqlite3_column_bytes(q, i)));
                    out += '\'';
                }
                out += i + 1 < sqlite3_column_count(q) ? '|' : '\n';
            }
        if (rc != SQLITE_DONE)
            out += fmt::format("{}: {}\n", table, sqlite3_errmsg(db));
        sqlite3_finalize(q);
    }
    return out;
}

inline std::string file_dump(const std::filesystem::path &file)
{
    auto db = db::open_read_only(file.string()).value();
    return dump_of(db->getHandle());
}

} // namespace test
