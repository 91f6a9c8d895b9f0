// The indexes the commands search events by (A18): every statement the
// worker's own connection runs for a correction, a delete, a restore, a card's
// and a worker's delete and the row-by-row reading after each, and the
// cascades of its deletes, is planned without a scan of events; files
// written before the indexes existed still open, and get them.

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "connection_watch.h"
#include "db/loaders.h"
#include "db_fixture.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The table a plan's "SCAN x" names: x itself, or the table x stands for in `sql`.
std::string table_named(const std::string &sql, const std::string &name)
{
    const std::regex alias("\\b(\\w+)\\s+(?:as\\s+)?" + name + "\\b", std::regex::icase);
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), alias); it != std::sregex_iterator(); ++it) {
        const std::string table = lower((*it)[1].str());
        if (table == "events" || table == "cards" || table == "workers" || table == "devices")
            return table;
    }
    return lower(name);
}

// The tables a plan of `sql` scans whole.
std::set<std::string> scanned_tables(SQLite::Database &db, const std::string &sql)
{
    std::set<std::string> scanned;
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
    const std::regex scan("^SCAN (\\w+)");
    while (plan.executeStep()) {
        const std::string detail = plan.getColumn(3).getString();
        std::smatch m;
        if (std::regex_search(detail, m, scan))
            scanned.insert(table_named(sql, m[1].str()));
    }
    return scanned;
}

// What deleting rows of `parent` runs of itself: for each key that refers to
// it with ON DELETE CASCADE, the delete of the rows that refer to the deleted
// one, and what deleting those runs in turn.
void add_cascades(SQLite::Database &db, const std::string &parent, std::set<std::string> &statements)
{
    for (const char *child : { "workers", "cards", "devices", "events" }) {
        SQLite::Statement keys(
            db, fmt::format("SELECT \"table\", \"from\", on_delete FROM pragma_foreign_key_list('{}')", child));
        while (keys.executeStep()) {
            if (lower(keys.getColumn(0).getString()) != parent || keys.getColumn(2).getString() != "CASCADE")
                continue;
            const auto sql = fmt::format("DELETE FROM {} WHERE {} = ?1", child, keys.getColumn(1).getString());
            if (statements.insert(sql).second)
                add_cascades(db, child, statements);
        }
    }
}

class QueryPlans : public DbWorkerTest {
protected:
    // A small office: two workers of one name, their cards, a recorder's
    // readings, one entered by hand without a card.
    void seed()
    {
        raw().exec("INSERT INTO workers (id, first_name, last_name, position, department) VALUES "
                   "(1, 'Jan', 'Kowalski', 'Magazynier', 'Logistyka'), (2, 'Anna', 'Nowak', '', 'Biuro'), "
                   "(3, 'Jan', 'Kowalski', 'Kierowca', 'Transport')");
        raw().exec("INSERT INTO cards (id, token, worker_id) VALUES (1, '00000000AA', 1), (2, '00000000BB', 2), "
                   "(3, '00000000CC', 3), (4, '00000000DD', NULL)");
        raw().exec("INSERT INTO devices (id, mac, alias, model_number) VALUES (1, 'AA:BB', 'Hala', 720)");
        raw().exec("INSERT INTO events (id, card_id, worker_id, device_id, occurred_at, event_type, event_marker, "
                   "event_source) VALUES "
                   "(1, 1, NULL, 1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB'), "
                   "(2, 1, NULL, 1, '2024-03-05T16:02:00Z', 'RFID', 'Stop', 'USB'), "
                   "(3, 2, NULL, 1, '2024-03-05T08:10:00Z', 'RFID', 'Start', 'USB'), "
                   "(4, 2, NULL, 1, '2024-03-05T15:40:00Z', 'RFID', 'Stop', 'USB'), "
                   "(5, 3, NULL, 1, '2024-03-06T06:00:00Z', 'RFID', 'Start', 'USB'), "
                   "(6, NULL, 3, NULL, '2024-03-06T14:00:00Z', 'RFID', 'Stop', 'APP'), "
                   "(7, 4, NULL, 1, '2024-03-06T09:00:00Z', 'RFID', 'Start', 'USB')");
    }
};

