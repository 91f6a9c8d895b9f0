/*
 * Turns report entries into preview rows of plain text, one per entry and in the order given.
 */
#include "common/logging.h"
#include "common/time_text.h"
#include "report/day_grouping.h"
#include "report/report_engine_impl.h"

namespace report {
namespace {

std::string shown(DateTime t)
{
    // The weekday is looked up from the same text that is shown, time included.
    const std::string text = format_date_hhmmss(t);
    return tlg::weekday_abbrev(text) + " " + text;
}

} // namespace

std::vector<PreviewRow> report_table_rows(std::vector<ReportEntry> entries)
{
    tlg::logging::get(tlg::logging::report)->info("Creating report field table with {} fields", entries.size());
    std::vector<PreviewRow> rows;
    rows.reserve(entries.size());
    // The list is owned here, so its strings are moved into the rows, not copied.
    for (auto &e : entries)
        rows.push_back({ std::move(e.worker_name), shown(e.start), shown(e.end),
            format_hhmmss(whole_seconds(e.duration)), std::move(e.kind), std::move(e.remarks) });
    return rows;
}

} // namespace report
