// What each command that changes the register posts of its own, before the
// loop head's snapshot: the lists as the loop head loaded them, changed as the
// command's steps say (appended, the first match edited, the names reloaded or
// kept, the three record lists reloaded), while the loop head's snapshot after
// it is the file's. On a register with two equal workers and a card added for
// a name nobody has, and with another program adding a worker between the loop
// head and the command, so that what is kept and what is read again differ.

#include <fstream>
#include <functional>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/loaders.h"
#include "db_fixture.h"

namespace {

using namespace test;

// The file as a fresh reload gives it.
db::Snapshot read_file(const std::filesystem::path &path)
{
    auto db = db::open_read_only(path.string()).value();
    auto records = db::load_records(*db).value();
    return { db::load_worker_names(*db).value(), std::move(records.workers), std::move(records.cards),
        std::move(records.events) };
}

std::int64_t last_id(SQLite::Database &db, const char *table)
{
    return db.execAndGet(fmt::format("SELECT MAX(id) FROM {}", table)).getInt64();
}

// The worker's lists before the command (as its loop head loaded them) and the file after it.
struct Seen {
    const db::Snapshot &before;
    const db::Snapshot &file;
    SQLite::Database &raw;
};

db::Snapshot names_kept(const Seen &s)
{
    return { s.before.names, s.file.workers, s.file.cards, s.file.events };
}

class OwnSnapshot : public DbWorkerTest {
protected:
    // Two equal workers Jan Kowalski with a card each, Anna Nowak, a card added for
    // "Nikt Taki", a download read with all three cards and an event entered by hand.
    void arrange()
    {
        run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
        run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
        run(db::AddWorker { "Anna", "Nowak", "Kierowca", "Transport" });
        run(db::AddCard { "A1", std::string("Jan Kowalski") });
        run(db::AddCard { "N1", std::string("Nikt Taki") });
        raw().exec("INSERT INTO cards (token, worker_id) VALUES ('A2', 2)");
        run(db::AddDevice { "AA:BB:CC:DD:EE:FF", 720 });
        run(db::SaveDeviceEvents { 720,
            { { "2024-03-05T07:58:00Z", "Start", "RFID", "A1" }, { "2024-03-05T08:01:00Z", "Start", "RFID", "A2" },
                { "2024-03-05T08:05:00Z", "Start", "RFID", "N1" } },
            "AA:BB:CC:DD:EE:FF" });
        run(db::AddEvent { "Stop", "Jan Kowalski", "A2", "RFID", "2024-03-05T16:00:00Z" });
        run(db::Refresh {});
    }

public:
    std::int64_t event_of(const char *token)
    {
        return raw()
            .execAndGet(fmt::format("SELECT e.id FROM events e JOIN cards c ON c.id = e.card_id WHERE c.token = '{}' "
                                    "AND e.event_source = 'USB'",
                token))
            .getInt64();
    }
    std::string legacy_file()
    {
        const auto path = (dir.path() / "old.txt").string();
        std::ofstream(path) << "Imie,Nazwisko,Karta\nJan,Kowalski,B7\nEwa,Nowa,N1\n";
        return path;
    }
};

TEST_F(OwnSnapshot, EachCommandPostsItsPartsListsAndTheLoopHeadTheFiles)
{
    struct Case {
        const char *what;
        std::function<db::DbCommand(OwnSnapshot &)> command;
        std::function<db::Snapshot(const Seen &)> own;
    } cases[] = {
        { "AddWorker: the new namesake appended, with its name; nothing reloaded",
            [](auto &) {
                return db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" };
            },
            [](const Seen &s) {
                auto own = s.before;
                own.names.push_back("Jan Kowalski");
                own.workers.push_back({ last_id(s.raw, "workers"), "Jan", "Kowalski", "Magazynier", "Logistyka", {} });
                return own;
            } },
        { "EditWorker: only the first namesake edited, names reloaded, cards and events with the old name",
            [](auto &) {
                return db::EditWorker { "Jan Kowalski", "Magazynier", "Logistyka", "Jan Nowak", "Kierowca",
                    "Logistyka" };
            },
            [](const Seen &s) {
                auto own = s.before;
                own.workers[0] = { 1, "Jan", "Nowak", "Kierowca", "Logistyka", { "A1" } };
                own.names = s.file.names;
                return own;
            } },
        { "DeleteWorker: both namesakes' rows reloaded away, their names still listed",
            [](auto &) {
                return db::DeleteWorker { "Jan Kowalski", "Magazynier", "Logistyka" };
            },
            names_kept },
        { "AddCard: the card appended for the first namesake, names reloaded, tokens as loaded",
            [](auto &) {
                return db::AddCard { "B1", std::string("Jan Kowalski") };
            },
            [](const Seen &s) {
                auto own = s.before;
                own.cards.push_back({ last_id(s.raw, "cards"), "B1", 1, std::string("Jan Kowalski") });
                own.names = s.file.names;
                return own;
            } },
        { "AddCard: a name nobody has, listed as sent",
            [](auto &) {
                return db::AddCard { "B2", std::string("Nikt Taki") };
            },
            [](const Seen &s) {
                auto own = s.before;
                own.cards.push_back({ last_id(s.raw, "cards"), "B2", std::nullopt, std::string("Nikt Taki") });
                own.names = s.file.names;
                return own;
            } },
        { "AssignCard: names and lists reloaded",
            [](auto &) {
                return db::AssignCard { "N1", std::string("Jan Kowalski") };
            },
            [](const Seen &s) { return s.file; } },
        { "DeleteCard: names and lists reloaded", [](auto &) { return db::DeleteCard { "A2" }; },
            [](const Seen &s) { return s.file; } },
        { "AddEvent: lists reloaded, names kept",
            [](auto &) {
                return db::AddEvent { "Stop", "Jan Kowalski", "A1", "RFID", "2024-03-05T16:10:00Z" };
            },
            names_kept },
        { "EditEvent: lists reloaded, names kept",
            [](auto &t) {
                return db::EditEvent { t.event_of("A2"), "Jan Kowalski", "A2", "RFID", "2024-03-05T08:00:00Z",
                    "Start" };
            },
            names_kept },
        { "DeleteEvent: lists reloaded, names kept", [](auto &t) { return db::DeleteEvent { t.event_of("N1") }; },
            names_kept },
        { "SaveDeviceEvents: lists reloaded, names kept",
            [](auto &) {
                return db::SaveDeviceEvents { 720, { { "2024-03-06T07:58:00Z", "Start", "RFID", "C1" } },
                    "AA:BB:CC:DD:EE:FF" };
            },
            names_kept },
        { "ImportWorkers of a worker data file: lists reloaded, names as before the import",
            [](auto &t) { return db::ImportWorkers { t.legacy_file() }; }, names_kept },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        db_path = dir.path() / fmt::format("tlg{}.db", n++);
        sink = std::make_shared<RecordingSink>();
        start();
        arrange();
        const auto before = state();
        ASSERT_EQ(before, read_file(db_path));
        // Another program's worker: the loop head has not read it.
        raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Ewa', 'Obca', '', '')");
        const auto own = snapshots(run(c.command(*this)));
        const auto file = read_file(db_path);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0], c.own(Seen { before, file, raw() }));
        EXPECT_EQ(state(), file) << "the loop head's snapshot";
    }
}

