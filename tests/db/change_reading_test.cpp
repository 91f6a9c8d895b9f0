// What the database worker reads of tlg.db after a command: nothing when
// nothing changed, the rows a command changed (and what they touch) when it
// changed them itself, everything when another program changed the file or
// the change cannot be followed row by row. Read from the statements its
// connection runs, and checked against a fresh read of the file.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/loaders.h"
#include "db_fixture.h"
#include "lock_injector.h"

namespace {

using namespace test;

// Two workers with a card each, a recorder, and a day of each worker's readings.
void arrange_register(SQLite::Database &db)
{
    // The ids 1 and 2 used here and below hold only in a fresh database, where the first rows get
    // them.
    db.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES "
            "('Jan', 'Kowalski', '', ''), ('Anna', 'Nowak', '', '');"
            "INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:FF', 'Hala', 720);"
            "INSERT INTO cards (token, worker_id) VALUES ('000A000001', 1), ('000A000002', 2);");
    SQLite::Statement e(db,
        "INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
        "VALUES (?1, 1, ?2, 'RFID', ?3, 'USB')");
    for (int i = 0; i < 40; ++i) {
        // A statement that has run must be reset before it takes new values.
        e.reset();
        e.bind(1, i % 2 + 1);
        // Four readings a day over ten days, at 06, 09, 12 and 15 o'clock. Even i is card 1 and
        // odd i card 2, so each card has a Start and, six hours later, a Stop: i = 5 is card 2 on
        // 2024-03-02 at 09:00, a Start.
        e.bind(2, fmt::format("2024-03-{:02}T{:02}:00:00Z", i / 4 + 1, 6 + i % 4 * 3));
        e.bind(3, i % 4 < 2 ? "Start" : "Stop");
        e.exec();
    }
}

// How much the worker read after a command, from least to most.
enum class Read { nothing, rows, everything };

const char *name_of(Read r)
{
    return r == Read::nothing ? "nothing" : r == Read::rows ? "the rows changed" : "everything";
}

// Whether the statements read the whole events list, or any event at all.
Read what_was_read(const std::vector<TracedStatement> &statements)
{
    Read read = Read::nothing;
    for (const auto &s : statements) {
        // One read of the whole list outweighs any reads of rows, so it settles the answer at
        // once. The text must equal the query exactly; a query on events with a condition of its
        // own falls to the search below.
        if (s.sql == db::events_query)
            return Read::everything;
        // A match here does not end the loop, since a whole read may still follow. Statements that
        // name none of these tables leave the answer as it was.
        if (s.sql.find("FROM events") != std::string::npos || s.sql.find("FROM workers") != std::string::npos
            || s.sql.find("FROM cards") != std::string::npos)
            read = Read::rows;
    }
    return read;
}

class ChangeReading : public DbWorkerTest {
public:
    std::int64_t event_id(const char *where)
    {
        // No order is given, so any reading that fits may come back; the condition must match at
        // least one, as execAndGet throws when there is no row.
        return raw().execAndGet(fmt::format("SELECT id FROM events WHERE {} LIMIT 1", where)).getInt64();
    }
    // The last snapshot is what a fresh read of the file gives.
    void expect_lists_as_the_file()
    {
        // A connection of its own, so the comparison rests on the file and not on what the worker
        // remembers.
        auto db = db::open_read_only(db_path.string()).value();
        const auto records = db::load_records(*db).value();
        const auto now = state();
        EXPECT_EQ(now.names, db::load_worker_names(*db).value());
        EXPECT_EQ(now.workers, records.workers);
        EXPECT_EQ(now.cards, records.cards);
        // Compared with == inside EXPECT_TRUE so that a failure prints the two counts and not
        // thousands of readings.
        EXPECT_TRUE(now.events == records.events)
            << now.events.size() << " events shown, the file has " << records.events.size();
    }
};

