// Day keys, per-day sums and the text forms of durations and dates.

#include <gtest/gtest.h>

#include "report/day_grouping.h"
#include "report_fixture.h"

namespace {

using namespace std::chrono_literals;
using report::ReportEntry;

// Duration and end are independent. With no end given, it is the start plus the duration, rounded
// down to a whole second, so 600 ms from 12:00:00 ends at 12:00:00. A given end leaves the
// duration alone, which is how an open entry can last 0 s and still end months later.
ReportEntry make(
    const std::string &kind, const std::string &start, std::chrono::nanoseconds d, const std::string &end = "")
{
    const auto s = test::at(start);
    return ReportEntry { "Jan Kowalski", kind, "", d, s,
        end.empty() ? std::chrono::floor<std::chrono::seconds>(s + d) : test::at(end), 1 };
}

TEST(DurationText, HoursUncappedAndSignsOnEveryPart)
{
    struct Case {
        std::int64_t seconds;
        const char *hhmm, *hhmmss;
    };
    // Each part is divided with truncation toward zero and keeps its own sign: -5400 s is -1 hour
    // and -30 minutes, hence -1:-30. A part that comes to zero shows no sign, so -90 s begins with
    // 00. Hours go past 24 without a limit, and the short form drops the seconds.
    const Case cases[] = {
        { 0, "00:00", "00:00:00" },
        { 59, "00:00", "00:00:59" },
        { 3723, "01:02", "01:02:03" },
        { 86399, "23:59", "23:59:59" },
        { 8 * 3600 + 5 * 60 + 3, "08:05", "08:05:03" },
        { 27 * 3600, "27:00", "27:00:00" },
        { 360000, "100:00", "100:00:00" },
        { -5400, "-1:-30", "-1:-30:00" },
        { -90, "00:-1", "00:-1:-30" },
        { -3601, "-1:00", "-1:00:-1" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(report::format_hhmm(c.seconds), c.hhmm) << c.seconds;
        EXPECT_EQ(report::format_hhmmss(c.seconds), c.hhmmss) << c.seconds;
    }
}

TEST(DateText, DayLabelsAndPeriodDates)
{
    struct Case {
        tlg::Date d;
        const char *label, *period;
    };
    // The dates cover all seven weekdays, and 29 February 2000 checks a leap day in a century
    // year.
    const Case cases[] = {
        { { 1, 1, 2024 }, "PN 01-01-2024", "01.01.2024" },
        { { 14, 12, 2025 }, "ND 14-12-2025", "14.12.2025" },
        { { 29, 2, 2000 }, "WT 29-02-2000", "29.02.2000" },
        { { 31, 5, 2024 }, "PT 31-05-2024", "31.05.2024" },
        { { 5, 3, 2025 }, "ŚR 05-03-2025", "05.03.2025" },
        { { 6, 3, 2025 }, "CZ 06-03-2025", "06.03.2025" },
        { { 8, 3, 2025 }, "SO 08-03-2025", "08.03.2025" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(report::format_day_label(c.d), c.label);
        EXPECT_EQ(report::format_period_date(c.d), c.period);
    }
}

TEST(DayGrouping, EntriesCountOnTheUtcDayOfTheirStart)
{
    // The first entry runs from 23:00 to 01:00 but belongs wholly to 30 March, the day on which it
    // starts; it is not split at midnight.
    const std::vector<ReportEntry> entries = {
        make("Work", "2025-03-30T23:00:00Z", 2h),
        make("Work", "2025-03-31T08:00:00Z", 1h + 59min + 30s),
        make("Break", "2025-03-31T10:00:00Z", 15min),
        make("Work", "2025-03-31T12:00:00Z", 1h + 59min + 30s),
        make("Remote", "2025-03-31T14:00:00Z", 1h),
        make("Błąd", "2025-03-31T15:00:00Z", 3h),
        make("Błąd", "2025-04-02T09:00:00Z", 0s),
        make("work", "2025-04-02T10:00:00Z", 1h),
    };
    auto days = report::group_rows_by_day(entries);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days.at("2025-03-30").size(), 1u);
    EXPECT_EQ(days.at("2025-03-31").size(), 5u);
    EXPECT_EQ(days.at("2025-03-31")[2].kind, "Work"); // input order kept
    const auto sums = report::sum_durations(days);
    EXPECT_EQ(sums.at("2025-03-30"), (report::DaySums { 2h, 0s, 0s }));
    // Twice 1:59:30 makes 3:59:00 of work, followed by the break and the remote hour. The three
    // hours of the error row are in none of the sums.
    EXPECT_EQ(sums.at("2025-03-31"), (report::DaySums { 3h + 59min, 15min, 1h }));
    EXPECT_EQ(sums.at("2025-04-02"), (report::DaySums {})); // only an error row and a miscased kind
    EXPECT_EQ(report::format_hhmm(report::whole_seconds(sums.at("2025-03-31").work)), "03:59");
    EXPECT_TRUE(report::group_rows_by_day({}).empty());
}

TEST(DayGrouping, SummariesAreSortedAndSpanAllEntriesOfTheDay)
{
    const std::vector<ReportEntry> entries = {
        make("Work", "2025-02-01T08:00:00Z", 1h),
        make("Work", "2025-01-31T09:00:00Z", 1h),
        make("Błąd", "2025-01-31T07:00:00Z", 0s),
        make("Work", "2025-01-31T10:00:00Z", 0s, "2025-06-10T14:23:45Z"), // open: ends at computation time
        make("Work", "2025-01-31T11:00:00Z", 500ms),
        make("Work", "2025-01-31T12:00:00Z", 600ms),
    };
    const auto days = report::day_summaries(entries);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, "2025-01-31");
    EXPECT_EQ(days[1].day, "2025-02-01");
    // The earliest start comes from the error row, which adds no work but still widens the day.
    EXPECT_EQ(days[0].first_start, test::at("2025-01-31T07:00:00Z"));
    // The latest end comes from the open entry, although its duration is zero.
    EXPECT_EQ(days[0].last_end, test::at("2025-06-10T14:23:45Z"));
    // The parts of 500 ms and 600 ms are added before rounding down, which gives 3601 s. Rounding
    // each entry first would give 3600.
    EXPECT_EQ(days[0].work, 1h + 1100ms); // fractions carry into seconds
    EXPECT_EQ(report::whole_seconds(days[0].work), 3601);
    // The year is padded to four digits, so keys compared as text keep the order of the dates.
    EXPECT_EQ(report::day_key(test::at("0999-12-31T23:59:59Z")), "0999-12-31");
}

} // namespace
