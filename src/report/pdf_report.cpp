/*
 * Makes the PDF report in memory: the request and the day summaries become markup text, which is
 * compiled into a document and exported as bytes. Building the markup is plain string work and
 * needs no toolkit; compiling and exporting run only while the toolkit gate has been entered, and
 * both are given a callback that tells them when it closes. Failures come back as text, with a
 * closed gate told apart from a real typesetting error.
 */
#include <QString>
#include <fmt/format.h>

#include "report/report_writer.h"
#include "report/typeset/compile.h"

namespace report {
namespace {

// An empty logo gives empty text, which leaves the grid cell blank. Backslashes turn into slashes
// and a quote gets a backslash, so that it cannot end the string literal: a\b"c.png becomes
// a/b\"c.png.
std::string logo_value(const std::string &logo)
{
    if (logo.empty())
        return {};
    std::string path;
    for (const char c : logo) {
        const char slash = c == '\\' ? '/' : c;
        if (slash == '\\' || slash == '"')
            path += '\\';
        path += slash;
    }
    // A call in markup mode needs its code marker, or it would print as text.
    return fmt::format("#image(\"{}\", width: 40%)", path);
}

// The value goes in unescaped, so it must hold no quote or backslash; callers pass day keys, times
// and fixed words. The trailing comma separates it from the next table argument.
std::string quoted_cell(const std::string &v)
{
    return fmt::format("\"{}\",", v);
}

// Breaks count only up to break_time minutes, and remote time only when asked for. With 7 h of
// work, 45 min of breaks, a break_time of 30 and count_break alone set, the result is "07:30:00".
std::string day_total(const DaySummary &d, const ReportRequest &r)
{
    Duration total = d.work;
    if (r.count_break) {
        const Duration cap = std::chrono::seconds { static_cast<std::int64_t>(r.break_time) * 60 };
        total += d.breaks <= cap ? d.breaks : cap;
    }
    if (r.count_remote)
        total += d.remote;
    return format_hhmmss(whole_seconds(total));
}

} // namespace

// Puts a backslash before each character that is not a letter, number or space, so user text
// cannot act as markup: "A&B *1*" becomes "A\&B \*1\*".
std::string escape_markup(const std::string &text)
{
    const QString in = QString::fromStdString(text);
    QString out;
    out.reserve(in.size() * 2);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A surrogate pair is joined and tested as one code point; taken singly, its halves would
        // each get a backslash and the character would be broken.
        const char32_t cp = in[i].isHighSurrogate() && i + 1 < in.size() ? QChar::surrogateToUcs4(in[i], in[i + 1])
                                                                         : char32_t(in[i].unicode());
        const qsizetype len = cp > 0xFFFF ? 2 : 1;
        if (!QChar::isLetterOrNumber(cp) && !QChar::isSpace(cp))
            out += QLatin1Char('\\');
        out += in.mid(i, len);
        i += len - 1;
    }
    return out.toStdString();
}

