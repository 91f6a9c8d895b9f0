// PDF reports: the markup the writer builds, what the typeset file prints
// (read back with pdftotext), pages and repeated headers, the logo, failures.

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "report/report_writer.h"
#include "report_fixture.h"

namespace {

using namespace std::chrono_literals;
using report::DaySummary;
using report::ReportEntry;
using report::ReportRequest;

// Checks PDF reports at two levels: the markup is compared as text, and finished files are read
// back with command-line PDF tools. The helpers build the input, with each entry's duration
// computed as end minus start, and may_request supplies a request that tests then alter. File
// tests pass both to write_pdf, which returns an empty string on success and the error text
// otherwise. Images are looked up below the folder of the output file, so a test puts its logo
// next to the PDF it writes.
ReportEntry entry(const std::string &kind, const std::string &from, const std::string &to)
{
    const auto s = test::at(from), e = test::at(to);
    return ReportEntry { "Jan Kowalski", kind, "", e - s, s, e, 1 };
}

// Settings not assigned here, such as the break rules, keep their defaults, and some expected
// totals below depend on those.
ReportRequest may_request(const std::string &path)
{
    ReportRequest r;
    r.worker_name = "Jan Kowalski";
    r.path = path;
    r.company = { "Firma Sp. z o.o.", "ul. Długa 5/7, 00-001 Warszawa", "123-456-78-90", "" };
    r.from = { 1, 5, 2025 };
    r.to = { 31, 5, 2025 };
    return r;
}

// A working day: Start 07:58, Break 12:00-12:30, Stop 16:03.
std::vector<ReportEntry> day(int d)
{
    // "%02d" pads the day, so 5 becomes "2025-05-05", which is the form the time texts need. That
    // is 10 characters plus the terminator, within the 16.
    char date[16];
    std::snprintf(date, sizeof date, "2025-05-%02d", d);
    const std::string k = date;
    // The parts touch without gaps: 4:02 and 3:33 of work make 7:35, with a 0:30 break between
    // them.
    return { entry("Work", k + "T07:58:00Z", k + "T12:00:00Z"), entry("Break", k + "T12:00:00Z", k + "T12:30:00Z"),
        entry("Work", k + "T12:30:00Z", k + "T16:03:00Z") };
}

// When opened is given, it is increased each time the writer calls its open callback, so a caller
// can tell one call from none.
std::string write_pdf(const ReportRequest &r, const std::vector<ReportEntry> &entries, int *opened = nullptr)
{
    report::TypesettingOptions t;
    t.root_dir = std::filesystem::path(r.path).parent_path().string();
    auto result = report::write_report_file(
        r, entries,
        [&](const std::string &) {
            if (opened)
                ++*opened;
        },
        t);
    return result ? std::string() : result.error();
}

// Does nothing unless the variable is set. The folder it names must exist, since copy_file does
// not create it; overwriting lets repeated runs reuse it.
void keep_sample(const std::string &pdf, const std::string &name)
{
    if (const char *dir = std::getenv("TLG_REPORT_SAMPLES"))
        std::filesystem::copy_file(
            pdf, std::filesystem::path(dir) / name, std::filesystem::copy_options::overwrite_existing);
}

TEST(PdfMarkup, HeadDayLinesAndTotalsAreWrittenExactly)
{
    ReportRequest r = may_request("x.pdf");
    // Covers both changes made to a logo path: backslashes turn into forward slashes, and the
    // quote is escaped so it cannot end the string in the markup.
    r.company.company_logo = "C:\\dane\\lo\"go.png";
    // The default break rule counts 15 of the 30 break minutes, so the day total is 7:35 + 0:15 =
    // 07:50:00. The SUMA row adds the whole break and shows 08:05:00.
    DaySummary d { "2025-05-05", 7h + 35min, 30min, 0s, test::at("2025-05-05T07:58:00Z"),
        test::at("2025-05-05T16:03:00Z") };
    const std::string doc = report::pdf_report_markup(r, { d });
    const std::string expected
        = "#set page(paper: \"a4\", margin: (left: 5mm, right: 5mm, top: 20mm, bottom: 20mm))\n"
          "#grid(\n"
          "  columns: (1fr, auto),\n"
          "  gutter: 0pt,\n"
          "  [*Firma Sp\\. z o\\.o\\.* \\ ul\\. Długa 5\\/7\\, 00\\-001 Warszawa \\ NIP 123\\-456\\-78\\-90],\n"
          "  [#image(\"C:/dane/lo\\\"go.png\", width: 40%)],\n"
          ")\n"
          "#v(0.5em)\n"
          "#align(center)[*RAPORT CZASU PRACY*]\n"
          "\n"
          "#v(0.5em)\n"
          "#table(\n"
          "  columns: (auto, auto,auto,auto, auto, auto, auto, 1fr),\n"
          "  inset: 8pt,\n"
          "  align: horizon,\n"
          "  table.header(table.cell(colspan: 8, fill: luma(220), [RAPORT CZASU PRACY])),\n"
          "  table.header(table.cell(fill: luma(220), [Pracownik:]), table.cell(colspan: 4, [Jan Kowalski]), "
          "table.cell(fill: luma(220), [Okres:]), table.cell(colspan: 2, [CZ 01-05-2025--SO 31-05-2025])),\n"
          "  table.header(\n"
          "    table.cell(fill: luma(220), [Dzień]), table.cell(fill: luma(220), [Początek]), table.cell(fill: "
          "luma(220), [Koniec]), table.cell(fill: luma(220), [Praca]), table.cell(fill: luma(220), [Przerwa]), "
          "table.cell(fill: luma(220), [Zdalnie]), table.cell(fill: luma(220), [Suma]), table.cell(fill: luma(220), "
          "[Uwagi])\n"
          "  ),\n"
          "\"2025-05-05\",\"07:58:00\",\"16:03:00\",\"07:35:00\",\"00:30:00\",\"00:00:00\",\"07:50:00\",[],\n"
          "\"\",\"\",\"SUMA\",\"07:35:00\",\"00:30:00\",\"00:00:00\",\"08:05:00\",[],\n"
          ")";
    EXPECT_EQ(doc, expected);
}

TEST(PdfMarkup, EmptyCompanyKeepsTheThreeLines)
{
    ReportRequest r = may_request("x.pdf");
    r.company = {};
    const std::string doc = report::pdf_report_markup(r, {});
    // The separators between name, address and NIP stay even when the texts are empty, and a
    // missing logo leaves an empty cell, so the grid still has its two columns.
    EXPECT_NE(doc.find("\n  [** \\  \\ ],\n  [],\n"), std::string::npos) << doc;
    EXPECT_NE(
        doc.find("\"\",\"\",\"SUMA\",\"00:00:00\",\"00:00:00\",\"00:00:00\",\"00:00:00\",[],\n)"), std::string::npos);
}

TEST(PdfMarkup, EscapingPutsABackslashBeforeEverySymbol)
{
    struct Case {
        std::string in, out;
    };
    // Typographic quotes, the dash and the euro sign are escaped like ASCII punctuation. Polish
    // letters, digits, spaces, tabs and line breaks pass through unchanged.
    const Case cases[] = {
        { "Kowalski [x] #1 *b* _u_ 50% C:\\x", "Kowalski \\[x\\] \\#1 \\*b\\* \\_u\\_ 50\\% C\\:\\\\x" },
        { "Żółć \"a\" <b> @c $d `e` ~f /g =h -i +j",
            "Żółć \\\"a\\\" \\<b\\> \\@c \\$d \\`e\\` \\~f \\/g \\=h \\-i \\+j" },
        { "a\nb\tc", "a\nb\tc" },
        { "„cudzysłów” – €", "\\„cudzysłów\\” \\– \\€" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(report::escape_markup(c.in), c.out) << c.in;
}

TEST(PdfMarkup, BreakRulesApplyToTheDayTotalOnly)
{
    struct Case {
        bool count_break, count_remote;
        unsigned break_time;
        std::chrono::seconds breaks;
        std::string total;
    };
    // 7 h work, 1 h remote; the grand total never applies the rules.
    const Case cases[] = {
        { true, true, 15, 10min, "08:10:00" },
        { true, true, 15, 40min, "08:15:00" },
        { true, false, 15, 40min, "07:15:00" },
        { false, true, 15, 40min, "08:00:00" },
        { false, false, 15, 40min, "07:00:00" },
        { true, true, 0, 40min, "08:00:00" },
    };
    for (const auto &c : cases) {
        ReportRequest r = may_request("x.pdf");
        r.count_break = c.count_break;
        r.count_remote = c.count_remote;
        r.break_time = c.break_time;
        DaySummary d { "2025-05-05", 7h, c.breaks, 1h, test::at("2025-05-05T08:00:00Z"),
            test::at("2025-05-05T17:00:00Z") };
        const auto doc = report::pdf_report_markup(r, { d });
        const auto breaks = report::format_hhmmss(c.breaks.count());
        // The break cell shows the full break even where just part of it enters the total.
        EXPECT_NE(doc.find("\"07:00:00\",\"" + breaks + "\",\"01:00:00\",\"" + c.total + "\",[],"), std::string::npos)
            << c.total << "\n"
            << doc;
        // Work, remote time and the uncut break: with 40 minutes this is 08:40:00 whatever the
        // flags say.
        const auto grand = report::format_hhmmss((8h + c.breaks).count());
        EXPECT_NE(
            doc.find("\"SUMA\",\"07:00:00\",\"" + breaks + "\",\"01:00:00\",\"" + grand + "\",[],"), std::string::npos);
    }
}

class PdfFile : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own empty folder.
    test::TempFolder dir;
};

TEST_F(PdfFile, MonthReportPrintsEveryCellAndOpensTheFile)
{
    const auto path = dir.file("raport.pdf");
    // Every working day of May 2025 (the 1st is a Thursday): 22 days.
    std::vector<ReportEntry> entries;
    for (int d = 1; d <= 31; ++d) {
        // Day 1 gives (1 + 2) % 7 = 3, a Thursday; day 3 gives 5, a Saturday, and is skipped.
        const int weekday = (d + 2) % 7; // 0 = Monday
        if (weekday < 5)
            for (auto &e : day(d))
                entries.push_back(e);
    }
    int opened = 0;
    ASSERT_EQ(write_pdf(may_request(path), entries, &opened), "");
    EXPECT_EQ(opened, 1);
    keep_sample(path, "month.pdf");
    const auto text = test::pdf_text(path);
    // The totals follow from 22 equal days: 22 × 7:35 = 166:50 of work, 22 × 0:30 = 11:00 of
    // breaks, and 177:50 together.
    for (const char *cell :
        { "Firma Sp. z o.o.", "ul. Długa 5/7, 00-001 Warszawa", "NIP 123-456-78-90", "RAPORT CZASU PRACY",
            "Pracownik:", "Jan Kowalski", "Okres:", "CZ 01-05-2025–SO 31-05-2025", "Dzień", "Początek", "Koniec",
            "Praca", "Przerwa", "Zdalnie", "Suma", "Uwagi", "2025-05-01", "2025-05-02", "2025-05-30", "07:58:00",
            "16:03:00", "07:35:00", "00:30:00", "07:50:00", "SUMA", "166:50:00", "11:00:00", "177:50:00" })
        EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
    // Weekend dates must not appear as rows. The period in the header also names the 31st, but
    // writes it day first, so this search does not hit it.
    for (const char *absent : { "2025-05-03", "2025-05-04", "2025-05-31" })
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    std::size_t rows = 0;
    // Counts table rows by their date prefix; the day-first dates in the header do not match it.
    for (auto at = text.find("2025-05-"); at != std::string::npos; at = text.find("2025-05-", at + 1))
        ++rows;
    EXPECT_EQ(rows, 22u);
    EXPECT_EQ(test::pdf_pages(path), 1);
}

TEST_F(PdfFile, OutsideTextsPrintExactlyAsTyped)
{
    const auto path = dir.file("r.pdf");
    ReportRequest r = may_request(path);
    // These texts contain characters with a meaning in the markup. The company name tries to close
    // its cell and switch the page to A5, and the address contains a comment start that would
    // swallow the rest of its line.
    r.worker_name = "Jan [Kowal] *ski* #1 \\ \"x\" _y_ $z$";
    r.company.company_name = "Firma ]* #set page(paper: \"a5\") \\";
    r.company.company_addr = "ul. [Długa] 5 // nie komentarz";
    ASSERT_EQ(write_pdf(r, day(5)), "");
    const auto text = test::pdf_text(path);
    for (const auto &s : { r.worker_name, r.company.company_name, r.company.company_addr })
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_NE(test::run({ "pdfinfo", path }).find("595 x 842 pts (A4)"), std::string::npos); // still A4
}

TEST_F(PdfFile, YearReportRepeatsAllHeaderRowsOnEveryPage)
{
    const auto path = dir.file("rok.pdf");
    std::vector<ReportEntry> entries;
    // Steps of 24 hours on the system clock stay at 08:00 UTC, so each of the 365 entries falls on
    // its own date.
    auto t = test::at("2025-01-01T08:00:00Z");
    for (int i = 0; i < 365; ++i, t += 24h)
        entries.push_back(ReportEntry { "Jan Kowalski", "Work", "", 8h, t, t + 8h, 1 });
    ReportRequest r = may_request(path);
    r.from = { 1, 1, 2025 };
    r.to = { 31, 12, 2025 };
    ASSERT_EQ(write_pdf(r, entries), "");
    keep_sample(path, "year.pdf");
    const int pages = test::pdf_pages(path);
    EXPECT_GT(pages, 10);
    for (int p = 1; p <= pages; ++p) {
        // Equal -f and -l values extract a single page, and "-" sends its text to standard output.
        const auto text = test::run({ "pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), path, "-" });
        // The texts come from all three header rows, with the first and last column titles
        // standing for the third.
        for (const char *h : { "RAPORT CZASU PRACY", "Pracownik:", "Okres:", "Dzień", "Uwagi" })
            EXPECT_NE(text.find(h), std::string::npos) << "page " << p << " lacks " << h;
        // The company header is only on the first page.
        EXPECT_EQ(text.find("Firma Sp. z o.o.") != std::string::npos, p == 1) << p;
    }
    const auto all = test::pdf_text(path);
    std::size_t days = 0;
    // The period in the repeated header puts a longer dash after the year, so it does not match
    // "2025-" and adds nothing to the count.
    for (auto at = all.find("2025-"); at != std::string::npos; at = all.find("2025-", at + 1))
        ++days;
    EXPECT_EQ(days, 365u); // no row lost or printed twice at a page break
    // 365 × 8 hours = 2920, so the hours field must grow beyond two digits and not wrap into days.
    EXPECT_NE(all.find("2920:00:00"), std::string::npos);
}

TEST_F(PdfFile, LogoIsDrawnFromThePathBelowTheRoot)
{
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Saved in the folder that write_pdf uses as root, which is why the bare file name is enough
    // as the logo.
    ASSERT_TRUE(logo.save(QString::fromStdString(dir.file("company_image.png"))));
    const auto path = dir.file("logo.pdf");
    ReportRequest r = may_request(path);
    r.company.company_logo = "company_image.png";
    ASSERT_EQ(write_pdf(r, day(5)), "");
    const auto list = test::run({ "pdfimages", "-list", path });
    // The listing gives width and height in pixels, so the image was embedded at its full 200 by
    // 100, whatever size it is drawn at.
    EXPECT_NE(list.find("200   100"), std::string::npos) << list;
    keep_sample(path, "logo.pdf");
}

TEST_F(PdfFile, FailuresWriteNothingAndOpenNothing)
{
    struct Case {
        std::string logo;
        std::string path;
        std::string error;
    };
    // "sub" serves as a logo that is a folder, and "sub.pdf" occupies an output path with a
    // folder.
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_directory(dir.path() / "sub.pdf");
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    // Cases with a logo fail while typesetting; those with an empty logo typeset normally and fail
    // when the file is written, which gives the other message.
    const Case cases[] = {
        { "brak.png", dir.file("a.pdf"), "Failed to compile PDF" },
        { "not_an_image.png", dir.file("b.pdf"), "Failed to compile PDF" },
        { "../escape.png", dir.file("c.pdf"), "Failed to compile PDF" },
        { "sub", dir.file("d.pdf"), "Failed to compile PDF" },
        { "pipe.png", dir.file("f.pdf"), "Failed to compile PDF" }, // a named pipe: refused, not waited on
        { "", dir.file("missing/e.pdf"), "Error writing PDF." },
        { "", dir.file("sub.pdf"), "Error writing PDF." },
    };
    {
        // Closed before the loop starts, so the bytes are on disk when the report reads them.
        std::FILE *f = std::fopen(dir.file("not_an_image.png").c_str(), "w");
        std::fputs("not an image", f);
        std::fclose(f);
    }
    for (const auto &c : cases) {
        ReportRequest r = may_request(c.path);
        r.company.company_logo = c.logo;
        int opened = 0;
        EXPECT_EQ(write_pdf(r, day(5), &opened), c.error) << c.logo << " " << c.path;
        EXPECT_EQ(opened, 0);
        // This path exists from the start as the folder made above, so its presence proves
        // nothing.
        if (c.path != dir.file("sub.pdf")) {
            EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
        }
    }
    // Nothing half-written stays behind either.
    for (const auto &f : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
}

TEST_F(PdfFile, TypesetsOnAThreadOtherThanTheGuiThread)
{
    const auto path = dir.file("watek.pdf");
    // Starts as a non-empty text because an empty one means success; a worker that never wrote its
    // result would otherwise pass.
    std::string error = "not run";
    std::thread worker([&] { error = write_pdf(may_request(path), day(5)); });
    // After the join, error can be read without a lock, and the checks run on the test's own
    // thread.
    worker.join();
    EXPECT_EQ(error, "");
    EXPECT_NE(test::pdf_text(path).find("07:35:00"), std::string::npos);
}

TEST_F(PdfFile, HeaderRowsTallerThanAPageFailTheReport)
{
    // A long name fills its header cell with lines until the header rows no longer fit on a page.
    const auto path = dir.file("dlugi.pdf");
    ReportRequest r = may_request(path);
    r.worker_name = std::string(900, 'W');
    int opened = 0;
    EXPECT_EQ(write_pdf(r, day(5), &opened), "Failed to compile PDF");
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A long name that still fits keeps the whole report on its page.
    r.worker_name = std::string(300, 'W');
    ASSERT_EQ(write_pdf(r, day(5)), "");
    const auto text = test::pdf_text(path);
    EXPECT_NE(text.find("2025-05-05"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMA"), std::string::npos) << text;
}

TEST_F(PdfFile, AReportWithoutDaysKeepsEveryCellOnOneLine)
{
    // "SUMA" sizes its own column here: its width plus the insets lands exactly on a rounding step.
    const auto path = dir.file("pusty.pdf");
    // An empty list of entries is not an error: the headers and a totals row of zeros are still
    // printed.
    ASSERT_EQ(write_pdf(may_request(path), {}), "");
    const auto text = test::pdf_text(path);
    // The line break after each text is part of the search. A cell broken inside its word, such as
    // "SU" above "MA", would not match.
    for (const char *cell : { "SUMA\n", "Koniec\n", "Początek\n", "00:00:00\n", "Pracownik:\n" })
        EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
    // Read as laid out, the totals row is one line.
    const auto laid_out = test::pdf_text(path, true);
    const auto at = laid_out.find("SUMA");
    ASSERT_NE(at, std::string::npos) << laid_out;
    // Without an earlier line break rfind returns npos, and adding 1 wraps that to 0, the start of
    // the text.
    const auto line_start = laid_out.rfind('\n', at) + 1;
    const auto line = laid_out.substr(line_start, laid_out.find('\n', at) - line_start);
    // The first thing on the line must be SUMA itself, since the two cells before it are empty.
    EXPECT_EQ(line.find_first_not_of(' '), line.find("SUMA")) << line;
    std::size_t totals = 0;
    for (auto t = line.find("00:00:00"); t != std::string::npos; t = line.find("00:00:00", t + 1))
        ++totals;
    // One zero each for work, break, remote time and the sum. A wrapped cell would push part of
    // them onto another line and lower the count.
    EXPECT_EQ(totals, 4u) << line;
}

} // namespace
