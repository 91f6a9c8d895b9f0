// A download stores only what the register does not hold yet, and leaves the
// file exactly as storing every record with insert-or-ignore leaves it: every
// row, every id, and the sequences that later ids follow.

#include <algorithm>
#include <random>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db_fixture.h"

namespace {

using namespace test;
namespace fs = std::filesystem;
using Rows = std::vector<tlg::DeviceEventRow>;

// Every record sent to SQLite, as the download was stored before.
void store_every_record(SQLite::Database &db, const Rows &rows, const std::string &mac)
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
    db.exec("BEGIN");
    for (const auto &r : rows) {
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
    db.exec("COMMIT");
}

// Every table of the file, each value with its kind.
std::string file_dump(const fs::path &file)
{
    auto db = db::open_read_only(file.string()).value();
    std::string out;
    for (const char *table : { "sqlite_master", "workers", "cards", "devices", "events", "sqlite_sequence" }) {
        SQLite::Statement q(*db, fmt::format("SELECT rowid, * FROM {} ORDER BY rowid", table));
        out += fmt::format("{}\n", table);
        while (q.executeStep())
            for (int i = 0; i < q.getColumnCount(); ++i) {
                const auto c = q.getColumn(i);
                out += c.isNull() ? std::string("NULL") : fmt::format("{}:'{}'", c.getType(), c.getString());
                out += i + 1 < q.getColumnCount() ? '|' : '\n';
            }
    }
    return out;
}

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

} // namespace
