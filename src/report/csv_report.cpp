#include <fmt/format.h>

#include "report/report_writer.h"

namespace report {
namespace {

// The title cell must not be split, quoted or ended by the name (S6): the
// program opens the file itself, and a spreadsheet's import may take any of
// these as a separator or a text delimiter.
std::string title_safe(std::string name)
{
    for (auto &c : name)
        if (c == ';' || c == ',' || c == '\t' || c == '"' || c == '\r' || c == '\n')
            c = ' ';
    return name;
}

} // namespace

std::string csv_report(const ReportRequest &request, const std::vector<DaySummary> &days)
{
    std::string out = "\xEF\xBB\xBF";
    out.reserve(128 + days.size() * 64);
    out += fmt::format("Pracownik: {} Okres: {} - {}\n", title_safe(request.worker_name),
        format_period_date(request.from), format_period_date(request.to));
    out += "Od;Do;Czas pracy;Czas przerw;Czas wyjść służbowych;Całkowity czas pracy;Uwagi;\n";
    for (const auto &d : days) {
        const Duration total = d.work + d.breaks + d.remote;
        out += d.first_start ? format_date_hhmm(*d.first_start) : std::string();
        out += ';';
        out += d.last_end ? format_date_hhmm(*d.last_end) : std::string();
        out += ';';
        for (const Duration v : { d.work, d.breaks, d.remote, total }) {
            out += format_hhmm(whole_seconds(v));
            out += ';';
        }
        out += total > std::chrono::seconds { 86400 } ? over_24h_remark : " ";
        out += ";\n";
    }
    return out;
}

} // namespace report
