// The worker's life: start-up posts, the loop head, failures and the closed queue.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "connection_watch.h"
#include "db/loaders.h"
#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;

TEST_F(DbWorkerTest, StartCreatesTheFileAndPostsSnapshotDevicesSnapshot)
{
    // The file has to be absent before start(), or finding it afterwards would not show that the
    // worker created it.
    ASSERT_FALSE(std::filesystem::exists(db_path));
    start();
    ASSERT_TRUE(std::filesystem::exists(db_path));
    const auto notes = sink->notes();
    // Fatal on purpose: the lines below index notes[0] to notes[2], and a fourth start-up post has
    // to fail here too.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_TRUE(as_snapshot(notes[0]));
    ASSERT_TRUE(std::holds_alternative<DevicesNote>(notes[1]));
    EXPECT_TRUE(std::get<DevicesNote>(notes[1]).devices.empty());
    ASSERT_TRUE(as_snapshot(notes[2]));
    EXPECT_EQ(*as_snapshot(notes[0]), db::Snapshot {});
    EXPECT_EQ(*as_snapshot(notes[2]), db::Snapshot {});
}

TEST_F(DbWorkerTest, SchemaTextMatchesTheFourStatements)
{
    start();
    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT tables, so it is left out. Ordering
    // by rowid gives the order of creation, which is what lets sql[i] line up with
    // schema_statements[i].
    SQLite::Statement q(raw(),
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != "
        "'sqlite_sequence' ORDER BY rowid");
    std::vector<std::string> names, sql;
    while (q.executeStep()) {
        names.push_back(q.getColumn(0).getString());
        sql.push_back(q.getColumn(1).getString());
    }
    EXPECT_EQ(names, (std::vector<std::string> { "workers", "cards", "devices", "events" }));
    for (std::size_t i = 0; i < sql.size(); ++i) {
        std::string expected = db::schema_statements[i];
        expected.pop_back(); // the stored text has no semicolon
        // SQLite stores the statement without IF NOT EXISTS and keeps the rest as written, so
        // after this replacement the comparison is character for character, whitespace included.
        expected.replace(0, std::string("CREATE TABLE IF NOT EXISTS").size(), "CREATE TABLE");
        EXPECT_EQ(sql[i], expected);
    }
}

TEST_F(DbWorkerTest, RefreshPostsTwoIdenticalSnapshots)
{
    start();
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    const auto own = snapshots(run(db::Refresh {}));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0], state());
    EXPECT_EQ(state().names, std::vector<std::string> { "Jan Kowalski" });
    // Its own snapshot is the one loaded before the wait; the reload after it sees the change.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Anna','Nowak','','')");
    const auto stale = snapshots(run(db::Refresh {}));
    ASSERT_EQ(stale.size(), 1u);
    // One name here against two in state(): the insert through raw() posts nothing, so Anna shows
    // up only once the worker has loaded again.
    EXPECT_EQ(stale[0].names.size(), 1u);
    EXPECT_EQ(state().names.size(), 2u);
}

TEST_F(DbWorkerTest, ChangingCommandPostsItsOwnSnapshotThenTheReload)
{
    start();
    const auto own = snapshots(run(db::AddWorker { "Jan", "Kowalski", "", "" }));
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(own[0].workers.size(), 1u);
    EXPECT_EQ(own[0].workers[0].first_name, "Jan");
    EXPECT_TRUE(own[0].workers[0].temp_tokens.empty());
    // Jan is already in the command's own snapshot, so the reload that follows has to agree with
    // it and not add anything.
    EXPECT_EQ(state().workers, own[0].workers);
}

TEST_F(DbWorkerTest, CommandsThatChangeNothingAreStillFollowedByASnapshot)
{
    start();
    for (db::DbCommand cmd : { db::DbCommand { db::LoadWorkerTokens { "Jan Kowalski" } },
             db::DbCommand { db::GenerateReport {} }, db::DbCommand { db::ExportWorkersCsv {} } }) {
        // Taken before each command, so that notes.back() below is known to be a new post and not
        // one left by the command before.
        const std::size_t before = sink->size();
        run(cmd);
        const auto notes = sink->notes();
        ASSERT_GT(notes.size(), before);
        EXPECT_TRUE(as_snapshot(notes.back()));
    }
}

