#pragma once
// One entry of a worker's report: a work, break or remote interval, or an
// error row ("Błąd") marking a broken sequence of card readings. A record
// of the database layer: its report engine interface hands these out.

#include <chrono>
#include <cstdint>
#include <string>

namespace report {

using DateTime = std::chrono::sys_seconds; // always UTC

struct ReportEntry {
    std::string worker_name;
    std::string kind; // "Work", "Break", "Remote" or "Błąd"
    std::string remarks;
    std::chrono::nanoseconds duration { 0 };
    DateTime start {};
    DateTime end {};
    std::int64_t worker_id = 0;
    friend bool operator==(const ReportEntry &, const ReportEntry &) = default;
};

} // namespace report