TEST_F(ChangeReading, EachCommandReadsWhatItChanged)
{
    struct Case {
        const char *what;
        // A function and not a ready command, because the ids it looks up exist only once the
        // round's register has been filled.
        std::function<db::DbCommand(ChangeReading &)> command;
        Read read;
    } cases[] = {
        { "the cards of a worker",
            [](ChangeReading &) { return db::DbCommand { db::LoadWorkerTokens { "Jan Kowalski" } }; }, Read::nothing },
        { "a refresh", [](ChangeReading &) { return db::DbCommand { db::Refresh {} }; }, Read::nothing },
        { "a deleted reading",
            [](ChangeReading &t) { return db::DbCommand { db::DeleteEvent { t.event_id("card_id = 1") } }; },
            Read::rows },
        { "a corrected reading",
            [](ChangeReading &t) {
                return db::DbCommand { db::EditEvent {
                    t.event_id("card_id = 2"), "Anna Nowak", "000A000002", "RFID", "2024-03-02T10:00:00Z", "Start" } };
            },
            Read::rows },
        { "an added reading",
            [](ChangeReading &) {
                return db::DbCommand { db::AddEvent {
                    "Stop", "Anna Nowak", "000A000002", "RFID", "2024-03-20T16:00:00Z" } };
            },
            Read::rows },
        { "a renamed worker",
            [](ChangeReading &) {
                return db::DbCommand { db::EditWorker { "Jan Kowalski", "", "", "Jan Nowy", "", "" } };
            },
            Read::rows },
        { "a card moved to another worker",
            [](ChangeReading &) {
                return db::DbCommand { db::AssignCard { "000A000001", "Anna Nowak" } };
            },
            Read::rows },
        { "a deleted card", [](ChangeReading &) { return db::DbCommand { db::DeleteCard { "000A000002" } }; },
            Read::rows },
        { "a deleted worker",
            [](ChangeReading &) {
                return db::DbCommand { db::DeleteWorker { "Anna Nowak", "", "" } };
            },
            Read::rows },
        { "a deleted recorder",
            [](ChangeReading &) { return db::DbCommand { db::DeleteDevice { "AA:BB:CC:DD:EE:FF" } }; }, Read::rows },
        { "a download",
            [](ChangeReading &) {
                // The second reading's card is neither of the two arranged, so this download
                // brings in a card the register does not know, and still only rows are to be read.
                return db::DbCommand { db::SaveDeviceEvents { 720,
                    { { "2024-03-21T07:00:00Z", "Start", "RFID", "000A000001" },
                        { "2024-03-21T07:05:00Z", "Start", "RFID", "000A0000FF" } },
                    "AA:BB:CC:DD:EE:FF" } };
            },
            Read::rows },
        { "a download of more readings than are worth following one by one",
            [](ChangeReading &) {
                db::SaveDeviceEvents save { 720, {}, "AA:BB:CC:DD:EE:FF" };
                // One reading a second, so no two share a time: i = 4999 gives 01:23:19.
                for (int i = 0; i < 5000; ++i)
                    save.events.push_back({ fmt::format("2025-01-01T{:02}:{:02}:{:02}Z", i / 3600, i / 60 % 60, i % 60),
                        "Start", "RFID", "000A000001" });
                return db::DbCommand { std::move(save) };
            },
            Read::everything },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new file, sink and worker. The worker stops before its file is removed,
        // and raw_ is dropped so that raw() does not go on with the removed file. This also runs
        // before the first start() and again after the stop() that ends a round, so stop() has to
        // accept that no worker is running.
        stop();
        std::filesystem::remove(db_path);
        raw_.reset();
        sink = std::make_shared<RecordingSink>();
        LockInjector watch(db_path.string());
        start();
        arrange_register(raw());
        run(db::Refresh {}); // another program's rows: read whole once
        // Built before the watch is armed, so looking up an event id is not part of what is
        // measured.
        const auto command = c.command(*this);
        watch.arm();
        run(command);
        const auto read = what_was_read(watch.statements());
        EXPECT_EQ(read, c.read) << "read " << name_of(read) << ", expected " << name_of(c.read);
        // The count of statements alone would pass a worker that read too little; this shows that
        // the rows it read were enough to bring its lists up to date.
        expect_lists_as_the_file();
        stop();
    }
}

TEST_F(ChangeReading, AnotherProgramsChangeIsReadWhole)
{
    LockInjector watch(db_path.string());
    start();
    arrange_register(raw());
    run(db::Refresh {});
    // The changes add up, as the file is not made anew between them: 40 readings become 39, stay
    // 39 through the renaming, and are 40 again after the last.
    const struct {
        const char *what;
        const char *sql;
    } changes[] = {
        { "a reading deleted", "DELETE FROM events WHERE id = 3" },
        { "a worker renamed", "UPDATE workers SET last_name = 'Zieliński' WHERE id = 1" },
        { "a reading added",
            "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) "
            "VALUES (2, '2024-04-01T08:00:00Z', 'RFID', 'Start', 'USB')" },
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        // Run on the test's own connection, which is what makes it another program's change to the
        // worker.
        raw().exec(c.sql);
        watch.arm();
        // Even a command that changes nothing shows the change.
        run(db::LoadWorkerTokens { "Anna Nowak" });
        // The same kind of command reads nothing when the file is unchanged, as the first case
        // above shows, so the whole read comes from the change made outside.
        EXPECT_EQ(what_was_read(watch.statements()), Read::everything);
        expect_lists_as_the_file();
    }
}

TEST_F(ChangeReading, ARestoredFileIsReadWhole)
{
    // The copy: the register with one reading fewer.
    const auto copy = dir.path() / "copy.db";
    {
        // No worker has opened this file, so the schema is made by hand. The inner block closes
        // the connection before the copy is restored from.
        auto db = db::open_connection(copy.string()).value();
        ASSERT_TRUE(db::create_schema(*db).has_value());
        arrange_register(*db);
        db->exec("DELETE FROM events WHERE id = 5");
    }
    LockInjector watch(db_path.string());
    start();
    arrange_register(raw());
    run(db::Refresh {});
    watch.arm();
    run(db::RestoreDatabase { copy.string() });
    EXPECT_EQ(what_was_read(watch.statements()), Read::everything);
    expect_lists_as_the_file();
    // The comparison with the file would also hold if nothing had been restored, with 40 readings
    // on both sides; 39 shows that the copy's content is in place.
    EXPECT_EQ(state().events.size(), 39u);
}

} // namespace
