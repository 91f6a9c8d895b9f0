// Another program writing to tlg.db in WAL mode while the worker serves
// commands: its commits move no change counter in the file's header, so the
// checking build must tell them by other means, or it would stop the program
// over lists that are right.

#include <atomic>
#include <chrono>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "db/loaders.h"
#include "db/schema.h"
#include "db_fixture.h"

namespace {

using namespace test;

class WalWriter : public DbWorkerTest {
protected:
    void TearDown() override
    {
        stop_writer();
        DbWorkerTest::TearDown();
    }
    // Turns the action of event 1 every 3 ms through a connection of its own.
    void start_writer()
    {
        writer_ = std::thread([this] {
            auto c = db::open_connection(db_path.string()).value();
            c->setBusyTimeout(5000);
            SQLite::Statement turn(*c,
                "UPDATE events SET event_marker = CASE event_marker WHEN 'Start' THEN 'Stop' ELSE 'Start' END "
                "WHERE id = 1");
            while (!stopping_) {
                try {
                    turn.exec();
                    ++turned_;
                } catch (const std::exception &) {
                    // the worker's write held the file: the next turn tries again
                }
                turn.reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    void stop_writer()
    {
        stopping_ = true;
        if (writer_.joinable())
            writer_.join();
    }
    std::atomic<bool> stopping_ { false };
    std::atomic<int> turned_ { 0 };
    std::thread writer_;
};

TEST_F(WalWriter, ListsFollowAnotherWritersCommitsWithoutAFalseAlarm)
{
    ASSERT_TRUE(db::create_schema(raw()).has_value());
    ASSERT_EQ(raw().execAndGet("PRAGMA journal_mode = WAL").getString(), "wal");
    raw().exec("INSERT INTO cards (token) VALUES ('A1');"
               "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) "
               "VALUES (1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB')");
    start();
    start_writer();
    const int commands = 100;
    for (int i = 0; i < commands; ++i)
        tx.send(db::AddWorker { "Jan", "Kowalski" + std::to_string(i), "", "" });
    run(db::Refresh {});
    stop_writer();
    EXPECT_GT(turned_.load(), 0);
    run(db::Refresh {});

    auto file = db::open_read_only(db_path.string()).value();
    const auto records = db::load_records(*file).value();
    const auto now = state();
    EXPECT_EQ(now.names, db::load_worker_names(*file).value());
    EXPECT_EQ(now.workers.size(), static_cast<std::size_t>(commands));
    EXPECT_EQ(now.workers, records.workers);
    EXPECT_TRUE(now.events == records.events);
}

} // namespace
