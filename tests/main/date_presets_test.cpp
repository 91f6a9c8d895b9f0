/*
 * Checks the month presets and the all-time range against hand-written calendar dates. Each row
 * gives a day and the two whole months expected for it, both ends included.
 */
#include <gtest/gtest.h>

#include "main/date_presets.h"

namespace {

using tlg::Date;

TEST(DatePresets, CurrentAndPreviousMonth)
{
    // The rows sit on the edges of the calendar: January steps back into December of the year
    // before, and February ends on the 29th in 2024 and 2000 but on the 28th in 2023 and 2100, a
    // century year not divisible by 400.
    struct Case {
        Date today;
        shell::Period current, previous;
    } cases[] = {
        { { 10, 2, 2024 }, { { 1, 2, 2024 }, { 29, 2, 2024 } }, { { 1, 1, 2024 }, { 31, 1, 2024 } } },
        { { 15, 1, 2025 }, { { 1, 1, 2025 }, { 31, 1, 2025 } }, { { 1, 12, 2024 }, { 31, 12, 2024 } } },
        { { 1, 3, 2024 }, { { 1, 3, 2024 }, { 31, 3, 2024 } }, { { 1, 2, 2024 }, { 29, 2, 2024 } } },
        { { 20, 3, 2100 }, { { 1, 3, 2100 }, { 31, 3, 2100 } }, { { 1, 2, 2100 }, { 28, 2, 2100 } } },
        { { 31, 3, 2000 }, { { 1, 3, 2000 }, { 31, 3, 2000 } }, { { 1, 2, 2000 }, { 29, 2, 2000 } } },
        { { 5, 3, 2023 }, { { 1, 3, 2023 }, { 31, 3, 2023 } }, { { 1, 2, 2023 }, { 28, 2, 2023 } } },
        { { 31, 12, 2024 }, { { 1, 12, 2024 }, { 31, 12, 2024 } }, { { 1, 11, 2024 }, { 30, 11, 2024 } } },
        { { 30, 4, 2026 }, { { 1, 4, 2026 }, { 30, 4, 2026 } }, { { 1, 3, 2026 }, { 31, 3, 2026 } } },
        { { 9, 8, 2026 }, { { 1, 8, 2026 }, { 31, 8, 2026 } }, { { 1, 7, 2026 }, { 31, 7, 2026 } } },
    };
    // The day is printed on a mismatch, since the rows share one assertion.
    for (const auto &c : cases) {
        EXPECT_EQ(shell::current_month(c.today), c.current)
            << c.today.day << "." << c.today.month << "." << c.today.year;
        EXPECT_EQ(shell::previous_month(c.today), c.previous)
            << c.today.day << "." << c.today.month << "." << c.today.year;
    }
    EXPECT_EQ(shell::whole_range(), (shell::Period { { 1, 1, 2000 }, { 31, 12, 2099 } }));
}

} // namespace
