#include "report/report_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/logging.h"
#include "common/text.h"

namespace report {

std::optional<std::string> file_extension(const std::string &path)
{
    const auto name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..")
        return std::nullopt;
    return name.substr(dot + 1);
}

tl::expected<void, std::string> write_report_file(const ReportRequest &request, const std::vector<ReportEntry> &entries,
    const Opener &opener, const TypesettingOptions &typesetting)
{
    const auto ext = file_extension(request.path);
    tlg::logging::get(tlg::logging::report)
        ->info("Generating report file: {} with extension: {}", request.path, tlg::debug_optional(ext));
    if (!ext || (*ext != "csv" && *ext != "pdf" && *ext != "xlsx"))
        return tl::unexpected(std::string(unsupported_extension));

    const auto days = day_summaries(entries);
    tl::expected<void, std::string> written;
    if (*ext == "csv")
        written = write_file_replacing(request.path, csv_report(request, days)).map_error([](const auto &e) {
            return e.message;
        });
    else if (*ext == "xlsx")
        written = write_xlsx_report(request, days);
    else
        written = write_pdf_report(request, days, typesetting);
    if (!written)
        return written;
    if (opener)
        opener(request.path);
    return {};
}

} // namespace report