// The statements are taken from the worker's connection as it runs them, so
// one added to any of these commands is checked without being named here.
TEST_F(QueryPlans, NoStatementOfACorrectionDeleteRestoreOrTheRowByRowReadingScansEvents)
{
    std::mutex mutex;
    std::set<std::string> ran;
    ConnectionWatch watch(db_path.string(), [&](sqlite3 *, sqlite3_stmt *statement) {
        std::lock_guard lock(mutex);
        if (const char *sql = sqlite3_sql(statement))
            ran.insert(sql);
    });
    start();
    ASSERT_TRUE(watch.watching());
    seed();
    run(db::Refresh {}); // another connection's rows: read whole once
    {
        std::lock_guard lock(mutex);
        ran.clear();
    }
    const auto edit = [](std::int64_t id, const char *at, const char *marker) {
        return db::EditEvent { id, "Jan Kowalski", "00000000AA", "RFID", at, marker };
    };
    const std::vector<db::DbCommand> commands = {
        edit(1, "2024-03-05T08:00:00Z", "Start"), // a recorder reading corrected
        edit(8, "2024-03-05T08:01:00Z", "Start"), // the correction corrected
        db::DeleteEvent { 9 }, // the correction deleted: the reading comes back
        db::DeleteEvent { 2 }, // a reading deleted
        db::DeleteEvent { 2 }, // and restored
        edit(2, "2024-03-05T16:00:00Z", "Stop"),
        db::DeleteEvent { 2 }, // a corrected reading restored: its correction goes
        db::EditWorker { "Anna Nowak", "", "Biuro", "Anna Nowak-Wiśniewska", "", "Biuro" },
        db::AssignCard { "00000000DD", std::string("Anna Nowak-Wiśniewska") },
        db::DeleteCard { "00000000BB" },
        db::DeleteWorker { "Jan Kowalski", "Kierowca", "Transport" },
    };
    for (const auto &command : commands)
        EXPECT_FALSE(told(run(command)));
    stop();

    std::set<std::string> statements;
    {
        std::lock_guard lock(mutex);
        statements = ran;
    }
    // The whole read of the events is the reload itself: a scan is what it is for.
    statements.erase(db::events_query);
    auto &db = raw();
    for (const auto &sql : std::set<std::string>(statements)) {
        const auto words = lower(sql);
        if (words.rfind("delete from ", 0) == 0)
            add_cascades(db, lower(words.substr(12, words.find(' ', 12) - 12)), statements);
    }
    int on_events = 0;
    for (const auto &sql : statements) {
        if (lower(sql).find("events") == std::string::npos)
            continue;
        ++on_events;
        EXPECT_EQ(scanned_tables(db, sql).count("events"), 0u) << sql;
    }
    // The commands did reach the statements the indexes are for.
    for (const char *part : { "based_on_event_id = ?1", "card_id IS NULL AND worker_id = ?1",
             "DELETE FROM events WHERE worker_id = ?1", "DELETE FROM cards WHERE worker_id = ?1" }) {
        EXPECT_TRUE(std::any_of(statements.begin(), statements.end(), [&](const std::string &sql) {
            return sql.find(part) != std::string::npos;
        })) << part;
    }
    EXPECT_GE(on_events, 8);
    // What the worker ended with is the file: the commands did what they say.
    const auto events = db.execAndGet("SELECT group_concat(id || ':' || event_source, ' ') FROM "
                                      "(SELECT id, event_source FROM events ORDER BY id)")
                            .getString();
    EXPECT_EQ(events, "1:USB 2:USB 7:USB");
}

// What a file written before the indexes holds: the tables and keys alone.
void write_old_file(const fs::path &path)
{
    SQLite::Database old(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const char *statement : db::schema_statements)
        old.exec(statement);
    old.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', 'Kowalski', '', '')");
    old.exec("INSERT INTO cards (token, worker_id) VALUES ('00000000AA', 1)");
    old.exec("INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) VALUES "
             "(1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB')");
    old.exec("INSERT INTO events (worker_id, occurred_at, event_type, event_marker, event_source, based_on_event_id) "
             "VALUES (1, '2024-03-05T08:00:00Z', 'RFID', 'Start', 'APP', 1)");
}

std::set<std::string> index_names(SQLite::Database &db)
{
    std::set<std::string> names;
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    while (q.executeStep())
        names.insert(q.getColumn(0).getString());
    return names;
}

const std::set<std::string> own_indexes = { "cards_worker_id", "events_based_on_event_id", "events_worker_id" };

// Opened, an old file gets the indexes and keeps its rows and tables; read
// only, it is shown as before, without them; restored from, it is taken and
// the open file then has them.
TEST_F(QueryPlans, FilesWrittenBeforeTheIndexesOpenAndRestoreAsBefore)
{
    write_old_file(db_path);
    const auto tables_before
        = raw().execAndGet("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'table'").getString();
    const auto rows_before = dump();
    raw_.reset();

    worker_path = fmt::format("file:{}?mode=ro", db_path.string());
    start();
    const auto read_only = state();
    EXPECT_EQ(read_only.events.size(), 2u);
    EXPECT_TRUE(index_names(raw()).empty());
    stop();

    worker_path.clear();
    sink = std::make_shared<RecordingSink>();
    start();
    EXPECT_EQ(state(), read_only);
    EXPECT_EQ(index_names(raw()), own_indexes);
    EXPECT_EQ(raw().execAndGet("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'table'").getString(),
        tables_before);
    auto rows_now = dump();
    EXPECT_NE(rows_now, rows_before); // the schema's rows name the indexes
    const auto rows_only = [](const std::string &d) { return d.substr(d.find("SELECT * FROM workers")); };
    EXPECT_EQ(rows_only(rows_now), rows_only(rows_before));

    const fs::path copy = dir.path() / "old-copy.db";
    write_old_file(copy);
    SQLite::Database(copy.string(), SQLite::OPEN_READWRITE)
        .exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Ewa', 'Zając', '', '')");
    EXPECT_FALSE(told(run(db::RestoreDatabase { copy.string() })));
    EXPECT_EQ(state().workers.size(), 2u);
    EXPECT_EQ(index_names(raw()), own_indexes);
}

} // namespace
