#pragma once
// The register the database and page benchmarks fill tlg.db with: a new
// file with the schema and a transaction begun, workers
// "Imię<i> Nazwisko<i>" of one position and department, and cards numbered
// from 000A000000, card i belonging to worker i modulo the workers.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>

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

} // namespace bench
