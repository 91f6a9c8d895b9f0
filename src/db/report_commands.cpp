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

} // namespace

CommandResult handle(WorkerState &s, GenerateReportTable &cmd)
{
    if (engine_missing(s, "GenerateReportTable"))
        return {};
    auto entries = s.reports->worker_report_data(s.db(), cmd.worker_name, cmd.device_type, cmd.date_from, cmd.date_to);
    if (!entries) {
        tlg::logging::get(tlg::logging::db)->info("GenerateReportTable error (ignored): {}", entries.error());
        return {};
    }
    if (!s.events->report_table(std::move(*entries), cmd.worker_name))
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
    std::vector<report::ReportEntry> all;
    std::set<std::string> seen; // a display name shared by two workers is reported once
    std::size_t computed = 0;
    for (const auto &name : cmd.worker_names) {
        if (!seen.insert(name).second)
            continue;
        auto entries = s.reports->worker_report_data(s.db(), name, cmd.device_type, cmd.date_from, cmd.date_to);
        if (!entries) {
            log->error("Błąd generowania raportu dla {}: {}", name, entries.error());
            continue;
        }
        ++computed;
        all.insert(all.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
    }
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
    return {};
}

} // namespace db
