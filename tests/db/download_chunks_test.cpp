// A download commits chunk by chunk, and another program may write between two
// commits. Whatever it writes, the file after every commit is the one that
// storing every record up to there leaves, on a copy that meets the same write
// at the same point: every row, every id, and the sequences later ids follow.

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "connection_watch.h"
#include "db/db_error.h"
#include "db_fixture.h"
#include "download_reference.h"

namespace {

using namespace test;
namespace fs = std::filesystem;
using Rows = std::vector<tlg::DeviceEventRow>;

constexpr std::size_t chunk = 2000; // the handler's
const std::string mac = "AA";
const tlg::DeviceEventRow stored_reading { "2025-03-01T07:00:00Z", "Start", "RFID", "00000000A1" };

// What the other program does at the chunk: runs `sql` on its own connection, or, with none,
// takes the file and keeps it past the worker's busy time-out.
struct Interference {
    const char *what;
    const char *sql;
};

const Interference interferences[] = {
    { "adds a card", "INSERT INTO cards (token) VALUES ('FFFFFFFFFF')" },
    { "deletes the newest card", "DELETE FROM cards WHERE id = (SELECT max(id) FROM cards)" },
    { "deletes the stored reading's card with its events", "DELETE FROM cards WHERE token = '00000000A1'" },
    { "holds the lock past the busy time-out", nullptr },
    { "zeroes the cards' sequence", "UPDATE sqlite_sequence SET seq = 0 WHERE name = 'cards'" },
    { "removes the cards' sequence row", "DELETE FROM sqlite_sequence WHERE name = 'cards'" },
    { "writes NULL as the cards' sequence", "UPDATE sqlite_sequence SET seq = NULL WHERE name = 'cards'" },
    { "writes the text '0' as the cards' sequence", "UPDATE sqlite_sequence SET seq = '0' WHERE name = 'cards'" },
    { "writes the text '12abc' as the cards' sequence",
        "UPDATE sqlite_sequence SET seq = '12abc' WHERE name = 'cards'" },
    { "writes 25.7 as the cards' sequence", "UPDATE sqlite_sequence SET seq = 25.7 WHERE name = 'cards'" },
    // 2300 creates short of the largest id: a chunk of 2000 fits, the 600 of the last one after it
    // do not.
    { "writes a sequence near the largest id",
        "UPDATE sqlite_sequence SET seq = 9223372036854773507 WHERE name = 'cards'" },
    { "adds a second sequence row of cards", "INSERT INTO sqlite_sequence (name, seq) VALUES ('cards', 9000)" },
    { "renames the events' sequence row to cards", "UPDATE sqlite_sequence SET name = 'cards' WHERE name = 'events'" },
};

// The register: card A (id 1) with one stored reading, card B (id 20) of a worker, and card 30
// gone, so that the cards' sequence is ahead of the highest id.
void make_register(const fs::path &file)
{
    auto db = db::open_connection(file.string()).value();
    ASSERT_TRUE(db::create_schema(*db).has_value());
    db->exec("BEGIN;"
             "INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', 'Nowak', '', '');"
             "INSERT INTO devices (mac, alias, model_number) VALUES ('AA', 'Hala', 720);"
             "INSERT INTO cards (id, token) VALUES (1, '00000000A1');"
             "INSERT INTO cards (id, token, worker_id) VALUES (20, '00000000B2', 1);"
             "INSERT INTO cards (id, token) VALUES (30, '00000000C3');"
             "DELETE FROM cards WHERE id = 30;"
             "INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
             "VALUES (1, 1, '2025-03-01T07:00:00Z', 'RFID', 'Start', 'USB');"
             "COMMIT");
}

// Chunks 0 and 1 hold only the stored reading; the last one mixes it with readings of new cards and
// new readings of A and B.
Rows download()
{
    Rows rows(2 * chunk, stored_reading);
    for (std::size_t j = 0; j < 600; ++j) {
        const auto at = fmt::format("2025-03-02T{:02}:{:02}:{:02}Z", j / 3600, j / 60 % 60, j % 60);
        switch (j % 4) {
        case 1:
            rows.push_back({ at, "Stop", "RFID", fmt::format("{:010X}", 0xD00000 + j) });
            break;
        case 2:
            rows.push_back({ at, "Start", "RFID", "00000000B2" });
            break;
        case 3:
            rows.push_back({ at, "Break", "RFID", "00000000A1" });
            break;
        default:
            rows.push_back(stored_reading);
        }
    }
    return rows;
}

sqlite3 *open_other(const fs::path &file)
{
    sqlite3 *other = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(other, "PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        sqlite3_close(other);
        throw std::runtime_error("cannot open the other program's connection");
    }
    return other;
}

// The other program's write, committed at once; its failure is the test's.
std::optional<std::string> write_as_other(sqlite3 *other, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(other, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return std::nullopt;
    std::string text = error ? error : "?";
    sqlite3_free(error);
    return text;
}

// What the file went through: its dump before each chunk (after the commit before it), how many
// records the committed chunks hold, and the failure that ended the store.
struct Stored {
    std::vector<std::string> dumps;
    std::size_t committed = 0;
    std::optional<db::DbError> failure;
};

// The full path: every record sent to SQLite, chunk by chunk, one transaction each, the other
// program acting before chunk `at`; a failing chunk is rolled back and ends the store.
Stored store_in_chunks(const fs::path &file, const Rows &rows, std::size_t at, const Interference &interference)
{
    Stored out;
    auto db = db::open_connection(file.string()).value();
    db->exec("PRAGMA synchronous = OFF"); // what is compared is what SQLite writes, not when
    sqlite3 *other = open_other(file);
    for (std::size_t first = 0, k = 0; first < rows.size(); first += chunk, ++k) {
        out.dumps.push_back(dump_of(other));
        if (k == at) {
            if (!interference.sql) {
                out.failure = db::DbError { SQLITE_BUSY, "database is locked" };
                break;
            }
            if (const auto fault = write_as_other(other, interference.sql))
                ADD_FAILURE() << *fault;
        }
        try {
            db->exec("BEGIN IMMEDIATE");
            insert_every_record(*db, rows, first, std::min(rows.size(), first + chunk), mac);
            db->exec("COMMIT");
            out.committed = std::min(rows.size(), first + chunk);
        } catch (const std::exception &e) {
            out.failure = db::db_error_of(e);
            if (!sqlite3_get_autocommit(db->getHandle()))
                db->exec("ROLLBACK");
            break;
        }
    }
    sqlite3_close(other);
    return out;
}

// Another program between two chunks of a download: a trace hook on the database worker's
// own connection sees each chunk's BEGIN IMMEDIATE start, before the file is taken; there
// the file is dumped through the other program's connection, and before chunk `at` the
// other program acts. Nothing in the worker is replaced.
class BetweenChunks {
public:
    explicit BetweenChunks(const fs::path &file)
        : file_(file)
        , watch_(file.string(), [this](sqlite3 *, sqlite3_stmt *statement) { on_statement(statement); })
    {
    }
    ~BetweenChunks() { release(); }
    BetweenChunks(const BetweenChunks &) = delete;
    BetweenChunks &operator=(const BetweenChunks &) = delete;

    bool watching() { return watch_.watching(); }
    // Opened here, on the test's thread: opening one inside the hook would run the connection
    // hook from the worker's thread.
    void arm(std::size_t at, const Interference &interference)
    {
        release();
        sqlite3 *other = open_other(file_);
        std::lock_guard lock(mutex_);
        other_ = other;
        at_ = at;
        interference_ = &interference;
        begins_ = 0;
        dumps_.clear();
        creates_.clear();
    }
    std::vector<std::string> dumps()
    {
        std::lock_guard lock(mutex_);
        return dumps_;
    }
    // The card creates the worker sent to SQLite in each chunk.
    std::vector<std::size_t> card_creates()
    {
        std::lock_guard lock(mutex_);
        return creates_;
    }
    bool holds_lock()
    {
        std::lock_guard lock(mutex_);
        return holds_;
    }
    std::optional<std::string> fault()
    {
        std::lock_guard lock(mutex_);
        return fault_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        if (other_) {
            if (!sqlite3_get_autocommit(other_))
                sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other_);
            other_ = nullptr;
        }
        holds_ = false;
        interference_ = nullptr;
    }

private:
    void on_statement(sqlite3_stmt *statement)
    {
        const char *sql = sqlite3_sql(statement);
        const std::string_view text = sql ? sql : "";
        std::lock_guard lock(mutex_);
        if (!other_ || !interference_)
            return;
        if (text.starts_with("INSERT OR IGNORE INTO cards") && !creates_.empty())
            ++creates_.back();
        if (text != "BEGIN IMMEDIATE")
            return;
        creates_.push_back(0);
        dumps_.push_back(dump_of(other_));
        if (begins_++ != at_)
            return;
        if (interference_->sql) {
            if (auto failed = write_as_other(other_, interference_->sql))
                fault_ = std::move(failed);
            return;
        }
        holds_ = sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!holds_)
            fault_ = "the other program did not get the lock";
    }

