// Another program writing to tlg.db while the worker serves commands, in WAL
// mode and in journal mode delete: WAL commits move no change counter in the
// file's header, so the checking build must tell them by other means, or it
// would stop the program over lists that are right.

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/loaders.h"
#include "db/schema.h"
#include "db_fixture.h"

namespace {

using namespace test;

class AnotherWriter : public DbWorkerTest {
protected:
    void TearDown() override
    {
        stop_writer();
        DbWorkerTest::TearDown();
    }
    // Turns the action of event 1 every 3 ms through a connection of its own.
    void start_writer()
    {
        stopping_ = false;
        turned_ = 0;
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

TEST_F(AnotherWriter, ListsFollowAnotherWritersCommitsWithoutAFalseAlarm)
{
    for (const char *mode : { "wal", "delete" }) {
        SCOPED_TRACE(mode);
        stop();
        db_path = dir.path() / fmt::format("tlg-{}.db", mode);
        sink = std::make_shared<RecordingSink>();
        ASSERT_TRUE(db::create_schema(raw()).has_value());
        ASSERT_EQ(raw().execAndGet(fmt::format("PRAGMA journal_mode = {}", mode)).getString(), mode);
        raw().exec("INSERT INTO cards (token) VALUES ('A1');"
                   "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) "
                   "VALUES (1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB')");
        start();
        start_writer();
        // Fewer in journal mode delete, where the two writers wait for each other's locks.
        const int commands = std::string_view(mode) == "wal" ? 100 : 25;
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
}

} // namespace