TEST_F(DbWorkerTest, ClosingTheLastSenderEndsTheWorkerWithTheErrorLine)
{
    LogCapture log;
    start();
    // With two senders alive, dropping the copy leaves the channel open; only tx.reset() closes
    // it. If a sender survived, join() would not return.
    auto copy = tx;
    copy.reset();
    tx.reset();
    // Joining first means the worker has finished logging before the log is searched.
    worker.join();
    EXPECT_TRUE(log.contains("[ERROR] DB worker error: receiving on a closed channel")) << log.text();
}

TEST_F(DbWorkerTest, AFailedCommandIsAbandonedAndTheNextOneServed)
{
    start();
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    run(db::AddEvent { "Start", "Jan Kowalski", "", "RFID", "2024-03-05T07:58:00Z" });
    const auto first = state().events.at(0).id;
    run(db::AddEvent { "Stop", "Jan Kowalski", "", "RFID", "2024-03-05T16:00:00Z" });
    // Correcting the first event to exactly the second one's key fails on the events key.
    run(db::EditEvent { first, "Jan Kowalski", "", "RFID", "2024-03-05T16:00:00Z", "Stop" });
    // Still two events, so the failed edit neither removed nor merged a row. The worker count then
    // going from 1 to 2 shows that the same thread went on serving.
    EXPECT_EQ(state().events.size(), 2u);
    run(db::AddWorker { "Anna", "Nowak", "", "" });
    EXPECT_EQ(state().workers.size(), 2u);
}

// Tests compare this with rfind(text, 0) == 0, a match at position 0 only; what follows it is the
// database's own error text.
constexpr const char *cannot_go_on = "Nie można korzystać z bazy danych. Błąd bazy danych: ";

// The message the worker left last, and that it left exactly one.
std::string only_user_error(const std::vector<Note> &notes)
{
    const auto told = user_errors(notes);
    EXPECT_EQ(told.size(), 1u);
    // A wrong count is recorded without ending the test, because ASSERT macros cannot be used in a
    // function that returns a value. With no message at all, the empty string avoids calling
    // back() on an empty vector.
    return told.empty() ? std::string() : told.back();
}

TEST_F(DbWorkerTest, AFileThatIsNotADatabaseEndsTheWorkerAndSaysSoOnce)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // worker opens the file.
    std::ofstream(db_path) << "this is not a database, it is a text file with enough bytes to have a header";
    // Called directly instead of through start(), so this test holds the sender and the thread
    // itself and has to join it. Starting succeeds even with this file; the failure arrives later
    // as a post.
    auto started = db::start_db_thread(db::DbWorkerConfig { db_path.string(), sink, nullptr });
    ASSERT_TRUE(started.has_value());
    started->second.join(); // ends on its own
    // No snapshot of a register it could not read, only the reason.
    EXPECT_EQ(sink->size(), 1u);
    const auto told = only_user_error(sink->notes());
    EXPECT_EQ(told.rfind(cannot_go_on, 0), 0u) << told;
    EXPECT_NE(told.find("file is not a database"), std::string::npos) << told;
    // The sender has been held all along, so the refusal comes from the worker having ended and
    // not from a closed queue.
    EXPECT_FALSE(started->first.send(db::Refresh {}).has_value());
}

TEST_F(DbWorkerTest, AFileDamagedWhileInUseEndsTheWorkerAndSaysSoOnce)
{
    start();
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    const auto size = std::filesystem::file_size(db_path);
    {
        // Opening with in and out together does not truncate. The file keeps its length while
        // every byte, header included, is overwritten, and the stream closes with this block,
        // before the Refresh is sent.
        std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(size, '\x5a');
    }
    // Marks where the earlier posts end, so that only messages sent after the damage are counted.
    const auto from = sink->size();
    ASSERT_TRUE(tx.send(db::Refresh {}).has_value());
    worker.join();
    const auto notes = sink->notes();
    const auto told = only_user_error({ notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end() });
    EXPECT_EQ(told.rfind(cannot_go_on, 0), 0u) << told;
    EXPECT_FALSE(tx.send(db::Refresh {}).has_value());
}

