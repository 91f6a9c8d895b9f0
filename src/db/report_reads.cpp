#include "db/report_reads.h"

#include <fmt/format.h>


namespace db {
namespace {

// Two days: an offset moves a stamp by less than one.
constexpr std::chrono::days margin { 2 };

// In whole days: a day thousands of years away has no clock time in nanoseconds.
std::optional<std::string> day_text(std::chrono::sys_seconds t)
{
    const std::chrono::year_month_day d { std::chrono::floor<std::chrono::days>(t) };
    const int year = static_cast<int>(d.year());
    if (year < 0 || year > 9999)
        return std::nullopt;
    return fmt::format("{:04}-{:02}-{:02}", year, static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

} // namespace

ReportTextBounds report_text_bounds(std::chrono::sys_seconds first, std::chrono::sys_seconds after_last)
{
    return { day_text(first - margin), day_text(after_last + margin) };
}

} // namespace db
