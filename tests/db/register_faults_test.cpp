// One fault of the register, one message: a command whose database failed says
// so once, and a register the worker can no longer read is told only by the
// message that it cannot go on. The reports preview tells its database errors as
// every command does, while a name that is no worker's stays silent.

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "log_capture.h"
#include "report/report_engine_impl.h"
#include "statement_interrupter.h"

namespace {

using namespace test;
using Strings = std::vector<std::string>;

constexpr const char *cannot_go_on = "Nie można korzystać z bazy danych. Błąd bazy danych: ";

db::GenerateReportTable preview(std::string name)
{
    return { std::move(name), { 1, 3, 2024 }, { 31, 3, 2024 }, 720 };
}

class RegisterFaults : public DbWorkerTest {
protected:
    db::GenerateReport report_file()
    {
        db::GenerateReport c;
        c.worker_name = "Jan Kowalski";
        c.date_from = { 1, 3, 2024 };
        c.date_to = { 31, 3, 2024 };
        c.device_type = 720;
        c.options.path = (dir.path() / "raport.csv").string();
        return c;
    }
    void start_with_reports()
    {
        report::EngineOptions options;
        options.opener = [](const std::string &) {}; // no report is written here to open
        options.clock = [] { return std::chrono::sys_days { std::chrono::year { 2024 } / 4 / 1 }; };
        start(report::make_report_engine(options));
    }
    void seed()
    {
        run(db::AddWorker { "Jan", "Kowalski", "", "" });
        run(db::AddDevice { "AA:BB", 720 });
        run(db::AddCard { "00000000AB", std::string("Jan Kowalski") });
        run(db::SaveDeviceEvents { 720,
            { { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000AB" },
                { "2024-03-05T16:00:00Z", "Stop", "RFID", "00000000AB" } },
            "AA:BB" });
    }
    // Another program overwrites every byte of tlg.db while the worker has it open.
    void damage()
    {
        const auto size = std::filesystem::file_size(db_path);
        std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(size, '\x5a');
    }
};

TEST_F(RegisterFaults, ARegisterDamagedUnderTheWorkerIsToldByOneMessage)
{
    struct Case {
        const char *what;
        db::DbCommand command;
    } cases[] = {
        { "adding a worker", db::AddWorker { "Anna", "Nowak", "", "" } },
        { "deleting an event", db::DeleteEvent { 1 } },
        { "correcting an event",
            db::EditEvent { 2, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:05:00Z", "Stop" } },
        { "the reports preview", preview("Jan Kowalski") },
        { "a report file", report_file() },
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        std::filesystem::remove(db_path);
        sink = std::make_shared<RecordingSink>();
        start_with_reports();
        seed();
        damage();
        const auto from = sink->size();
        ASSERT_TRUE(tx.send(c.command).has_value());
        worker.join(); // it cannot go on, and ends
        const auto notes = sink->notes();
        const auto told = user_errors({ notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end() });
        ASSERT_EQ(told.size(), 1u) << fmt::format("{}", fmt::join(told, " | "));
        EXPECT_EQ(told[0].rfind(cannot_go_on, 0), 0u) << told[0];
        EXPECT_NE(told[0].find("file is not a database"), std::string::npos) << told[0];
    }
}

// The preview's read fails while the register itself is sound: the worker goes on.
TEST_F(RegisterFaults, APreviewWhoseReadFailsIsToldOnceAndTheWorkerGoesOn)
{
    StatementInterrupter interrupter(db_path.string());
    start_with_reports();
    ASSERT_TRUE(interrupter.watching());
    seed();
    const auto shown = run(preview("Jan Kowalski"));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<ReportTableNote>(shown[0]));

    interrupter.arm();
    LogCapture log;
    const auto own = run(preview("Jan Kowalski"));
    ASSERT_TRUE(interrupter.interrupted().has_value());
    // No new rows for the preview, only the message, once.
    EXPECT_EQ(own.size(), 1u);
    EXPECT_EQ(user_errors(own),
        Strings { "Nie wykonano polecenia: przygotowanie podglądu raportu. Błąd bazy danych: interrupted." });
    EXPECT_FALSE(log.contains("(ignored)")) << log.text();

    // The next preview reads the register as before.
    const auto again = run(preview("Jan Kowalski"));
    ASSERT_EQ(again.size(), 1u);
    const auto *table = std::get_if<ReportTableNote>(&again[0]);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->entries, std::get<ReportTableNote>(shown[0]).entries);
}

// A name the preview cannot report stays the preview's own case: logged, not told.
TEST_F(RegisterFaults, APreviewOfANameThatIsNoWorkersSaysNothing)
{
    start_with_reports();
    seed();
    struct Case {
        const char *name, *reason;
    } cases[] = { { "Jan", "Invalid worker name format" }, { "Brak Ktos", "Query returned no rows" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_TRUE(run(preview(c.name)).empty());
        EXPECT_TRUE(log.contains(fmt::format("[INFO] GenerateReportTable error (ignored): {}", c.reason)))
            << log.text();
    }
}

} // namespace
