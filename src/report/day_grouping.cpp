/*
 * Turns UTC moments into calendar parts, gathers entries under the day they start on, and prints
 * durations and dates. There are two ways to per-day figures: group_rows_by_day moves the entries
 * into a DayMap that sum_durations then adds up, while day_summaries makes one pass over entries
 * it leaves in place. Both add by kind through the same helper and name days with day_key, so
 * their sums and keys agree. An entry that runs past midnight counts whole on its first day.
 */
#include "report/day_grouping.h"

#include <algorithm>

#include <fmt/format.h>

namespace report {
namespace {

struct Civil {
    int year;
    unsigned month, day;
    long long hour, minute, second;
};

Civil civil(DateTime t)
{
    // Floor, not truncation, so a moment before 1970 falls on the right day: one second before the
    // epoch gives day -1 and secs 86399, never a negative time of day.
    const auto days = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd { days };
    const long long secs = (t - days).count();
    return { static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        secs / 3600, secs / 60 % 60, secs % 60 };
}

// "%02d" of a signed part: the minus sign counts towards the width.
std::string two(long long v)
{
    return fmt::format("{:02}", v);
}

std::string year_text(int y)
{
    // The sign is taken off first because fmt counts it in the width: -5 would print as "-005"
    // instead of "-0005".
    return y < 0 ? fmt::format("-{:04}", -y) : fmt::format("{:04}", y);
}

// An entry's duration added to the sum of its kind; other kinds count nowhere.
template <typename Sums> void add_duration(Sums &s, const ReportEntry &e)
{
    if (e.kind == "Work")
        s.work += e.duration;
    else if (e.kind == "Break")
        s.breaks += e.duration;
    else if (e.kind == "Remote")
        s.remote += e.duration;
}

} // namespace

std::string day_key(DateTime t)
{
    const auto c = civil(t);
    return fmt::format("{}-{:02}-{:02}", year_text(c.year), c.month, c.day);
}

DayMap group_rows_by_day(std::vector<ReportEntry> entries)
{
    DayMap days;
    for (auto &e : entries) {
        auto key = day_key(e.start);
        days[key].push_back(std::move(e));
    }
    return days;
}

std::map<std::string, DaySums> sum_durations(const DayMap &days)
{
    std::map<std::string, DaySums> sums;
    for (const auto &[key, list] : days) {
        DaySums s;
        for (const auto &e : list)
            add_duration(s, e);
        sums.emplace(key, s);
    }
    return sums;
}

std::vector<DaySummary> day_summaries(const std::vector<ReportEntry> &entries)
{
    // By the day's number, the entries left where they are: a day's key text is made once a day.
    std::map<std::chrono::sys_days, DaySummary> by_day;
    // Remembers the previous entry's day, so a run of entries of one day needs a single lookup.
    // Inserting into a std::map leaves its iterators valid.
    auto last = by_day.end();
    for (const auto &e : entries) {
        const auto day = std::chrono::floor<std::chrono::days>(e.start);
        // A day that comes back later finds its old summary: for days 5, 5, 6, 5 the map is
        // searched three times and holds two summaries.
        if (last == by_day.end() || last->first != day)
            last = by_day.try_emplace(day).first;
        DaySummary &d = last->second;
        add_duration(d, e);
        if (!d.first_start || e.start < *d.first_start)
            d.first_start = e.start;
        if (!d.last_end || e.end > *d.last_end)
            d.last_end = e.end;
    }
    std::vector<DaySummary> out;
    out.reserve(by_day.size());
    for (auto &[day, d] : by_day) {
        // first_start has a value here, since a summary is made only for an entry, which sets it
        // at once.
        d.day = day_key(*d.first_start);
        out.push_back(std::move(d));
    }
    // Text order differs from the map's date order outside the years 0 to 9999: "10000-01-01"
    // sorts before "9999-12-31". Sorting by text gives the order of DayMap's keys.
    std::sort(out.begin(), out.end(), [](const DaySummary &a, const DaySummary &b) { return a.day < b.day; });
    return out;
}

std::int64_t whole_seconds(Duration d)
{
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

// Hours do not wrap at 24 and odd seconds are dropped: 90059 gives "25:00".
std::string format_hhmm(std::int64_t s)
{
    return two(s / 3600) + ":" + two(s / 60 % 60);
}

std::string format_hhmmss(std::int64_t s)
{
    return format_hhmm(s) + ":" + two(s % 60);
}

std::string format_day_label(tlg::Date d)
{
    const auto key = fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
    return fmt::format("{} {:02}-{:02}-{}", tlg::weekday_abbrev(key), d.day, d.month, d.year);
}

std::string format_period_date(tlg::Date d)
{
    return fmt::format("{:02}.{:02}.{}", d.day, d.month, d.year);
}

std::string format_time_hhmm(DateTime t)
{
    const auto c = civil(t);
    return fmt::format("{:02}:{:02}", c.hour, c.minute);
}

std::string format_time_hhmmss(DateTime t)
{
    const auto c = civil(t);
    return fmt::format("{:02}:{:02}:{:02}", c.hour, c.minute, c.second);
}

std::string format_date_hhmm(DateTime t)
{
    const auto c = civil(t);
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute);
}

std::string format_date_hhmmss(DateTime t)
{
    const auto c = civil(t);
    return fmt::format(
        "{}-{:02}-{:02} {:02}:{:02}:{:02}", year_text(c.year), c.month, c.day, c.hour, c.minute, c.second);
}

} // namespace report
