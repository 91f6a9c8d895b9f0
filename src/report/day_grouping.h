#pragma once
// Entries grouped by the UTC day of their start, summed per kind, and the
// text forms of durations and dates that the writers and the preview share.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/time_text.h"
#include "db/report_entry.h"

namespace report {

using Duration = std::chrono::nanoseconds;

// Key order is date order; nothing may rely on walking it in any order, though.
using DayMap = std::map<std::string, std::vector<ReportEntry>>;

struct DaySums {
    Duration work { 0 };
    Duration breaks { 0 };
    Duration remote { 0 };
    friend bool operator==(const DaySums &, const DaySums &) = default;
};

struct DaySummary {
    std::string day;
    Duration work { 0 };
    Duration breaks { 0 };
    Duration remote { 0 };
    std::optional<DateTime> first_start;
    std::optional<DateTime> last_end;
};

std::string day_key(DateTime t);
DayMap group_rows_by_day(std::vector<ReportEntry> entries);
std::map<std::string, DaySums> sum_durations(const DayMap &days);

// Sorted by day, one per day that has an entry.
std::vector<DaySummary> day_summaries(const std::vector<ReportEntry> &entries);

std::int64_t whole_seconds(Duration d);
std::string format_hhmm(std::int64_t seconds);
std::string format_hhmmss(std::int64_t seconds);
std::string format_day_label(tlg::Date d);

// DD.MM.YYYY, the period as the CSV and XLSX reports print it.
std::string format_period_date(tlg::Date d);
// HH:MM and HH:MM:SS of a moment (UTC).
std::string format_time_hhmm(DateTime t);
std::string format_time_hhmmss(DateTime t);
// YYYY-MM-DD HH:MM and YYYY-MM-DD HH:MM:SS.
std::string format_date_hhmm(DateTime t);
std::string format_date_hhmmss(DateTime t);

} // namespace report
