// A download stores only what the register does not hold yet, and leaves the
// file exactly as storing every record with insert-or-ignore leaves it: every
// row, every id, and the sequences that later ids follow.

#include <algorithm>
#include <limits>
#include <random>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/download_store.h"
#include "db_fixture.h"
#include "download_reference.h"

namespace {

using namespace test;
namespace fs = std::filesystem;
using Rows = std::vector<tlg::DeviceEventRow>;

std::string token(int card)
{
    return fmt::format("{:010X}", 0xC0000 + card);
}

std::string moment(int i)
{
    return tlg::utc_timestamp(
        std::chrono::sys_days { std::chrono::year { 2025 } / 3 / 1 } + std::chrono::minutes(7 * i));
}

const char *const actions[] = { "Start", "Stop", "Break", "Remote" };

class DownloadStore : public DbWorkerTest {
protected:
    // A register as downloads and the user leave it: readings stored, some deleted or
    // corrected, some twins of a deleted reading (M43), hand-entered ones, and the highest card
    // gone, so the cards' sequence is ahead of its ids.
    Rows fill(std::mt19937 &rng)
    {
        EXPECT_TRUE(db::create_schema(raw()));
        auto &db = raw();
        db.exec("BEGIN");
        db.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', 'Nowak', '', '')");
        db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA', 'Hala', 720)");
        for (int c = 0; c < 12; ++c)
            db.exec(
                fmt::format("INSERT INTO cards (token, worker_id) VALUES ('{}', {})", token(c), c % 3 ? "1" : "NULL"));
        db.exec(fmt::format("DELETE FROM cards WHERE token = '{}'", token(11)));
        SQLite::Statement e(db,
            "INSERT OR IGNORE INTO events (card_id, worker_id, device_id, occurred_at, event_type, event_marker, "
            "event_source, based_on_event_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        Rows held_or_near; // records of what the register holds, and of what it nearly holds
        for (int i = 0; i < 3000; ++i) {
            const int card = static_cast<int>(rng() % 11);
            const std::string at = moment(static_cast<int>(rng() % 4000));
            const char *kind = rng() % 25 == 0 ? "PowerON" : "RFID";
            const char *action = actions[rng() % 4];
            const unsigned pick = rng() % 20;
            const char *source = pick < 13 ? "USB" : pick < 16 ? "DELETED" : pick < 19 ? "APP" : "";
            e.reset();
            e.bind(1, card + 1);
            if (pick >= 16)
                e.bind(2, 1);
            else
                e.bind(2);
            if (pick < 16)
                e.bind(3, 1);
            else
                e.bind(3);
            e.bind(4, at);
            e.bind(5, kind);
            e.bind(6, action);
            e.bind(7, source);
            if (pick >= 16 && pick < 19 && rng() % 2)
                e.bind(8, static_cast<std::int64_t>(rng() % (i + 1) + 1));
            else
                e.bind(8);
            e.exec();
            // A twin beside a deleted reading, as older versions stored them.
            if (pick >= 13 && pick < 16 && rng() % 3 == 0) {
                e.reset();
                e.bind(1, card + 1);
                e.bind(2);
                e.bind(3, 1);
                e.bind(4, at);
                e.bind(5, kind);
                e.bind(6, action);
                e.bind(7, "USB");
                e.bind(8);
                e.exec();
            }
            held_or_near.push_back({ at, action, kind, token(card) });
        }
        db.exec("COMMIT");
        return held_or_near;
    }
};

// Each seed downloads a mix in shuffled order: records the register holds (as "USB" or
// "DELETED"), records it holds only by hand or without an origin, new ones of known and of
// new cards (one of the card that is gone), the same record twice, and records that differ
// from a held one only in kind, action or the moment's seconds.
TEST_F(DownloadStore, TheFileIsThatOfStoringEveryRecord)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        std::mt19937 rng(seed);
        fs::remove(db_path);
        const Rows known = fill(rng);
        raw_.reset();
        Rows download;
        for (int i = 0; i < 5200; ++i) {
            const auto &k = known[rng() % known.size()];
            switch (rng() % 8) {
            case 0:
                download.push_back(
                    { moment(4000 + i), actions[rng() % 4], "RFID", token(static_cast<int>(rng() % 15)) });
                break;
            case 1:
                download.push_back({ k.occurred_at, k.action, k.kind == "RFID" ? "Date" : "RFID", k.token });
                break;
            case 2:
                download.push_back({ k.occurred_at.substr(0, 17) + "59Z", k.action, k.kind, k.token });
                break;
            default:
                download.push_back(k);
            }
            if (rng() % 40 == 0)
                download.push_back(download.back());
        }
        std::shuffle(download.begin(), download.end(), rng);

        const fs::path reference = dir.path() / "every-record.db";
        fs::copy_file(db_path, reference, fs::copy_options::overwrite_existing);
        {
            auto db = db::open_connection(reference.string()).value();
            store_every_record(*db, download, "AA");
        }

        start();
        const auto notes = run(db::SaveDeviceEvents { 720, download, "AA" });
        EXPECT_FALSE(told(notes));
        EXPECT_EQ(std::count_if(
                      notes.begin(), notes.end(), [](const Note &n) { return std::holds_alternative<StoredNote>(n); }),
            1);
        stop();
        EXPECT_EQ(file_dump(db_path), file_dump(reference));

