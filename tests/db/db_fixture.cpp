/*
 * Runs a real database worker for a test and turns its asynchronous notes into plain return
 * values. A test calls start(), then run() for each command, which sends a marker behind the
 * command and collects what was posted before the marker's answer. state() reads the latest
 * published snapshot, while raw() and dump() look at the file through a separate connection.
 * stop() ends the worker, after which start() may be called again.
 */
#include "db_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

namespace test {

TempDir::TempDir()
{
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / fmt::format("tlg-test-{:x}{:x}", rd(), rd());
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void DbWorkerTest::SetUp()
{
    // The worker is not started here, so a test can first set the options that start() passes on.
    db_path = dir.path() / "tlg.db";
    sink = std::make_shared<RecordingSink>();
}

void DbWorkerTest::TearDown()
{
    stop();
}

void DbWorkerTest::start(std::shared_ptr<db::ReportEngine> reports)
{
    db::DbWorkerConfig config { worker_path.empty() ? db_path.string() : worker_path, sink, std::move(reports) };
    config.file_read = file_read;
    config.busy_timeout = busy_timeout;
    auto started = db::start_db_thread(std::move(config));
    // A failed ASSERT leaves only start(), not the test that called it.
    ASSERT_TRUE(started.has_value());
    tx = std::move(started->first);
    worker = std::move(started->second);
    // Start-up: snapshot, recorder list, loop-head snapshot.
    ASSERT_TRUE(sink->wait_for(3));
}

std::vector<Note> DbWorkerTest::run(db::DbCommand command)
{
    const std::size_t before = sink->size();
    // A token list of the command itself comes before the marker's.
    const int token_lists = std::holds_alternative<db::LoadWorkerTokens>(command) ? 2 : 1;
    EXPECT_TRUE(tx.send(std::move(command)).has_value());
    // A marker command answers with a token list once everything before it is done.
    const std::string marker = fmt::format("__sync_{}__", ++sync_counter);
    EXPECT_TRUE(tx.send(db::LoadWorkerTokens { marker }).has_value());
    std::vector<Note> notes;
    // Up to 400 waits of 50 ms, about 20 seconds without an answer. Each pass counts again from
    // before, so a note that arrives between two waits is not lost.
    for (int attempt = 0; attempt < 400; ++attempt) {
        sink->wait_for(sink->size() + 1, std::chrono::milliseconds(50));
        notes = sink->notes();
        int seen = 0;
        for (std::size_t i = before; i < notes.size(); ++i) {
            if (std::holds_alternative<TokensNote>(notes[i]) && ++seen == token_lists) {
                // notes[before..i): the command's own posts plus the loop head's snapshot before the marker.
                std::vector<Note> own(notes.begin() + static_cast<long>(before), notes.begin() + static_cast<long>(i));
                // With before = 5, an error at 5, a snapshot at 6 and the marker's tokens at 7,
                // own holds notes 5 and 6; the snapshot is dropped and the error returned. The
                // wait below is then for 9 notes, the ninth being the snapshot after the marker.
                if (!own.empty() && as_snapshot(own.back()))
                    own.pop_back();
                // Let the loop head after the marker publish too, so state() is current.
                sink->wait_for(i + 2);
                return own;
            }
        }
    }
    ADD_FAILURE() << "the database worker did not answer";
    return {};
}

db::Snapshot DbWorkerTest::state()
{
    auto notes = sink->notes();
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        if (auto s = as_snapshot(*it))
            return *s;
    return {};
}

SQLite::Database &DbWorkerTest::raw()
{
    // Opened on first use and kept until stop(). It uses db_path even when the worker was given
    // another name for the file, such as a read-only URI.
    if (!raw_) {
        auto c = db::open_connection(db_path.string());
        EXPECT_TRUE(c.has_value());
        raw_ = std::move(*c);
    }
    return *raw_;
}

std::string DbWorkerTest::dump()
{
    std::string out;
    // Fixed orderings make equal contents give equal text. sqlite_sequence is included so that a
    // used-up row id shows even when the row itself is gone.
    for (const char *sql :
        { "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
            "SELECT * FROM workers ORDER BY id", "SELECT * FROM cards ORDER BY id", "SELECT * FROM devices ORDER BY id",
            "SELECT * FROM events ORDER BY id", "SELECT * FROM sqlite_sequence ORDER BY name" }) {
        SQLite::Statement q(raw(), sql);
        out += sql;
        out += '\n';
        while (q.executeStep()) {
            for (int i = 0; i < q.getColumnCount(); ++i) {
                const auto column = q.getColumn(i);
                // Values are quoted and NULL is not, so a missing value differs from the text
                // 'NULL'.
                out += column.isNull() ? std::string("NULL") : fmt::format("'{}'", column.getString());
                out += i + 1 < q.getColumnCount() ? '|' : '\n';
            }
        }
    }
    return out;
}

void DbWorkerTest::stop()
{
    raw_.reset();
    // The sender goes before the join, since the worker keeps waiting for commands while one can
    // still be sent. The joinable() check lets a test call stop() itself before TearDown does.
    tx.reset();
    if (worker.joinable())
        worker.join();
}

bool told(const std::vector<Note> &notes)
{
    for (const auto &n : notes)
        if (std::holds_alternative<UserErrorNote>(n))
            return true;
    return false;
}

// The pointer refers into the note, so it is valid only as long as that note lives.
const db::Snapshot *as_snapshot(const Note &n)
{
    if (auto s = std::get_if<SnapshotNote>(&n))
        return &s->snapshot;
    return nullptr;
}

std::vector<db::Snapshot> snapshots(const std::vector<Note> &notes)
{
    std::vector<db::Snapshot> out;
    for (const auto &n : notes)
        if (auto s = as_snapshot(n))
            out.push_back(*s);
    return out;
}

} // namespace test