    fs::path file_;
    std::mutex mutex_;
    sqlite3 *other_ = nullptr;
    std::size_t at_ = 0, begins_ = 0;
    const Interference *interference_ = nullptr;
    std::vector<std::string> dumps_;
    std::vector<std::size_t> creates_;
    bool holds_ = false;
    std::optional<std::string> fault_;
    // Last, so that it is set up once the rest is and goes first.
    ConnectionWatch watch_;
};

// What the user is told of a store that ended as `stored` did.
std::optional<std::string> told_of(const Stored &stored, std::size_t total)
{
    if (!stored.failure)
        return std::nullopt;
    const bool locked = stored.failure->code == SQLITE_BUSY;
    if (stored.committed == 0)
        return locked ? std::string("Nie wykonano polecenia: zapisanie pobranych zdarzeń. Baza danych jest "
                                    "zablokowana przez inny program. Spróbuj ponownie za chwilę.")
                      : fmt::format("Nie wykonano polecenia: zapisanie pobranych zdarzeń. Błąd bazy danych: {}.",
                          stored.failure->message);
    if (locked)
        return fmt::format("Zapisano {} z {} pobranych zdarzeń. Pozostałych nie zapisano, bo baza danych jest "
                           "zablokowana przez inny program; pobierz zdarzenia ponownie za chwilę, a brakujące "
                           "zostaną dopisane.",
            stored.committed, total);
    return fmt::format("Zapisano {} z {} pobranych zdarzeń. Pozostałych nie udało się zapisać: {}. Pobierz "
                       "zdarzenia ponownie, a brakujące zostaną dopisane.",
        stored.committed, total, stored.failure->message);
}