TEST_F(DbWorkerTest, WorkerEndsWhenTheUiStopsTakingPosts)
{
    start();
    sink->refuse_posts();
    ASSERT_TRUE(tx.send(db::Refresh {}).has_value());
    // tx is still open here, so join() returns only because the worker gave up after its post was
    // refused.
    worker.join();
    EXPECT_FALSE(tx.send(db::Refresh {}).has_value());
}

// Another program holds tlg.db with BEGIN EXCLUSIVE on a real second connection.
class LockedByAnotherProgram : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        // Has to come before start(). The short time-out makes a blocked statement give up after
        // about 200 ms, which keeps the locked tests quick.
        busy_timeout = std::chrono::milliseconds(200);
        start();
        run(db::AddWorker { "Jan", "Kowalski", "", "" });
        run(db::AddCard { "0000000001", std::string("Jan Kowalski") });
    }
    void lock()
    {
        other = std::make_unique<SQLite::Database>(db_path.string(), SQLITE_OPEN_READWRITE);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first
        // statement. The connection stays in `other` because closing it would give the lock up.
        other->exec("BEGIN EXCLUSIVE");
    }
    void unlock()
    {
        // Needs a lock() before it, as `other` is null otherwise. Nothing was written under the
        // lock, so the rollback only releases it.
        other->exec("ROLLBACK");
        other.reset();
    }
    std::vector<std::string> user_errors_since(std::size_t from)
    {
        std::vector<std::string> out;
        const auto notes = sink->notes();
        for (std::size_t i = from; i < notes.size(); ++i)
            if (auto e = std::get_if<UserErrorNote>(&notes[i]))
                out.push_back(e->text);
        return out;
    }
    bool wait_for_user_errors(std::size_t from, std::size_t count)
    {
        // At most 200 rounds of 50 ms, so about 10 seconds. Each round waits for one post more
        // than there are now; a post of another kind also ends a round, hence the recount every
        // time.
        for (int i = 0; i < 200 && user_errors_since(from).size() < count; ++i)
            sink->wait_for(sink->size() + 1, std::chrono::milliseconds(50));
        return user_errors_since(from).size() >= count;
    }
    std::unique_ptr<SQLite::Database> other;
};

TEST_F(LockedByAnotherProgram, ACommandThatMeetsTheLockSaysItWasNotCarriedOut)
{
    write_file(dir.path() / "new.csv", "id,firstName,lastName,position,department,temp_tokens\n1,Ewa,Lis,,,\n");
    struct Case {
        db::DbCommand command;
        const char *action;
    } cases[] = {
        { db::AddWorker { "Anna", "Nowak", "", "" }, "dodanie pracownika" },
        // These two used to drop any database error without a word.
        { db::AddCard { "0000000002", std::string("Jan Kowalski") }, "dodanie karty" },
        { db::DeleteCard { "0000000001" }, "usunięcie karty" },
        { db::ImportWorkers { (dir.path() / "new.csv").string() }, "import pracowników" },
        { db::SaveDeviceEvents { 720, { { "2024-03-05T07:58:00Z", "Start", "RFID", "0000000001" } }, "AA" },
            "zapisanie pobranych zdarzeń" },
    };
    for (auto &c : cases) {
        // The dump before the lock is compared with the one after it, so a command that wrote
        // anything, even partly, is caught. It also means each case starts from the same rows.
        const auto rows = dump();
        const auto from = sink->size();
        // Locked before sending, so the command cannot slip through first, and unlocked before
        // run(), which needs a worker able to finish.
        lock();
        ASSERT_TRUE(tx.send(c.command).has_value());
        // The command's failure, then the loop head's notice that it waits.
        ASSERT_TRUE(wait_for_user_errors(from, 2)) << c.action;
        unlock();
        run(db::Refresh {});
        const auto told = user_errors_since(from);
        // Counted after the recovery, so getting the database back must not add a third message.
        ASSERT_EQ(told.size(), 2u) << c.action;
        EXPECT_EQ(told[0],
            fmt::format("Nie wykonano polecenia: {}. Baza danych jest zablokowana przez inny program. Spróbuj "
                        "ponownie za chwilę.",
                c.action));
        EXPECT_NE(told[1].find("Program czeka"), std::string::npos) << told[1];
        EXPECT_EQ(dump(), rows) << c.action;
    }
}

