// The six cells of each preview row.

#include <gtest/gtest.h>

#include "log_capture.h"
#include "report/report_engine_impl.h"
#include "report_fixture.h"

namespace {

using namespace std::chrono_literals;

// Weekday prefixes are Polish two-letter day names, so Monday 2024-01-01 prints as PN. The
// duration cell comes from the entry's own duration and is not worked out from start and end: the
// second entry runs 09:00 to 16:00 yet must show 08:00:00. Hours do not roll over into days, so
// 100h reads 100:00:00.
TEST(PreviewRows, OneRowPerEntryInListOrder)
{
    using test::at;
    // The fourth entry has no name and worker id 0; its row must still appear, with an empty first
    // cell.
    const std::vector<report::ReportEntry> entries = {
        { "Jan Kowalski", "Work", "", 8h, at("2024-01-01T08:00:00Z"), at("2024-01-01T16:00:00Z"), 1 },
        { "Jan Kowalski", "Błąd", "Błąd: podwójny Start", 8h, at("2024-01-03T09:00:00Z"), at("2024-01-03T16:00:00Z"),
            1 },
        { "Jan Kowalski", "Work", "Błąd: brak Stop (sesja niezamknięta)", 0s, at("2024-01-05T08:00:00Z"),
            at("2024-01-31T00:00:00Z"), 1 },
        { "", "Work", "", 0s, at("2024-01-07T08:00:00Z"), at("2025-06-10T14:23:45Z"), 0 },
        { "Jan Kowalski", "Remote", "", 100h, at("2024-01-02T00:00:00Z"), at("2024-01-06T04:00:00Z"), 1 },
    };
    // The capture has to exist before the call whose log line is checked.
    test::LogCapture log;
    const auto rows = report::report_table_rows(entries);
    const std::vector<report::PreviewRow> want = {
        { "Jan Kowalski", "PN 2024-01-01 08:00:00", "PN 2024-01-01 16:00:00", "08:00:00", "Work", "" },
        { "Jan Kowalski", "ŚR 2024-01-03 09:00:00", "ŚR 2024-01-03 16:00:00", "08:00:00", "Błąd",
            "Błąd: podwójny Start" },
        { "Jan Kowalski", "PT 2024-01-05 08:00:00", "ŚR 2024-01-31 00:00:00", "00:00:00", "Work",
            "Błąd: brak Stop (sesja niezamknięta)" },
        { "", "ND 2024-01-07 08:00:00", "WT 2025-06-10 14:23:45", "00:00:00", "Work", "" },
        { "Jan Kowalski", "WT 2024-01-02 00:00:00", "SO 2024-01-06 04:00:00", "100:00:00", "Remote", "" },
    };
    EXPECT_EQ(rows, want);
    EXPECT_TRUE(log.contains("[INFO] Creating report field table with 5 fields"));
    // An empty list gives no rows but still logs its line, with a count of 0.
    test::LogCapture empty_log;
    EXPECT_TRUE(report::report_table_rows({}).empty());
    EXPECT_TRUE(empty_log.contains("Creating report field table with 0 fields"));
}

} // namespace
