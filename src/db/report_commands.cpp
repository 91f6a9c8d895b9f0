#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "common/logging.h"
#include "db/worker_state.h"

namespace db {
namespace {

bool engine_missing(WorkerState &s, const char *command)
{
    if (s.reports)
        return false;
    tlg::logging::get(tlg::logging::db)->info("{} is not available in this build", command);
    return true;
}

// The followed events for a report of many workers, brought up to date with the file first (another
// program may have changed it since the loop head); none when that fails, so the report reads the
// file and fails, or not, as that read does.
const EventList *listed_events(WorkerState &s)
{
    return s.refresh_lists() ? &s.event_records : nullptr;
}

// Why a worker's report could not be made, for the user.
std::string why_left_out(const std::string &error)
{
    if (error == report_name_not_two_words || error == report_no_such_worker)
        return "nie ma go w rejestrze";
    return error;
}

// The workers a joint report was written without, and why; a long list names the first few.
std::string left_out_text(const std::vector<std::pair<std::string, std::string>> &left_out)
{
    constexpr std::size_t named = 10;
    std::string text = "Raport zbiorczy zapisano bez pracowników, dla których nie udało się obliczyć raportu: ";
    for (std::size_t i = 0; i < left_out.size() && i < named; ++i)
        text += fmt::format("{}{} ({})", i == 0 ? "" : ", ", left_out[i].first, why_left_out(left_out[i].second));
    if (left_out.size() > named)
        text += fmt::format(" i {} innych", left_out.size() - named);
    return text + ".";
}

} // namespace

CommandResult handle(WorkerState &s, GenerateReportTable &cmd)
{
    if (engine_missing(s, "GenerateReportTable"))
        return {};
    auto entries = s.reports->worker_report_data(s.db(), cmd.worker_name, cmd.device_type, cmd.date_from, cmd.date_to);
    if (!entries) {
        // A name that is no worker's leaves the preview as it was, without a word.
        if (entries.error() == report_name_not_two_words || entries.error() == report_no_such_worker) {
            tlg::logging::get(tlg::logging::db)->info("GenerateReportTable error (ignored): {}", entries.error());
            return {};
        }
        // The register could not be read; a lock is told by the loop, as for every command.
        return tl::unexpected(CommandFailure { false, entries.error(), entries.error() });
    }
    if (!s.events->report_table(std::move(*entries), cmd.worker_name, cmd.request))
        return ui_gone();
    return {};
}

// A failed report writes nothing and tells the user why.
CommandResult handle(WorkerState &s, GenerateReport &cmd)
{
    if (engine_missing(s, "GenerateReport"))
        return {};
    auto entries = s.reports->worker_report_data(s.db(), cmd.worker_name, cmd.device_type, cmd.date_from, cmd.date_to);
    if (!entries) {
        if (!s.events->user_error(
                fmt::format("Nie udało się wygenerować raportu dla {}: {}", cmd.worker_name, entries.error())))
            return ui_gone();
        return abandon();
    }
    auto written = s.reports->report_file_writer(cmd.worker_name, *entries, cmd.options, cmd.date_from, cmd.date_to);
    if (!written) {
        if (!s.events->user_error(fmt::format("Nie udało się wygenerować raportu: {}", written.error())))
            return ui_gone();
        return abandon(fmt::format("errror {}", written.error()));
    }
    return {};
}

CommandResult handle(WorkerState &s, GenerateJointReport &cmd)
{
    if (engine_missing(s, "GenerateJointReport"))
        return {};
    const auto log = tlg::logging::get(tlg::logging::db);
    std::vector<std::string> names;
    std::set<std::string> seen; // a display name shared by two workers is reported once
    for (const auto &name : cmd.worker_names)
        if (seen.insert(name).second)
            names.push_back(name);
    std::vector<report::ReportEntry> all;
    std::size_t computed = 0;
    std::vector<std::pair<std::string, std::string>> left_out;
    s.reports->workers_report_data(
        s.db(), names, cmd.device_type, cmd.date_from, cmd.date_to,
        [&](const std::string &name, auto entries) {
            if (!entries) {
                log->error("Błąd generowania raportu dla {}: {}", name, entries.error());
                left_out.emplace_back(name, entries.error());
                return;
            }
            ++computed;
            all.insert(all.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
        },
        listed_events(s));
    if (computed == 0) {
        if (!s.events->user_error("Nie udało się wygenerować raportu zbiorczego: dla żadnego z wybranych "
                                  "pracowników nie udało się obliczyć raportu"))
            return ui_gone();
        return abandon();
    }
    auto written = s.reports->report_file_writer("", all, cmd.options, cmd.date_from, cmd.date_to);
    if (!written) {
        if (!s.events->user_error(fmt::format("Nie udało się wygenerować raportu zbiorczego: {}", written.error())))
            return ui_gone();
        return abandon(fmt::format("błąd generowania wspólnego raportu {}", written.error()));
    }
    if (!left_out.empty() && !s.events->user_error(left_out_text(left_out)))
        return ui_gone();
    return {};
}

namespace {

// `path`, or with "_2", "_3", … before its extension: the first that is not in `taken`.
std::string unused_path(const std::string &path, const std::set<std::string> &taken)
{
    if (!taken.count(path))
        return path;
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = has_ext ? path.substr(0, dot) : path;
    const std::string ext = has_ext ? path.substr(dot) : std::string();
    for (int n = 2;; ++n)
        if (auto candidate = fmt::format("{}_{}{}", stem, n, ext); !taken.count(candidate))
            return candidate;
}

} // namespace

// Each worker's file as GenerateReport writes it; a failed one is told and the next follows.
// Two workers whose names make the same file name never overwrite each other. The files
// are one batch, so viewers that cannot open them are told of once, not once per file.
CommandResult handle(WorkerState &s, GenerateSeparateReports &cmd)
{
    if (engine_missing(s, "GenerateSeparateReports"))
        return {};
    std::vector<std::string> names;
    for (const auto &r : cmd.reports)
        names.push_back(r.worker_name);
    std::set<std::string> written;
    std::size_t next = 0;
    bool gone = false;
    const auto files = s.reports->report_file_batch();
    s.reports->workers_report_data(
        s.db(), names, cmd.device_type, cmd.date_from, cmd.date_to,
        [&](const std::string &name, auto entries) {
            const SeparateReport &target = cmd.reports[next++];
            if (gone)
                return;
            if (!entries) {
                gone = !s.events->user_error(
                    fmt::format("Nie udało się wygenerować raportu dla {}: {}", name, entries.error()));
                return;
            }
            ReportOptions options = cmd.options;
            options.path = unused_path(target.path, written);
            auto file = files->write(name, *entries, options, cmd.date_from, cmd.date_to);
            if (!file) {
                std::fprintf(stderr, "errror %s\n", file.error().c_str());
                gone = !s.events->user_error(fmt::format("Nie udało się wygenerować raportu: {}", file.error()));
                return;
            }
            written.insert(options.path);
        },
        listed_events(s));
    if (gone)
        return ui_gone();
    return {};
}

} // namespace db