// A card made after the download, in both files: the id it gets, or SQLite's refusal.
void add_card_after(const fs::path &file)
{
    sqlite3 *other = open_other(file);
    (void)write_as_other(other, "INSERT INTO cards (token) VALUES ('FFFFFFFFF0')");
    sqlite3_close(other);
}

// The first line where two dumps part, with its table, or nothing when they are equal.
std::string first_difference(const std::string &got, const std::string &want)
{
    std::istringstream a(got), b(want);
    std::string line_a, line_b, table;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, line_a)),
                   more_b = static_cast<bool>(std::getline(b, line_b));
        if (!more_a && !more_b)
            return {};
        if (!more_a || !more_b || line_a != line_b)
            return fmt::format("line {} ({}): worker '{}', every record '{}'", line, table, more_a ? line_a : "(end)",
                more_b ? line_b : "(end)");
        if (line_a.find(':') == std::string::npos)
            table = line_a;
    }
}

class DownloadChunks : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        busy_timeout = std::chrono::milliseconds(50);
    }
};

TEST_F(DownloadChunks, EveryCommitLeavesWhatStoringEveryRecordLeaves)
{
    const Rows rows = download();
    const fs::path reference = dir.path() / "every-record.db", base = dir.path() / "register.db";
    make_register(base);
    for (const auto &interference : interferences)
        for (std::size_t at = 0; at < 3; ++at) {
            SCOPED_TRACE(fmt::format("the other program {} at chunk {}", interference.what, at));
            stop();
            fs::copy_file(base, db_path, fs::copy_options::overwrite_existing);
            fs::copy_file(base, reference, fs::copy_options::overwrite_existing);
            const Stored expected = store_in_chunks(reference, rows, at, interference);

            sink = std::make_shared<RecordingSink>();
            BetweenChunks between(db_path);
            start();
            ASSERT_TRUE(between.watching());
            between.arm(at, interference);
            const auto from = sink->size();
            ASSERT_TRUE(tx.send(db::SaveDeviceEvents { 720, rows, mac }).has_value());
            ASSERT_TRUE(tx.send(db::LoadWorkerTokens { "__probe__" }).has_value());
            // While the other program holds the file the worker waits; it is let go once the
            // worker has said something about it.
            bool answered = false;
            for (int i = 0; i < 400 && !answered; ++i) {
                sink->wait_for(sink->size() + 1, std::chrono::milliseconds(25));
                const auto notes = sink->notes();
                bool spoke = false;
                for (std::size_t n = from; n < notes.size(); ++n) {
                    answered |= std::holds_alternative<TokensNote>(notes[n]);
                    spoke |= std::holds_alternative<UserErrorNote>(notes[n]);
                }
                if (spoke && between.holds_lock())
                    between.release();
            }
            ASSERT_TRUE(answered) << "the database worker did not answer";
            EXPECT_EQ(between.fault(), std::nullopt);
            const auto dumps = between.dumps();
            const auto creates = between.card_creates();
            between.release();
            run(db::Refresh {});
            const auto notes = sink->notes();
            stop();

            const std::vector<Note> own(notes.begin() + static_cast<long>(from), notes.end());
            EXPECT_EQ(std::count_if(
                          own.begin(), own.end(), [](const Note &n) { return std::holds_alternative<StoredNote>(n); }),
                1);
            const auto told = user_errors(own);
            const auto text = told_of(expected, rows.size());
            EXPECT_EQ(told.empty() ? std::nullopt : std::optional(told.front()), text);
            // Before each chunk the download reached, so after every commit it made.
            EXPECT_EQ(dumps.size(), expected.dumps.size());
            for (std::size_t k = 0; k < std::min(dumps.size(), expected.dumps.size()); ++k)
                EXPECT_EQ(first_difference(dumps[k], expected.dumps[k]), "") << "before chunk " << k;
            // The chunks before the other program's write are the stored reading alone: none of
            // their records is sent to SQLite (A17).
            for (std::size_t k = 0; k < std::min(at, creates.size()); ++k)
                EXPECT_EQ(creates[k], 0u) << "held records sent to SQLite in chunk " << k;
            // At the end, and as the next card made by another program finds it.
            add_card_after(db_path);
            add_card_after(reference);
            EXPECT_EQ(first_difference(file_dump(db_path), file_dump(reference)), "") << "after the download";
        }
}

} // namespace