std::string pdf_report_markup(const ReportRequest &r, const std::vector<DaySummary> &days)
{
    const auto &c = r.company;
    // Without a number the "NIP" label goes too, rather than standing alone.
    const std::string tin = c.company_tin.empty() ? std::string() : "NIP " + c.company_tin;
    std::string doc;
    doc.reserve(2048 + days.size() * 96);
    doc += "#set page(paper: \"a4\", margin: (left: 5mm, right: 5mm, top: 20mm, bottom: 20mm))\n";
    doc += "#grid(\n";
    doc += "  columns: (1fr, auto),\n";
    doc += "  gutter: 0pt,\n";
    // The lone backslashes between the parts are line breaks and the stars mean bold; only the
    // values between them are escaped.
    doc += "  [*" + escape_markup(c.company_name) + "* \\ " + escape_markup(c.company_addr) + " \\ "
        + escape_markup(tin) + "],\n";
    doc += "  [" + logo_value(c.company_logo) + "],\n";
    doc += ")\n";
    doc += "#v(0.5em)\n";
    doc += "#align(center)[*RAPORT CZASU PRACY*]\n";
    doc += "\n";
    doc += "#v(0.5em)\n";
    doc += "#table(\n";
    // Eight columns: each row below must supply exactly eight cells, or the following rows shift.
    doc += "  columns: (auto, auto,auto,auto, auto, auto, auto, 1fr),\n";
    doc += "  inset: 8pt,\n";
    doc += "  align: horizon,\n";
    doc += "  table.header(table.cell(colspan: 8, fill: luma(220), [RAPORT CZASU PRACY])),\n";
    doc += "  table.header(table.cell(fill: luma(220), [Pracownik:]), table.cell(colspan: 4, ["
        + escape_markup(r.worker_name) + "]), table.cell(fill: luma(220), [Okres:]), table.cell(colspan: 2, ["
        + format_day_label(r.from) + "--" + format_day_label(r.to) + "])),\n";
    doc += "  table.header(\n";
    doc += "    table.cell(fill: luma(220), [Dzień]), table.cell(fill: luma(220), [Początek]), "
           "table.cell(fill: luma(220), [Koniec]), table.cell(fill: luma(220), [Praca]), "
           "table.cell(fill: luma(220), [Przerwa]), table.cell(fill: luma(220), [Zdalnie]), "
           "table.cell(fill: luma(220), [Suma]), table.cell(fill: luma(220), [Uwagi])\n";
    doc += "  ),\n";
    Duration work { 0 }, breaks { 0 }, remote { 0 };
    for (const auto &d : days) {
        doc += quoted_cell(d.day);
        doc += quoted_cell(d.first_start ? format_time_hhmmss(*d.first_start) : std::string());
        doc += quoted_cell(d.last_end ? format_time_hhmmss(*d.last_end) : std::string());
        doc += quoted_cell(format_hhmmss(whole_seconds(d.work)));
        doc += quoted_cell(format_hhmmss(whole_seconds(d.breaks)));
        doc += quoted_cell(format_hhmmss(whole_seconds(d.remote)));
        doc += quoted_cell(day_total(d, r));
        // The eighth cell, for remarks, is left empty.
        doc += "[],\n";
        work += d.work;
        breaks += d.breaks;
        remote += d.remote;
    }
    // The closing row fills the same eight columns: two blanks, the label, four sums and an empty
    // remark.
    doc += quoted_cell("");
    doc += quoted_cell("");
    doc += quoted_cell("SUMA");
    doc += quoted_cell(format_hhmmss(whole_seconds(work)));
    doc += quoted_cell(format_hhmmss(whole_seconds(breaks)));
    doc += quoted_cell(format_hhmmss(whole_seconds(remote)));
    doc += quoted_cell(format_hhmmss(whole_seconds(work + breaks + remote)));
    doc += "[],\n";
    doc += ")";
    return doc;
}

tl::expected<std::string, std::string> pdf_report_bytes(const ReportRequest &request,
    const std::vector<DaySummary> &days, const TypesettingOptions &typesetting, tlg::ToolkitGate &toolkit)
{
    std::string markup = pdf_report_markup(request, days);
    // Held until the last font, text layout and image is dropped, in reverse order of declaration.
    const auto use = toolkit.enter();
    if (!use)
        return tl::unexpected(std::string(abandoned_at_exit));
    // Lets a long compile or export be given up once the gate closes.
    const typeset::Stopped stopped = [&toolkit] { return !toolkit.is_open(); };
    auto env = typeset::make_environment(std::move(markup), typesetting);
    auto document = typeset::compile(*env, stopped);
    // The environment is dropped before the export, on success and failure alike, while the
    // toolkit is still held.
    env.reset();
    // A missing document can mean bad markup or a stop, so the gate is asked again to choose the
    // message.
    if (!document)
        return tl::unexpected(std::string(toolkit.is_open() ? "Failed to compile PDF" : abandoned_at_exit));
    auto bytes = typeset::export_pdf(*document, stopped);
    if (!bytes)
        return tl::unexpected(std::string(toolkit.is_open() ? "Error exporting PDF" : abandoned_at_exit));
    return std::move(*bytes);
}

} // namespace report
