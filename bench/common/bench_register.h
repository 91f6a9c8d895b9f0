#pragma once
// The register the database and page benchmarks fill tlg.db with: a new
// file with the schema and a transaction begun, workers
// "Imię<i> Nazwisko<i>" of one position and department, and cards numbered
// from 000A000000, card i belonging to worker i modulo the workers; and for
// the events benchmarks, two recorders and an office's years of readings.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>

#include "common/time_text.h"
#include "db/schema.h"

namespace bench {

inline std::unique_ptr<SQLite::Database> new_database(const std::filesystem::path &path)
{
    auto db = db::open_connection(path.string()).value();
    (void)db::create_schema(*db);
    db->exec("BEGIN");
    return db;
}

inline std::string token_of(int card)
{
    return fmt::format("{:010X}", 0xA000000 + card);
}

inline void add_workers(SQLite::Database &db, int count)
{
    SQLite::Statement w(db, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1,?2,?3,?4)");
    for (int i = 0; i < count; ++i) {
        w.reset();
        w.bind(1, fmt::format("Imię{}", i));
        w.bind(2, fmt::format("Nazwisko{}", i));
        w.bind(3, "Magazynier");
        w.bind(4, "Logistyka");
        w.exec();
    }
}

inline void add_cards(SQLite::Database &db, int count, int workers)
{
    SQLite::Statement c(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    for (int i = 0; i < count; ++i) {
        c.reset();
        c.bind(1, token_of(i));
        c.bind(2, i % workers + 1);
        c.exec();
    }
}

// Recorder 1 an MX72A ("Hala"), recorder 2 an MX71A ("Biuro").
inline void add_recorders(SQLite::Database &db)
{
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Hala', 720)");
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:02', 'Biuro', 710)");
}

// The day of an office's first reading, unless a register says otherwise.
inline constexpr std::chrono::sys_days office_start { std::chrono::year(2024) / 1 / 1 };

// Reading i's moment: from `first` on, one every 631 s (about 137 a day,
// so 100,000 readings cover two years).
inline std::string reading_moment(int i, std::chrono::sys_days first = office_start)
{
    return tlg::utc_timestamp(first + std::chrono::seconds(static_cast<long long>(i) * 631));
}

// `count` readings of every kind on the cards, as an office would have them
// after years: both recorders, system records, some deleted, some entered by
// hand (no recorder).
inline void add_office_events(SQLite::Database &db, int count, int cards, std::chrono::sys_days first = office_start)
{
    SQLite::Statement e(db,
        "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source, device_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    static const char *markers[] = { "Start", "Break", "Start", "Stop", "Remote" };
    for (int i = 0; i < count; ++i) {
        const bool system = i % 53 == 0;
        const bool by_hand = !system && i % 31 == 0;
        e.reset();
        e.bind(1, i % cards + 1);
        e.bind(2, reading_moment(i, first));
        e.bind(3, system ? (i % 2 ? "Date" : "PowerON") : "RFID");
        e.bind(4, system ? "NA" : markers[i % 5]);
        e.bind(5, by_hand ? "APP" : i % 41 == 0 ? "DELETED" : "USB");
        if (by_hand)
            e.bind(6);
        else
            e.bind(6, i % 3 == 0 ? 2 : 1);
        e.exec();
    }
}

} // namespace bench
