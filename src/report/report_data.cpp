#include "report/report_data.h"

#include <algorithm>
#include <unordered_map>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "common/logging.h"
#include "common/text.h"
#include "db/loaders.h"
#include "db/report_engine.h"
#include "db/report_reads.h"
#include "db/worker_lookup.h"
#include "report/report_engine_impl.h"

namespace report {
namespace {

enum class Open { idle, work, brk, remote };

} // namespace

std::optional<DateTime> parse_timestamp(std::string_view t)
{
    return tlg::parse_utc_timestamp(t);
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

namespace {

// The id of the worker a shown name finds (db/worker_lookup.h), or why there is none.
tl::expected<std::int64_t, std::string> find_worker(
    const std::vector<db::Worker> &workers, const std::string &worker_name)
{
    const auto found = db::WorkerName(worker_name, db::FewWords::find_none).find_in(workers);
    if (!found.empty())
        return found.front();
    if (tlg::split_display_name(worker_name).words < 2)
        return tl::unexpected(std::string(db::report_name_not_two_words));
    return tl::unexpected(std::string(db::report_no_such_worker));
}

// Thrown from the visit of rows to leave the read: no std::exception, so the
// read passes it on rather than making it a failure of the file.
struct ReadGivenUp { };

constexpr std::size_t rows_between_stop_checks = 1024;

} // namespace

void workers_report_data(SQLite::Database &connection, const std::vector<std::string> &names, std::int32_t device_type,
    tlg::Date from, tlg::Date to, DateTime now,
    const std::function<void(const std::string &name, WorkerReport report)> &each, const db::EventList *listed,
    const ReadStopped &stopped)
{
    const auto log = tlg::logging::get(tlg::logging::report);
    const auto tell_given_up = [&] { log->warn("Report abandoned at exit while reading the events"); };
    const auto given_up = [&] {
        if (!stopped || !stopped())
            return false;
        tell_given_up();
        return true;
    };
    if (given_up())
        return;
    // The workers first, so the one read of the events keeps only their rows.
    const auto workers = db::read_workers_by_id(connection);
    std::vector<tl::expected<std::int64_t, std::string>> ids;
    std::unordered_map<std::int64_t, std::vector<TimedEvent>> kept;
    for (const auto &name : names) {
        ids.push_back(workers ? find_worker(*workers, name) : tl::unexpected(workers.error().message));
        if (ids.back())
            kept.try_emplace(*ids.back());
    }

    // The worker's events of the period and device type, picked while each worker's rows are read
    // through the events key. Rows come newest first; valid stamps order as their texts do, so the
    // stable sort is that of the texts.
    const DateTime first = tlg::start_of_day(from);
    const DateTime after_last = tlg::start_of_day(to) + std::chrono::days { 1 };
    std::vector<std::int64_t> found_ids;
    for (const auto &id : ids)
        if (id && std::find(found_ids.begin(), found_ids.end(), *id) == found_ids.end())
            found_ids.push_back(*id);
    const auto bounds = db::report_text_bounds(first, after_last);
    std::size_t visited = 0;
    const auto keep = [&](const db::WorkerEventRowView &e) {
        if (++visited % rows_between_stop_checks == 0 && stopped && stopped())
            throw ReadGivenUp {};
        auto &events = kept.at(e.worker_id);
        // A deleted reading no longer counts; hand-entered events (no recorder) pass the type filter.
        if (e.event_source == std::string_view("DELETED"))
            return;
        const auto model = static_cast<std::int32_t>(e.model_number.value_or(-1));
        if (device_type != 0 && model != -1 && model != device_type)
            return;
        const auto at = parse_timestamp(e.occurred_at);
        if (!at || *at < first || *at >= after_last)
            return;
        events.push_back({ *at, std::string(e.event_marker) });
    };
    // Many workers' rows lie all over the table: the lists already hold them. A few workers' rows
    // are found faster through the events key than by a pass over every event.
    tl::expected<void, std::string> read;
    try {
        if (listed && found_ids.size() >= db::scan_from_workers)
            db::for_each_listed_worker_event(*listed, found_ids, bounds.from, bounds.until, keep);
        else
            read = db::for_each_worker_event_row(connection, found_ids, bounds.from, bounds.until, keep);
    } catch (const ReadGivenUp &) {
        tell_given_up();
        return;
    }
    const auto earlier = [](const TimedEvent &a, const TimedEvent &b) { return a.at < b.at; };
    for (auto &[id, events] : kept) {
        // Newest first with no two alike: backwards is the stable order.
        if (std::adjacent_find(
                events.begin(), events.end(), [&](const TimedEvent &a, const TimedEvent &b) { return !earlier(b, a); })
            == events.end())
            std::reverse(events.begin(), events.end());
        else
            std::stable_sort(events.begin(), events.end(), earlier);
    }

    // Each result follows the others: a report of many workers is given up whole or not at all.
    if (given_up())
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string &name = names[i];
        log->info("Generating report for worker: {}", name);
        if (!read) {
            each(name, tl::unexpected(read.error()));
            continue;
        }
        if (!ids[i]) {
            each(name, tl::unexpected(ids[i].error()));
            continue;
        }
        const std::int64_t worker_id = *ids[i];
        log->info("Found worker ID: {}", worker_id);
        log->info("Device type: {}", device_type);
        const auto &events = kept.at(worker_id);
        log->info("Generating report for worker ID {}: found {} events", worker_id, events.size());
        each(name, build_entries(events, device_type, name, worker_id, to, now));
    }
}

WorkerReport worker_report_data(SQLite::Database &connection, const std::string &worker_name, std::int32_t device_type,
    tlg::Date from, tlg::Date to, DateTime now, const ReadStopped &stopped)
{
    WorkerReport result = tl::unexpected(std::string(abandoned_at_exit));
    workers_report_data(
        connection, { worker_name }, device_type, from, to, now,
        [&](const std::string &, WorkerReport report) { result = std::move(report); }, nullptr, stopped);
    return result;
}

} // namespace report
