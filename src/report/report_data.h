#pragma once
// A worker's events folded into work, break and remote intervals.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "common/time_text.h"
#include "db/records.h"
#include "db/report_entry.h"

namespace SQLite {
class Database;
}

namespace report {

inline constexpr const char *remark_double_start = "Błąd: podwójny Start";
inline constexpr const char *remark_double_break = "Błąd: podwójna Przerwa";
inline constexpr const char *remark_double_remote = "Błąd: podwójny Zdalny";
inline constexpr const char *remark_stop_without_start = "Błąd: Stop bez poprzedzającego Start";
inline constexpr const char *remark_break_without_start = "Błąd: Przerwa bez poprzedzającego Start";
inline constexpr const char *remark_remote_without_start = "Błąd: Zdalny bez poprzedzającego Start";
inline constexpr const char *remark_no_stop = "Błąd: brak Stop (sesja niezamknięta)";

// Exactly YYYY-MM-DDTHH:MM:SSZ, a valid UTC moment; anything else is no time stamp.
std::optional<DateTime> parse_timestamp(std::string_view text);

// An event a report uses: its parsed time and its action.
struct TimedEvent {
    DateTime at;
    std::string marker;
};

// The entries for `device_type`: 720 folds the actions, 710 lists readings, others give none.
std::vector<ReportEntry> build_entries(const std::vector<TimedEvent> &events, std::int32_t device_type,
    const std::string &worker_name, std::int64_t worker_id, tlg::Date to, DateTime now);

using WorkerReport = tl::expected<std::vector<ReportEntry>, std::string>;

// Asked between chunks of rows and between workers; true gives the read up (the program
// is ending): no result follows then, and a single worker's is abandoned_at_exit.
using ReadStopped = std::function<bool()>;

WorkerReport worker_report_data(SQLite::Database &connection, const std::string &worker_name, std::int32_t device_type,
    tlg::Date from, tlg::Date to, DateTime now, const ReadStopped &stopped = {});

// The reports of several workers from one read of the events. Each worker's result goes to
// `each`, in the order of `names`, right after that worker's log lines: the same lines and
// results as worker_report_data called for one name after the other. `listed`, when given, is
// what load_events gives for the file (the database worker's followed lists, up to date): the
// rows of many workers are then taken from it instead of the file.
void workers_report_data(SQLite::Database &connection, const std::vector<std::string> &names, std::int32_t device_type,
    tlg::Date from, tlg::Date to, DateTime now,
    const std::function<void(const std::string &name, WorkerReport report)> &each,
    const db::EventList *listed = nullptr, const ReadStopped &stopped = {});

} // namespace report
