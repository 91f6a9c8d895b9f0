/*
 * Writes one worker's report as an xlsx workbook: title, period, column headers, a row per day and
 * a row of totals. libxlsxwriter writes to the temporary path of a FileReplacement, which is
 * handed to the caller only once the workbook has closed without error. Cell writes share one
 * error variable, so the first failure skips the later writes and is returned before the close.
 */
#include <array>

#include <xlsxwriter.h>

#include "report/report_writer.h"

namespace report {
namespace {

// The longest beginning of at most 31 bytes that ends on a character boundary.
std::string sheet_name(const std::string &worker_name)
{
    std::string name = "Raport " + worker_name;
    if (name.size() < 32)
        return name;
    // name[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut would
    // split a character, so it moves back: a two-byte letter in bytes 30 and 31 leaves a name of
    // 30 bytes.
    std::size_t cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Frees the workbook on each early return after its creation.
struct Workbook {
    lxw_workbook *wb = nullptr;
    ~Workbook()
    {
        if (wb)
            lxw_workbook_free(wb); // discarded unsaved
    }
};

} // namespace

tl::expected<tlg::FileReplacement, std::string> xlsx_report_file(
    const ReportRequest &request, const std::vector<DaySummary> &days)
{
    // The workbook writes its file itself, by name: into our temporary file,
    // which the caller puts in place as every other report.
    auto file = tlg::FileReplacement::begin(request.path);
    if (!file)
        return tl::unexpected(file.error().message);
    const std::string tmp = file->temp_path();

    Workbook book;
    book.wb = workbook_new(tmp.c_str());
    if (!book.wb)
        return tl::unexpected(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    const auto name = sheet_name(request.worker_name);
    // A name with a character that Excel forbids in sheet names, such as a slash, fails the report
    // here.
    if (const lxw_error err = workbook_validate_sheet_name(book.wb, name.c_str()); err != LXW_NO_ERROR)
        return tl::unexpected(lxw_strerror(err));
    lxw_worksheet *ws = workbook_add_worksheet(book.wb, name.c_str());
    if (!ws)
        return tl::unexpected(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));

    lxw_error err = LXW_NO_ERROR;
    auto put = [&](lxw_row_t row, lxw_col_t col, const std::string &text) {
        if (err == LXW_NO_ERROR)
            err = worksheet_write_string(ws, row, col, text.c_str(), nullptr);
    };
    put(0, 0, "Raport " + request.worker_name);
    put(1, 0, format_period_date(request.from));
    put(1, 1, format_period_date(request.to));
    static const std::array<const char *, 8> header
        = { "Data", "Od", "Do", "Czas pracy", "Czas przerw", "Czas wyjść służbowych", "Całkowity czas pracy", "Uwagi" };
    for (lxw_col_t c = 0; c < header.size(); ++c)
        put(2, c, header[c]);

    lxw_row_t row = 3;
    Duration work { 0 }, breaks { 0 }, remote { 0 };
    for (const auto &d : days) {
        // The totals add up the raw durations, not the converted values shown in the cells.
        const Duration total = d.work + d.breaks + d.remote;
        put(row, 0, d.day);
        put(row, 1, d.first_start ? format_time_hhmm(*d.first_start) : std::string());
        put(row, 2, d.last_end ? format_time_hhmm(*d.last_end) : std::string());
        put(row, 3, format_hhmm(whole_seconds(d.work)));
        put(row, 4, format_hhmm(whole_seconds(d.breaks)));
        put(row, 5, format_hhmm(whole_seconds(d.remote)));
        put(row, 6, format_hhmm(whole_seconds(total)));
        // Exactly 24 hours gets no remark; only more does.
        put(row, 7, total > std::chrono::seconds { 86400 } ? over_24h_remark : "");
        work += d.work;
        breaks += d.breaks;
        remote += d.remote;
        ++row;
    }
    put(row, 0, "SUMA");
    put(row, 3, format_hhmm(whole_seconds(work)));
    put(row, 4, format_hhmm(whole_seconds(breaks)));
    put(row, 5, format_hhmm(whole_seconds(remote)));
    put(row, 6, format_hhmm(whole_seconds(work + breaks + remote)));
    if (err != LXW_NO_ERROR)
        return tl::unexpected(lxw_strerror(err));

    err = workbook_close(book.wb);
    // workbook_close() frees the workbook even when it fails, so the pointer is cleared before the
    // error check; otherwise the destructor would free it twice.
    book.wb = nullptr;
    if (err != LXW_NO_ERROR)
        return tl::unexpected(lxw_strerror(err));
    return std::move(*file);
}

} // namespace report
