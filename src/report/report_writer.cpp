/*
 * Turns worked entries into one finished report file. The extension of the requested path picks
 * the writer, the entries are grouped into days once for whichever format follows, and the result
 * waits in a temporary file until a commit puts it in place. The gate is passed to the PDF writer
 * and entered again around the commit and the opener, so closing it ends the work as an abandoned
 * report.
 */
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
    // "raport." passes this test and yields an empty extension, which write_report_file then
    // refuses as unsupported.
    if (dot == std::string::npos || dot == 0 || name == "..")
        return std::nullopt;
    return name.substr(dot + 1);
}

namespace {

tl::expected<tlg::FileReplacement, std::string> file_of(const std::string &path, const std::string &bytes)
{
    auto file = tlg::FileReplacement::begin(path);
    if (!file)
        return tl::unexpected(file.error().message);
    if (auto written = file->write(bytes); !written)
        return tl::unexpected(written.error().message);
    return std::move(*file);
}

} // namespace

tl::expected<void, std::string> write_report_file(const ReportRequest &request, const std::vector<ReportEntry> &entries,
    const Opener &opener, const TypesettingOptions &typesetting, tlg::ToolkitGate *toolkit)
{
    const auto ext = file_extension(request.path);
    const auto log = tlg::logging::get(tlg::logging::report);
    log->info("Generating report file: {} with extension: {}", request.path, tlg::debug_optional(ext));
    // The match is case-sensitive, so "a.CSV" is refused; that happens before anything is grouped
    // or created.
    if (!ext || (*ext != "csv" && *ext != "pdf" && *ext != "xlsx"))
        return tl::unexpected(std::string(unsupported_extension));

    // Declared at function level so that it outlives both the reference and `use` below.
    tlg::ToolkitGate open_gate;
    tlg::ToolkitGate &gate = toolkit ? *toolkit : open_gate;
    const auto abandoned = [&] {
        log->warn("Report abandoned at exit: {}", request.path);
        return tl::unexpected(std::string(abandoned_at_exit));
    };
    const auto days = day_summaries(entries);
    auto file = [&]() -> tl::expected<tlg::FileReplacement, std::string> {
        if (*ext == "csv")
            return file_of(request.path, csv_report(request, days));
        if (*ext == "xlsx")
            return xlsx_report_file(request, days);
        auto bytes = pdf_report_bytes(request, days, typesetting, gate);
        if (!bytes)
            return tl::unexpected(bytes.error());
        return file_of(request.path, *bytes).map_error([](const std::string &) {
            return std::string("Error writing PDF.");
        });
    }();
    // Abandonment is told from other failures by its text alone, so the PDF writer has to return
    // exactly this constant.
    if (!file && file.error() == abandoned_at_exit)
        return abandoned();
    if (!file)
        return tl::unexpected(file.error());
    // Dropped uncommitted, the temporary file goes with it.
    const auto use = gate.enter();
    // `use` lives until the function returns and so covers both the commit and the opener.
    if (!use)
        return abandoned();
    if (auto done = file->commit(); !done)
        return tl::unexpected(*ext == "pdf" ? std::string("Error writing PDF.") : done.error().message);
    if (opener)
        opener(request.path);
    return {};
}

} // namespace report
