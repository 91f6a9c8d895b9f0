/*
 * Periods are pairs of first and last day, computed from the caller's date without reading a
 * clock.
 */
#include "main/date_presets.h"

namespace shell {

Period current_month(tlg::Date today)
{
    return { tlg::Date { 1, today.month, today.year },
        tlg::Date { tlg::days_in_month(today.month, today.year), today.month, today.year } };
}

Period previous_month(tlg::Date today)
{
    // January steps back a year: 15.1.2025 gives 1.12.2024 to 31.12.2024.
    if (today.month == 1)
        return { tlg::Date { 1, 12, today.year - 1 }, tlg::Date { 31, 12, today.year - 1 } };
    const int m = today.month - 1;
    // The day of today is ignored, so 31.5.2025 gives 1.4.2025 to 30.4.2025.
    return { tlg::Date { 1, m, today.year }, tlg::Date { tlg::days_in_month(m, today.year), m, today.year } };
}

Period whole_range()
{
    return { tlg::Date { 1, 1, 2000 }, tlg::Date { 31, 12, 2099 } };
}

} // namespace shell
