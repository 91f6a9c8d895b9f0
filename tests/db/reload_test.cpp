// Reloads over the lists already held: the worker reads each reload into the
// records of the last one, so no field of an earlier row may outlive it.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/loaders.h"
#include "db_fixture.h"

namespace {

using namespace test;

// Two workers, a recorder, a card of each worker and one of nobody's, and
// events newest first: a card's event naming another worker (every field
// set), a hand-entered one, one of the unassigned card without recorder or
// source, and one of each worker's card.
constexpr const char *register_sql
    = "INSERT INTO workers (first_name, last_name, position, department) VALUES "
      "('Jan', 'Kowalski', 'Magazynier', 'Logistyka'), ('Anna', 'Nowak', '', '');"
      "INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:FF', 'Hala', 720);"
      "INSERT INTO cards (token, worker_id) VALUES ('000A000001', 1), ('000A000002', 2), ('000A000003', NULL);"
      "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, event_marker, event_source) VALUES "
      "(1, NULL, 1, '2024-03-01T08:00:00Z', 'RFID', 'Start', 'USB'),"
      "(2, NULL, 1, '2024-03-02T08:00:00Z', 'RFID', 'Stop', 'USB'),"
      "(3, NULL, NULL, '2024-03-03T08:00:00Z', 'RFID', 'Start', NULL),"
      "(NULL, 2, NULL, '2024-03-04T08:00:00Z', 'RFID', 'Break', 'Ręcznie'),"
      "(1, 2, 1, '2024-03-05T08:00:00Z', 'RFID', 'Break', 'USB');";

TEST_F(DbWorkerTest, EachReloadShowsWhatTheFileHoldsWhateverTheLastOneHeld)
{
    start();
    raw().exec(register_sql);
    struct Change {
        const char *what;
        std::string sql;
    };
    std::string many_added;
    for (int i = 0; i < 10; ++i)
        many_added += fmt::format("INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
                                  "event_marker, event_source) VALUES ({}, {}, NULL, '2024-04-{:02}T16:00:00Z', "
                                  "'RFID', 'Stop', 'USB');",
            i % 2 ? "2" : "NULL", i % 2 ? "NULL" : "1", i + 1);
    const Change changes[] = {
        { "the register as it was written", "" },
        { "a worker's name made longer", "UPDATE workers SET first_name = 'Bartłomiej-Maksymilian' WHERE id = 1" },
        { "a worker's name made shorter", "UPDATE workers SET first_name = 'Jo', last_name = 'Li' WHERE id = 1" },
        { "a card taken from its worker", "UPDATE cards SET worker_id = NULL WHERE id = 1" },
        { "sources and recorders cleared", "UPDATE events SET event_source = NULL, device_id = NULL" },
        // The rows left move up into the records of the newer ones.
        { "the two newest events deleted", "DELETE FROM events WHERE id >= 4" },
        // More rows than the records held; the hand-entered ones newest.
        { "events added", many_added },
        { "a worker deleted with its card and events", "DELETE FROM workers WHERE id = 2" },
        { "every event deleted", "DELETE FROM events" },
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.what);
        if (!change.sql.empty())
            raw().exec(change.sql);
        run(db::Refresh {});
        const auto fresh = db::load_records(raw());
        ASSERT_TRUE(fresh.has_value()) << fresh.error();
        const db::Snapshot shown = state();
        EXPECT_EQ(shown.events, fresh->events);
        EXPECT_EQ(shown.workers, fresh->workers);
        EXPECT_EQ(shown.cards, fresh->cards);
    }
    EXPECT_TRUE(state().events.empty());
}

TEST(Loaders, AReloadThatFailsLeavesNoRecordsOfTheLastOne)
{
    TempDir dir;
    auto c = db::open_connection((dir.path() / "x.db").string());
    ASSERT_TRUE(c && db::create_schema(**c));
    auto &db = **c;
    db.exec(register_sql);
    db::Records records;
    ASSERT_TRUE(db::load_records_into(db, records).has_value());
    ASSERT_EQ(records.events.size(), 5u);
    // A record needs every event's marker.
    db.exec("UPDATE events SET event_marker = NULL WHERE id = 2");
    const auto failed = db::load_records_into(db, records);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find("event_marker"), std::string::npos) << failed.error();
    EXPECT_TRUE(records.workers.empty());
    EXPECT_TRUE(records.cards.empty());
    EXPECT_TRUE(records.events.empty());
}

} // namespace
