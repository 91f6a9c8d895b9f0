#include "report/report_data.h"

#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "common/logging.h"
#include "common/text.h"
#include "db/loaders.h"

namespace report {
namespace {

enum class Open { idle, work, brk, remote };

} // namespace

std::optional<DateTime> parse_timestamp(std::string_view t)
{
    return tlg::parse_utc_timestamp(t);
}

std::vector<TimedEvent> select_events(const std::vector<db::EventRecord> &events, std::int64_t worker_id,
    std::int32_t device_type, tlg::Date from, tlg::Date to)
{
    const DateTime first = tlg::start_of_day(from);
    const DateTime after_last = tlg::start_of_day(to) + std::chrono::days { 1 };
    std::vector<const db::EventRecord *> passed;
    for (const auto &e : events) {
        if (!e.worker_id || *e.worker_id != worker_id)
            continue;
        // A deleted reading no longer counts; hand-entered events (no recorder) pass the type filter.
        if (e.event_source == "DELETED")
            continue;
        if (device_type != 0 && e.model_number != -1 && e.model_number != device_type)
            continue;
        const auto at = parse_timestamp(e.occurred_at);
        if (!at || *at < first || *at >= after_last)
            continue;
        passed.push_back(&e);
    }
    std::stable_sort(
        passed.begin(), passed.end(), [](const auto *a, const auto *b) { return a->occurred_at < b->occurred_at; });
    std::vector<TimedEvent> out;
    out.reserve(passed.size());
    for (const auto *e : passed)
        out.push_back({ *parse_timestamp(e->occurred_at), e->event_marker });
    return out;
}

std::vector<ReportEntry> build_entries(const std::vector<TimedEvent> &events, std::int32_t device_type,
    const std::string &worker_name, std::int64_t worker_id, tlg::Date to, DateTime now)
{
    std::vector<ReportEntry> list;
    if (device_type == 710) {
        for (const auto &e : events)
            list.push_back({ "", "Work", "", std::chrono::nanoseconds { 0 }, e.at, now, 0 });
        return list;
    }
    if (device_type != 720)
        return list;

    Open state = Open::idle;
    DateTime open_start {};
    auto open = [&](const char *kind, DateTime t, const char *remark) {
        list.push_back({ worker_name, kind, remark, std::chrono::nanoseconds { 0 }, t, now, worker_id });
        open_start = t;
    };
    // Closes the last entry whatever it is: after an error row that is the error row.
    auto close = [&](DateTime t) {
        if (list.empty())
            return;
        list.back().duration = t - open_start;
        list.back().end = t;
    };
    auto error_row = [&](const char *remark, DateTime t) {
        list.push_back({ worker_name, "Błąd", remark, std::chrono::nanoseconds { 0 }, t, t, worker_id });
    };
    for (const auto &e : events) {
        const DateTime t = e.at;
        if (e.marker == "Start") {
            if (state == Open::work) {
                error_row(remark_double_start, t);
            } else {
                if (state != Open::idle)
                    close(t);
                open("Work", t, "");
            }
            state = Open::work;
        } else if (e.marker == "Break") {
            if (state == Open::brk) {
                error_row(remark_double_break, t);
            } else if (state == Open::idle) {
                open("Break", t, remark_break_without_start);
            } else {
                close(t);
                open("Break", t, "");
            }
            state = Open::brk;
        } else if (e.marker == "Remote") {
            if (state == Open::remote) {
                error_row(remark_double_remote, t);
            } else if (state == Open::idle) {
                open("Remote", t, remark_remote_without_start);
            } else {
                close(t);
                open("Remote", t, "");
            }
            state = Open::remote;
        } else if (e.marker == "Stop") {
            if (state == Open::idle)
                error_row(remark_stop_without_start, t);
            else
                close(t);
            state = Open::idle;
        }
    }
    if (state != Open::idle && !list.empty()) {
        list.back().end = tlg::start_of_day(to);
        list.back().remarks = remark_no_stop;
    }
    return list;
}

tl::expected<std::vector<ReportEntry>, std::string> worker_report_data(SQLite::Database &connection,
    const std::string &worker_name, std::int32_t device_type, tlg::Date from, tlg::Date to, DateTime now)
{
    const auto log = tlg::logging::get(tlg::logging::report);
    log->info("Generating report for worker: {}", worker_name);
    auto events = db::load_events(connection);
    if (!events)
        return tl::unexpected(events.error());

    std::int64_t worker_id = 0;
    try {
        SQLite::Statement q(connection, "SELECT id FROM workers WHERE first_name = ?1 AND last_name = ?2");
        const auto parts = tlg::split_display_name(worker_name);
        if (parts.words < 2)
            return tl::unexpected(std::string("Invalid worker name format"));
        q.bind(1, parts.first);
        q.bind(2, parts.last);
        if (!q.executeStep())
            return tl::unexpected(std::string("Query returned no rows"));
        worker_id = q.getColumn(0).getInt64();
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    log->info("Found worker ID: {}", worker_id);
    log->info("Device type: {}", device_type);

    const auto selected = select_events(*events, worker_id, device_type, from, to);
    log->info("Generating report for worker ID {}: found {} events", worker_id, selected.size());
    return build_entries(selected, device_type, worker_name, worker_id, to, now);
}

} // namespace report
