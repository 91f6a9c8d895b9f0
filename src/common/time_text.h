#pragma once
// Calendar dates and UTC time texts. The program reads the clock as UTC.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tlg {

// A calendar date as the UI globals hold it.
struct Date {
    int day = 1;
    int month = 1;
    int year = 1970;
    friend bool operator==(const Date &, const Date &) = default;
};

bool is_leap_year(int year);
int days_in_month(int month, int year);
bool is_valid_date(const Date &d);

// Reads exactly YYYY-MM-DD (a valid Gregorian date, nothing left over).
std::optional<Date> parse_date(std::string_view text);

// Reads exactly YYYY-MM-DDTHH:MM:SSZ (a valid date, hours 00-23, minutes and
// seconds 00-59, nothing before or after) as a UTC moment.
std::optional<std::chrono::sys_seconds> parse_utc_timestamp(std::string_view text);

// Midnight UTC at the start of `d`.
std::chrono::sys_seconds start_of_day(const Date &d);

// Two-letter Polish weekday ("PN" .. "ND") of the date in the first ten bytes of
// `text`; empty when they are not a valid date.
std::string weekday_abbrev(std::string_view text);

// Today's date in UTC.
Date today_utc();
Date date_of(std::chrono::system_clock::time_point t);

// HH:MM:SS of `t` in UTC.
std::string utc_hms(std::chrono::system_clock::time_point t);
// YYYY-MM-DDTHH:MM:SSZ of `t`.
std::string utc_timestamp(std::chrono::system_clock::time_point t);

} // namespace tlg
