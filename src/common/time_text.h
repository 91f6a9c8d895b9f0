#pragma once
// Calendar dates and UTC time texts. The program reads the clock as UTC.

#include <chrono>
#include <cstdint>
#include <string>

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

// Today's date in UTC.
Date today_utc();
Date date_of(std::chrono::system_clock::time_point t);

// HH:MM:SS of `t` in UTC.
std::string utc_hms(std::chrono::system_clock::time_point t);
// YYYY-MM-DDTHH:MM:SSZ of `t`.
std::string utc_timestamp(std::chrono::system_clock::time_point t);

} // namespace tlg
