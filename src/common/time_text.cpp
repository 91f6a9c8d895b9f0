#include "time_text.h"

#include <fmt/format.h>

namespace tlg {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return is_leap_year(year) ? 29 : 28;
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
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
    return Date{static_cast<int>(static_cast<unsigned>(ymd.day())),
                static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(ymd.year())};
}

Date today_utc() { return date_of(std::chrono::system_clock::now()); }

std::string utc_hms(std::chrono::system_clock::time_point t)
{
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(t - day)};
    return fmt::format("{:02}:{:02}:{:02}", hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

std::string utc_timestamp(std::chrono::system_clock::time_point t)
{
    const Date d = date_of(t);
    return fmt::format("{:04}-{:02}-{:02}T{}Z", d.year, d.month, d.day, utc_hms(t));
}

} // namespace tlg
