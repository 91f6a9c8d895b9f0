// A register kept by an older version, whose download stored a deleted or
// corrected reading again: the reading has a "DELETED" row and a "USB" twin.
// Deleting, correcting or restoring either row does what the user asked,
// leaves one row for the reading and says nothing.

#include <algorithm>
#include <filesystem>

#include <SQLiteCpp/Statement.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "report/report_engine_impl.h"

namespace {

using namespace test;

class TwinRows : public DbWorkerTest {
protected:
    // Rows 1 (the reading as the user deleted or corrected it) and 3 (the same reading
    // downloaded again) are twins; 2 is the user's correction of 1; 4 ends the day.
    void open_old_register(bool corrected)
    {
        stop();
        std::filesystem::remove(db_path);
        sink = std::make_shared<RecordingSink>();
        {
            auto made = db::open_connection(db_path.string());
            ASSERT_TRUE(made.has_value());
            auto &old = **made;
            ASSERT_TRUE(db::create_schema(old).has_value());
            old.exec("INSERT INTO workers (id, first_name, last_name, position, department) "
                     "VALUES (1, 'Jan', 'Kowalski', '', '')");
            old.exec("INSERT INTO devices (id, mac, alias, model_number) VALUES (1, 'AA:BB', '', 720)");
            old.exec("INSERT INTO cards (id, token, worker_id) VALUES (1, '00000000AB', 1)");
            old.exec("INSERT INTO events (id, card_id, device_id, occurred_at, event_type, event_marker, "
                     "event_source) VALUES (1, 1, 1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'DELETED'), "
                     "(3, 1, 1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB'), "
                     "(4, 1, 1, '2024-03-05T16:00:00Z', 'RFID', 'Stop', 'USB')");
            if (corrected)
                old.exec("INSERT INTO events (id, card_id, worker_id, occurred_at, event_type, event_marker, "
                         "event_source, based_on_event_id) "
                         "VALUES (2, 1, 1, '2024-03-05T08:00:00Z', 'RFID', 'Start', 'APP', 1)");
        }
        report::EngineOptions options;
        options.clock = [] { return std::chrono::sys_days { std::chrono::year { 2024 } / 3 / 10 }; };
        start(report::make_report_engine(options));
    }
    // Each row as "id origin moment action", with "→link" for a correction.
    std::vector<std::string> table_rows()
    {
        SQLite::Statement q(
            raw(), "SELECT id, event_source, occurred_at, event_marker, based_on_event_id FROM events ORDER BY id");
        std::vector<std::string> out;
        while (q.executeStep())
            out.push_back(fmt::format("{} {} {} {}{}", q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                q.getColumn(2).getString().substr(11, 5), q.getColumn(3).getString(),
                q.getColumn(4).isNull() ? std::string() : fmt::format(" →{}", q.getColumn(4).getInt64())));
        return out;
    }
    std::vector<std::string> snapshot_rows()
    {
        std::vector<db::EventRecord> events(state().events.begin(), state().events.end());
        std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        std::vector<std::string> out;
        for (const auto &e : events)
            out.push_back(
                fmt::format("{} {} {} {}", e.id, e.event_source, e.occurred_at.substr(11, 5), e.event_marker));
        return out;
    }
    // The day's report as the preview computes it: each entry as "kind start-end remark".
    std::vector<std::string> report()
    {
        const auto notes = run(db::GenerateReportTable { "Jan Kowalski", { 5, 3, 2024 }, { 5, 3, 2024 }, 720 });
        std::vector<std::string> out;
        for (const auto &n : notes)
            if (const auto *table = std::get_if<ReportTableNote>(&n))
                for (const auto &e : table->entries)
                    out.push_back(fmt::format("{} {:%H:%M}-{:%H:%M}{}", e.kind, e.start, e.end,
                        e.remarks.empty() ? std::string() : " " + e.remarks));
        return out;
    }
};

db::EditEvent correct_reading_3()
{
    return { 3, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:05:00Z", "Start" };
}

using Strings = std::vector<std::string>;

TEST_F(TwinRows, EachCommandLeavesOneRowForTheReadingAndSaysNothing)
{
    struct Case {
        const char *what;
        bool corrected;
        db::DbCommand command;
        Strings rows;
        Strings report;
    } cases[] = {
        { "deleting the recorder row of a deleted reading", false, db::DeleteEvent { 3 },
            { "1 DELETED 07:58 Start", "4 USB 16:00 Stop" },
            { "Błąd 16:00-16:00 Błąd: Stop bez poprzedzającego Start" } },
        { "correcting the recorder row of a deleted reading", false, correct_reading_3(),
            { "1 DELETED 07:58 Start", "4 USB 16:00 Stop", "5 APP 08:05 Start →1" }, { "Work 08:05-16:00" } },
        { "restoring the deleted row", false, db::DeleteEvent { 1 }, { "3 USB 07:58 Start", "4 USB 16:00 Stop" },
            { "Work 07:58-16:00" } },
        { "deleting the recorder row of a corrected reading", true, db::DeleteEvent { 3 },
            { "1 DELETED 07:58 Start", "2 APP 08:00 Start →1", "4 USB 16:00 Stop" }, { "Work 08:00-16:00" } },
        // The new correction takes the place of the earlier one, as a correction of a correction does.
        { "correcting the recorder row of a corrected reading", true, correct_reading_3(),
            { "1 DELETED 07:58 Start", "4 USB 16:00 Stop", "5 APP 08:05 Start →1" }, { "Work 08:05-16:00" } },
        { "restoring the corrected row", true, db::DeleteEvent { 1 }, { "3 USB 07:58 Start", "4 USB 16:00 Stop" },
            { "Work 07:58-16:00" } },
        // Deleting the correction brings its reading back, which the twin already is.
        { "deleting the correction", true, db::DeleteEvent { 2 }, { "3 USB 07:58 Start", "4 USB 16:00 Stop" },
            { "Work 07:58-16:00" } },
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_old_register(c.corrected);
        const auto own = run(c.command);
        EXPECT_EQ(user_errors(own), Strings {});
        EXPECT_EQ(snapshots(own).size(), 1u);
        EXPECT_EQ(table_rows(), c.rows);
        Strings shown = c.rows;
        for (auto &row : shown)
            if (const auto arrow = row.find(" →"); arrow != std::string::npos)
                row.erase(arrow);
        EXPECT_EQ(snapshot_rows(), shown);
        EXPECT_EQ(report(), c.report);
    }
}

// Before any command the reading counts once: the report skips the deleted twin.
TEST_F(TwinRows, AReadingStoredTwiceCountsOnce)
{
    open_old_register(false);
    EXPECT_EQ(report(), Strings { "Work 07:58-16:00" });
    // Once it is cleared, the next delete and restore of the reading work as for any other.
    run(db::DeleteEvent { 1 });
    EXPECT_EQ(user_errors(run(db::DeleteEvent { 3 })), Strings {});
    EXPECT_EQ(table_rows(), (Strings { "3 DELETED 07:58 Start", "4 USB 16:00 Stop" }));
    EXPECT_EQ(user_errors(run(db::DeleteEvent { 3 })), Strings {});
    EXPECT_EQ(table_rows(), (Strings { "3 USB 07:58 Start", "4 USB 16:00 Stop" }));
}

} // namespace
