// A report given up because the program is ending: its rows' read, its
// typesetting and drawing stop when asked, and a closed gate makes no file
// (the earlier one under the name stays) and opens none.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/toolkit_gate.h"
#include "report/day_grouping.h"
#include "report/report_data.h"
#include "report/report_writer.h"
#include "report/typeset/compile.h"
#include "report_fixture.h"

namespace {

namespace fs = std::filesystem;

// One eight-hour entry for each of the 31 days, so the table of days is long enough for a stop to
// fall inside it.
std::vector<report::ReportEntry> month_of_work()
{
    std::vector<report::ReportEntry> entries;
    for (int d = 1; d <= 31; ++d) {
        const auto s = test::at(fmt::format("2025-05-{:02}T08:00:00Z", d));
        const auto e = test::at(fmt::format("2025-05-{:02}T16:00:00Z", d));
        entries.push_back({ "Jan Kowalski", "Work", "", e - s, s, e, 1 });
    }
    return entries;
}

report::ReportRequest request(const std::string &path)
{
    report::ReportRequest r;
    r.worker_name = "Jan Kowalski";
    r.path = path;
    r.from = { 1, 5, 2025 };
    r.to = { 31, 5, 2025 };
    return r;
}

// The order of a directory listing is unspecified, so comparing the result with a fixed vector
// works only while a single name is expected.
std::vector<std::string> folder(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(AbandonedReport, AClosedGateMakesNoFileAndOpensNone)
{
    for (const char *name : { "raport.csv", "raport.xlsx", "raport.pdf" }) {
        SCOPED_TRACE(name);
        test::TempFolder dir;
        const std::string path = dir.file(name);
        // The temporary stream closes at the end of this statement, so the earlier text is on disk
        // before the report is attempted.
        std::ofstream(path) << "earlier";
        tlg::ToolkitGate gate;
        gate.close();
        int opened = 0;
        report::TypesettingOptions typesetting;
        typesetting.root_dir = dir.path().string();
        const auto written = report::write_report_file(
            request(path), month_of_work(), [&](const std::string &) { ++opened; }, typesetting, &gate);
        // Has to stop the test on failure, because the next line reads the error, which only a
        // failed result holds.
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), report::abandoned_at_exit);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(test::read_file(path), "earlier") << "the file under the name is left as it was";
        EXPECT_EQ(folder(dir.path()), std::vector<std::string> { name }) << "no temporary file is left";
    }
}

TEST(AbandonedReport, TypesettingAndDrawingStopWhenAsked)
{
    const std::string markup = report::pdf_report_markup(request("x.pdf"), report::day_summaries(month_of_work()));
    report::TypesettingOptions options;
    auto env = typeset::make_environment(markup, options);
    // The first 20 questions are answered with false and the 21st with true, so compilation gets
    // under way before it is told to stop.
    int asked = 0;
    // Past the header rows, inside the table of days.
    const auto doc = typeset::compile(*env, [&] { return ++asked > 20; });
    EXPECT_FALSE(doc);
    // Tells a requested stop from some other failure: a compile that broke down earlier would
    // leave the count at 20 or less.
    EXPECT_GT(asked, 20);

    // The same markup compiles when nothing asks it to stop, so the failure above cannot come from
    // the markup itself.
    auto whole = typeset::compile(*typeset::make_environment(markup, options));
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_TRUE(typeset::export_pdf(*whole, [] { return false; }));
    EXPECT_FALSE(typeset::export_pdf(*whole, [] { return true; }));
}

TEST(AbandonedReport, TheReadOfRowsStopsBetweenChunksAndGivesNoResult)
{
    test::TempFolder dir;
    test::ReportDb rdb(dir.path() / "tlg.db");
    const auto worker = rdb.worker("Jan", "Kowalski");
    const auto card = rdb.card("00000000AA", worker);
    // Start and Stop alternate minute by minute, 120 events a day over 25 days. For example, i =
    // 125 is a Stop on 2 May at 08:05. The number of rows matters: the read must be long enough to
    // be asked again while it runs.
    for (int i = 0; i < 3000; ++i)
        rdb.event(card, fmt::format("2025-05-{:02}T{:02}:{:02}:00Z", 1 + i / 120, i / 60 % 2 + 8, i % 60),
            i % 2 ? "Stop" : "Start");
    const auto now = test::at("2025-06-01T00:00:00Z");
    // The first ask is before the read: the stop comes inside it.
    int asked = 0;
    const auto stop_in_the_read = [&] { return ++asked > 1; };
    int results = 0;
    report::workers_report_data(
        rdb.db(), { "Jan Kowalski" }, 720, { 1, 5, 2025 }, { 31, 5, 2025 }, now,
        [&](const std::string &, report::WorkerReport) { ++results; }, nullptr, stop_in_the_read);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(asked, 2) << "asked once before the read and once within it";

    // The counter is shared by both reads through the lambda, so it goes back to zero to let the
    // first question pass again.
    asked = 0;
    const auto single = report::worker_report_data(
        rdb.db(), "Jan Kowalski", 720, { 1, 5, 2025 }, { 31, 5, 2025 }, now, stop_in_the_read);
    ASSERT_FALSE(single);
    EXPECT_EQ(single.error(), report::abandoned_at_exit);

    // The control: the same rows and period with a stop that never comes must give entries, so the
    // empty outcomes above are due to the stop.
    const auto unstopped = report::worker_report_data(
        rdb.db(), "Jan Kowalski", 720, { 1, 5, 2025 }, { 31, 5, 2025 }, now, [] { return false; });
    ASSERT_TRUE(unstopped) << unstopped.error();
    EXPECT_FALSE(unstopped->empty());
}

} // namespace
