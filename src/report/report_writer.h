#pragma once
// Writes a report file in the format its extension names and opens it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "common/regular_file.h"

#include "common/time_text.h"
#include "db/report_entry.h"
#include "report/day_grouping.h"
#include "report/report_engine_impl.h"

namespace report {

struct ReportCompany {
    std::string company_name;
    std::string company_addr;
    std::string company_tin;
    std::string company_logo;
};

struct ReportRequest {
    std::string worker_name; // empty for a joint report
    std::string path;
    ReportCompany company;
    bool count_break = true;
    bool count_remote = true;
    tlg::Date from;
    tlg::Date to;
    std::uint32_t break_time = 15; // minutes
};

inline constexpr const char *unsupported_extension = "Unsupported file extension for report generation";
inline constexpr const char *over_24h_remark = "Przekroczono czas pracy. Możliwy błąd w odbiciu pracownika.";

// The part of the last path component after its last dot; none for ".csv" or "raport".
std::optional<std::string> file_extension(const std::string &path);

using tlg::write_file_replacing;

// The CSV report. The worker's name is the only outside text in it: in the
// title line a separator, quote or line break of the name is a blank (S6).
std::string csv_report(const ReportRequest &request, const std::vector<DaySummary> &days);
// The workbook, whole in its temporary file beside request.path, not yet in place.
tl::expected<tlg::FileReplacement, std::string> xlsx_report_file(
    const ReportRequest &request, const std::vector<DaySummary> &days);
// The markup document of the PDF report.
std::string pdf_report_markup(const ReportRequest &request, const std::vector<DaySummary> &days);
// The PDF's bytes, typeset and drawn within one use of `toolkit`: abandoned_at_exit
// once it is closed, before or meanwhile.
tl::expected<std::string, std::string> pdf_report_bytes(const ReportRequest &request,
    const std::vector<DaySummary> &days, const TypesettingOptions &typesetting, tlg::ToolkitGate &toolkit);

// Escapes an outside text for markup mode: a backslash before everything that is
// neither a letter, a digit nor white space.
std::string escape_markup(const std::string &text);

// The file is put in place and opened within a use of `toolkit` (none given: a gate
// that stays open), so nothing is made or opened once the program has ended; a
// report abandoned then fails with abandoned_at_exit and leaves no file behind.
tl::expected<void, std::string> write_report_file(const ReportRequest &request, const std::vector<ReportEntry> &entries,
    const Opener &opener, const TypesettingOptions &typesetting, tlg::ToolkitGate *toolkit = nullptr);

} // namespace report