// The worker's own statements counted as they start: a reload that meets the
// lock starts its statements again, so the count shows each attempt.
class LockedAndWatched : public LockedByAnotherProgram {
protected:
    void SetUp() override
    {
        LockedByAnotherProgram::SetUp();
        // The base SetUp has already started a worker. It is stopped so that the watch is in place
        // before the next one opens its connection; the worker and card stored so far remain in
        // the file.
        stop();
        sink = std::make_shared<RecordingSink>();
        watch.emplace(db_path.string(), [this](sqlite3 *, sqlite3_stmt *statement) {
            // The callback runs on the worker's thread while the test reads the same map, so both
            // sides take this mutex.
            std::lock_guard guard(mutex);
            ++starts[sqlite3_sql(statement)];
            started.notify_all();
        });
        start();
        // Without the hook the counts would stay empty and wait_for_attempts would only time out,
        // hiding the real cause.
        ASSERT_TRUE(watch->watching());
    }
    // Until some statement has started `more` times beyond `before` (the counts then).
    bool wait_for_attempts(const std::map<std::string, int> &before, int more)
    {
        std::unique_lock guard(mutex);
        return started.wait_for(guard, std::chrono::seconds(30), [&] {
            // Counted per statement text: with `more` at 4, one that stood at 3 in `before` is
            // enough at 7, and one not seen before counts from 0.
            for (const auto &[sql, count] : starts)
                if (count - (before.contains(sql) ? before.at(sql) : 0) >= more)
                    return true;
            return false;
        });
    }
    std::map<std::string, int> counts()
    {
        // Hands back a copy, a fixed base to compare with while the worker goes on counting.
        std::lock_guard guard(mutex);
        return starts;
    }

    std::mutex mutex;
    std::condition_variable started;
    std::map<std::string, int> starts;
    // Last: goes first, once TearDown has stopped the worker.
    std::optional<ConnectionWatch> watch;
};

TEST_F(LockedAndWatched, TheWorkerWaitsForTheLockInsteadOfEnding)
{
    const auto from = sink->size();
    lock();
    ASSERT_TRUE(tx.send(db::Refresh {}).has_value());
    ASSERT_TRUE(tx.send(db::AddWorker { "Anna", "Nowak", "", "" }).has_value());
    ASSERT_TRUE(wait_for_user_errors(from, 1));
    // Several reloads fail meanwhile; the user hears of it once. What a failed
    // reload tells is posted before the worker tries the next one.
    ASSERT_TRUE(wait_for_attempts(counts(), 4)) << "the worker kept trying";
    EXPECT_EQ(user_errors_since(from).size(), 1u);
    unlock();
    // The command sent during the lock is carried out afterwards, and so are later ones.
    run(db::AddWorker { "Ewa", "Lis", "", "" });
    // Anna comes before Ewa, so the command queued during the lock kept its place.
    EXPECT_EQ(state().names, (std::vector<std::string> { "Jan Kowalski", "Anna Nowak", "Ewa Lis" }));
    EXPECT_EQ(user_errors_since(from).size(), 1u);
}

TEST(Loaders, NullWhereARecordNeedsAValueFailsTheLoad)
{
    TempDir dir;
    auto c = db::open_connection((dir.path() / "x.db").string());
    ASSERT_TRUE(c && db::create_schema(**c));
    auto &db = **c;
    // The schema accepts the NULL, so it is the loader that refuses the row. Once the UPDATE turns
    // it into an empty string, the same row loads.
    db.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('A','B',NULL,'')");
    EXPECT_FALSE(db::load_records(db).has_value());
    db.exec("UPDATE workers SET position = ''");
    EXPECT_TRUE(db::load_records(db).has_value());
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA', NULL, NULL)");
    EXPECT_FALSE(db::load_devices(db).has_value());
}

TEST(Loaders, ForeignKeysAreEnforcedOnEveryConnection)
{
    TempDir dir;
    auto c = db::open_connection((dir.path() / "x.db").string());
    ASSERT_TRUE(c && db::create_schema(**c));
    // SQLite usually leaves foreign keys off until a connection turns them on, so open_connection
    // has to do it. No worker 99 exists, and without enforcement this insert would succeed.
    EXPECT_THROW((*c)->exec("INSERT INTO cards (token, worker_id) VALUES ('AB', 99)"), std::exception);
}

} // namespace