        // The next card made after the download gets the id the store of every record gives it.
        for (const auto &file : { db_path, reference }) {
            auto db = db::open_connection(file.string()).value();
            db->exec("INSERT INTO cards (token) VALUES ('FFFFFFFFFF')");
        }
        EXPECT_EQ(file_dump(db_path), file_dump(reference));
        sink = std::make_shared<RecordingSink>();
    }
}

// The file after `setup` and then `creates` card creates of a token that has a card, in one
// transaction that a failure rolls back: made by SQLite itself, or by the download's stand-in
// for them; then with a new card, whose id SQLite picks from the sequence.
struct SequenceOutcome {
    std::string file;
    std::string failure, next_card_failure; // SQLite's code and message
};

std::string failure_of(const std::exception &e)
{
    const auto error = db::db_error_of(e);
    return fmt::format("{}: {}", error.code, error.message);
}

SequenceOutcome move_sequence(const fs::path &file, const std::string &setup, bool by_sqlite, int creates)
{
    SequenceOutcome out;
    auto db = db::open_connection(file.string()).value();
    db->exec("PRAGMA synchronous = OFF"); // what is compared is what SQLite writes, not when
    db->exec(setup); // another program's, committed before
    try {
        db->exec("BEGIN IMMEDIATE");
        if (by_sqlite) {
            SQLite::Statement create(
                *db, "INSERT OR IGNORE INTO cards (token) VALUES ('00000000A1') ON CONFLICT(token) DO NOTHING");
            for (int i = 0; i < creates; ++i) {
                create.reset();
                create.exec();
            }
        } else {
            db::CardSequence(*db).advance(creates);
        }
        db->exec("COMMIT");
    } catch (const std::exception &e) {
        out.failure = failure_of(e);
        if (!sqlite3_get_autocommit(db->getHandle()))
            db->exec("ROLLBACK");
    }
    out.file = dump_of(db->getHandle());
    try {
        db->exec("INSERT INTO cards (token) VALUES ('FFFFFFFFFF')");
    } catch (const std::exception &e) {
        out.next_card_failure = failure_of(e);
    }
    out.file += "then a new card\n" + dump_of(db->getHandle());
    return out;
}

// Whatever another program left in the cards' sequence row, the held records' share of it is
// read as SQLite reads it when it picks the next id, and where SQLite would refuse a create
// at the largest rowid the download fails the same way.
TEST(CardSequence, MovesAsSQLitesOwnCardCreatesMoveIt)
{
    TempDir dir;
    const char *const values[] = { "NULL", "0", "-3", "'0'", "'5'", "'abc'", "'12abc'", "' 7'", "'1e3'", "'-4'",
        "'3.9'", "'99999999999999999999'", "20.7", "25.7", "-2.5", "1e30", "-1e30", "x'3132'", "x''",
        "9223372036854775806", "9223372036854775807" };
    std::vector<std::string> setups;
    for (const char *v : values)
        setups.push_back(fmt::format("UPDATE sqlite_sequence SET seq = {} WHERE name = 'cards'", v));
    setups.insert(setups.end(),
        { "DELETE FROM sqlite_sequence WHERE name = 'cards'",
            "INSERT INTO sqlite_sequence (name, seq) VALUES ('cards', 9000)",
            "UPDATE sqlite_sequence SET seq = 9000 WHERE name = 'cards';"
            "INSERT INTO sqlite_sequence (name, seq) VALUES ('cards', 5)",
            "UPDATE sqlite_sequence SET name = CAST('cards' AS BLOB) WHERE name = 'cards';"
            "INSERT INTO sqlite_sequence (name, seq) VALUES ('cards', 40)",
            "UPDATE sqlite_sequence SET name = 'CARDS' WHERE name = 'cards'" });
    // Cards 1 and 20, or 1 and the largest rowid, with which SQLite makes no new id at all.
    for (const std::int64_t highest : { std::int64_t { 20 }, std::numeric_limits<std::int64_t>::max() }) {
        const fs::path base = dir.path() / "base.db";
        fs::remove(base);
        {
            auto db = db::open_connection(base.string()).value();
            ASSERT_TRUE(db::create_schema(*db).has_value());
            db->exec(fmt::format("INSERT INTO cards (id, token) VALUES (1, '00000000A1'), ({}, '00000000B2');"
                                 "UPDATE sqlite_sequence SET seq = 10 WHERE name = 'cards'",
                highest));
        }
        for (const auto &setup : setups)
            for (const int creates : { 1, 2 }) {
                SCOPED_TRACE(fmt::format("highest id {}, {}, {} creates", highest, setup, creates));
                std::optional<SequenceOutcome> outcome[2];
                for (const bool by_sqlite : { true, false }) {
                    const fs::path file = dir.path() / (by_sqlite ? "sqlite.db" : "download.db");
                    fs::copy_file(base, file, fs::copy_options::overwrite_existing);
                    outcome[by_sqlite] = move_sequence(file, setup, by_sqlite, creates);
                }
                EXPECT_EQ(outcome[false]->failure, outcome[true]->failure);
                EXPECT_EQ(outcome[false]->next_card_failure, outcome[true]->next_card_failure);
                EXPECT_EQ(outcome[false]->file, outcome[true]->file);
            }
    }
}

} // namespace