// Commands that end before their snapshot, or that change nothing, post none of
// their own; the loop head's snapshot after them is still the file's.
TEST_F(OwnSnapshot, CommandsThatStopOrChangeNothingPostNoSnapshotOfTheirOwn)
{
    start();
    arrange();
    struct Case {
        const char *what;
        std::function<db::DbCommand(OwnSnapshot &)> command;
    } cases[] = {
        { "EditWorker of a worker the loop head did not load",
            [](auto &) {
                return db::EditWorker { "Ewa Obca", "", "", "Ewa Nowa", "", "" };
            } },
        { "AddCard of a stored token",
            [](auto &) {
                return db::AddCard { "A1", std::string("Anna Nowak") };
            } },
        { "AddEvent equal to one stored",
            [](auto &) {
                return db::AddEvent { "Stop", "Jan Kowalski", "A2", "RFID", "2024-03-05T16:00:00Z" };
            } },
        { "EditEvent saved unchanged",
            [](auto &t) {
                return db::EditEvent { t.event_of("A1"), "Jan Kowalski", "A1", "RFID", "2024-03-05T07:58:00Z",
                    "Start" };
            } },
        { "EditEvent of an id no row has",
            [](auto &) {
                return db::EditEvent { -1, "Anna Nowak", "", "RFID", "2024-03-07T08:00:00Z", "Start" };
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Ewa', 'Obca', '', '')");
        const auto own = snapshots(run(c.command(*this)));
        EXPECT_TRUE(own.empty());
        EXPECT_EQ(state(), read_file(db_path)) << "the loop head's snapshot";
    }
}

} // namespace
