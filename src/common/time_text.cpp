/*
 * Converts between clock moments, calendar dates and their fixed-width texts, all in UTC. The
 * parsers check length and separators first, then read the digits, and let is_valid_date judge the
 * calendar. parse_utc_timestamp and weekday_abbrev both build on parse_date, and utc_timestamp
 * joins date_of with utc_hms.
 */
#include "time_text.h"

#include <fmt/format.h>

namespace tlg {

// 2000 is a leap year, 1900 is not.
bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month, int year)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return is_leap_year(year) ? 29 : 28;
    // 0 days for a month outside 1 to 12, so no day can be valid in it.
    default:
        return 0;
    }
}

bool is_valid_date(const Date &d)
{
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in_month(d.month, d.year);
}

Date date_of(std::chrono::system_clock::time_point t)
{
    // floor goes to the earlier midnight before 1970 too: one second before the epoch is
    // 1969-12-31, where a plain cast would give 1970-01-01.
    const std::chrono::year_month_day ymd { std::chrono::floor<std::chrono::days>(t) };
    return Date { static_cast<int>(static_cast<unsigned>(ymd.day())),
        static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(ymd.year()) };
}

namespace {
// The decimal number in t[from, from + n), or -1 when a character is not a digit.
int digits(std::string_view t, std::size_t from, std::size_t n)
{
    // The range is not checked against the text, so callers must test its length first. At most
    // four digits are asked for, far from overflowing an int.
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        v = v * 10 + (t[i] - '0');
    }
    return v;
}
} // namespace

std::optional<Date> parse_date(std::string_view t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    const Date d { digits(t, 8, 2), digits(t, 5, 2), digits(t, 0, 4) };
    // is_valid_date does not look at the sign of the year, so a failed year (-1) is caught here; a
    // failed day or month falls below 1 there.
    if (d.year < 0 || !is_valid_date(d))
        return std::nullopt;
    return d;
}

std::chrono::sys_seconds start_of_day(const Date &d)
{
    // `d` must be a valid date: the casts to unsigned and the day count take it unchecked.
    const std::chrono::year_month_day ymd { std::chrono::year { d.year },
        std::chrono::month { static_cast<unsigned>(d.month) }, std::chrono::day { static_cast<unsigned>(d.day) } };
    return std::chrono::sys_seconds { std::chrono::sys_days { ymd }.time_since_epoch() };
}

std::optional<std::chrono::sys_seconds> parse_utc_timestamp(std::string_view t)
{
    // The length test comes first, so the fixed positions read here and by digits exist.
    if (t.size() != 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    const auto date = parse_date(t.substr(0, 10));
    const int h = digits(t, 11, 2), m = digits(t, 14, 2), s = digits(t, 17, 2);
    if (!date || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    return start_of_day(*date) + std::chrono::hours { h } + std::chrono::minutes { m } + std::chrono::seconds { s };
}

std::string weekday_abbrev(std::string_view text)
{
    static constexpr const char *names[] = { "PN", "WT", "ŚR", "CZ", "PT", "SO", "ND" };
    // Longer text is fine, so a whole timestamp can be passed.
    if (text.size() < 10)
        return {};
    const auto d = parse_date(text.substr(0, 10));
    if (!d)
        return {};
    const std::chrono::sys_days day = std::chrono::year_month_day { std::chrono::year { d->year },
        std::chrono::month { static_cast<unsigned>(d->month) }, std::chrono::day { static_cast<unsigned>(d->day) } };
    // 1970-01-01 was a Thursday (index 3 with Monday as 0).
    const long long n = day.time_since_epoch().count();
    // % keeps the sign of a negative day count, hence the second step: 1969-12-28 is day -4, which
    // gives -1, then 6, "ND". Day 0 gives 3, "CZ".
    return names[((n + 3) % 7 + 7) % 7];
}

Date today_utc()
{
    return date_of(std::chrono::system_clock::now());
}

std::string utc_hms(std::chrono::system_clock::time_point t)
{
    // Floored, so the time since midnight is never negative, even before 1970.
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::hh_mm_ss hms { std::chrono::floor<std::chrono::seconds>(t - day) };
    return fmt::format("{:02}:{:02}:{:02}", hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

std::string utc_timestamp(std::chrono::system_clock::time_point t)
{
    const Date d = date_of(t);
    return fmt::format("{:04}-{:02}-{:02}T{}Z", d.year, d.month, d.day, utc_hms(t));
}

} // namespace tlg
