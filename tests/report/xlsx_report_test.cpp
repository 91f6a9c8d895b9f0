// The XLSX report read back from the workbook's XML parts.

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "report/report_writer.h"
#include "report_fixture.h"
#include "test_files.h"
#include "xml_text.h"

namespace {

using namespace std::chrono_literals;
using report::ReportEntry;
using report::ReportRequest;

// What the checks need of a workbook: all sheet names, but the cells of the first sheet only.
struct Sheet {
    std::vector<std::string> names; // of every worksheet
    std::map<std::string, std::string> cells; // "A1" -> text
    // Holds while every cell read is an unstyled shared string; one number or one styled cell
    // clears it for the whole sheet.
    bool all_text = true;
};

constexpr auto unescape = &test::unescape_xml;

// Unpacks three parts of the workbook and picks the values out with regular expressions. Cells
// hold only an index into the shared strings, so that list has to be read before the sheet.
Sheet read_xlsx(const std::string &path)
{
    Sheet out;
    const auto book = test::run({ "unzip", "-p", path, "xl/workbook.xml" });
    const std::regex sheet_re("<sheet name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(book.begin(), book.end(), sheet_re); it != std::sregex_iterator(); ++it)
        out.names.push_back(unescape((*it)[1]));
    const auto shared = test::run({ "unzip", "-p", path, "xl/sharedStrings.xml" });
    std::vector<std::string> strings;
    // The second form is an empty string. It must be matched too, although its group stays empty:
    // a skipped entry would shift the index of every string after it.
    const std::regex si_re("<si><t[^>]*>([^<]*)</t></si>|<si><t/></si>");
    for (auto it = std::sregex_iterator(shared.begin(), shared.end(), si_re); it != std::sregex_iterator(); ++it)
        strings.push_back(unescape((*it)[1]));
    const auto xml = test::run({ "unzip", "-p", path, "xl/worksheets/sheet1.xml" });
    const std::regex cell_re("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<v>([^<]*)</v>)?</c>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell_re); it != std::sregex_iterator(); ++it) {
        const std::string attrs = (*it)[2];
        // `t="s"` marks a shared string. The space before `s="` makes it match the style attribute
        // alone and not the end of a longer attribute name.
        if (attrs.find("t=\"s\"") == std::string::npos || attrs.find(" s=\"") != std::string::npos)
            out.all_text = false;
        // A cell without a value makes `stoul` throw and an index past the list makes `at` throw,
        // so a damaged sheet fails the test instead of giving a wrong text.
        out.cells[(*it)[1]] = strings.at(std::stoul((*it)[3]));
    }
    return out;
}

// googletest builds a new fixture for each test, so each one starts with its own empty folder and
// with `opened` at 0.
class XlsxReport : public ::testing::Test {
protected:
    // A request for May 2025, dates given as day, month, year. Tests that need another target
    // change `path` afterwards.
    ReportRequest request(const std::string &worker)
    {
        ReportRequest r;
        r.worker_name = worker;
        r.path = dir.file("raport.xlsx");
        r.from = { 1, 5, 2025 };
        r.to = { 31, 5, 2025 };
        return r;
    }
    // Returns the error text, or an empty string on success, so one comparison covers both. The
    // callback stands in for the viewer and only counts its calls.
    std::string write(const ReportRequest &r, const std::vector<ReportEntry> &entries)
    {
        auto result = report::write_report_file(r, entries, [&](const std::string &) { ++opened; }, {});
        return result ? std::string() : result.error();
    }
    test::TempFolder dir;
    int opened = 0;
};

// The duration is derived from the two stamps, so an entry cannot contradict itself.
ReportEntry make(const std::string &kind, const std::string &from, const std::string &to)
{
    const auto s = test::at(from), e = test::at(to);
    return ReportEntry { "Jan Kowalski", kind, "", e - s, s, e, 1 };
}

TEST_F(XlsxReport, RowsOfTheDaysAndTheTotals)
{
    const auto r = request("Jan Kowalski");
    // The entry of 6 May comes before those of 5 May on purpose: the rows must still come out by
    // date.
    ASSERT_EQ(write(r,
                  { make("Work", "2025-05-06T00:00:00Z", "2025-05-07T00:01:00Z"),
                      make("Work", "2025-05-05T07:58:00Z", "2025-05-05T12:00:00Z"),
                      make("Break", "2025-05-05T12:00:00Z", "2025-05-05T12:30:00Z"),
                      make("Work", "2025-05-05T12:30:00Z", "2025-05-05T16:03:00Z"),
                      make("Remote", "2025-05-08T08:00:00Z", "2025-05-09T08:00:00Z") }),
        "");
    EXPECT_EQ(opened, 1);
    const auto sheet = read_xlsx(r.path);
    EXPECT_EQ(sheet.names, std::vector<std::string> { "Raport Jan Kowalski" });
    EXPECT_TRUE(sheet.all_text);
    // On 5 May 07:58-12:00 and 12:30-16:03 give 4:02 + 3:33 = 7:35 of work, and the break brings
    // the total to 8:05. The work past midnight stays whole on the day it began. Its 24:01 draws
    // the remark, while the 24:00 of 8 May does not. The grand total is 8:05 + 24:01 + 24:00 =
    // 56:06.
    const std::map<std::string, std::string> want = {
        { "A1", "Raport Jan Kowalski" },
        { "A2", "01.05.2025" },
        { "B2", "31.05.2025" },
        { "A3", "Data" },
        { "B3", "Od" },
        { "C3", "Do" },
        { "D3", "Czas pracy" },
        { "E3", "Czas przerw" },
        { "F3", "Czas wyjść służbowych" },
        { "G3", "Całkowity czas pracy" },
        { "H3", "Uwagi" },
        { "A4", "2025-05-05" },
        { "B4", "07:58" },
        { "C4", "16:03" },
        { "D4", "07:35" },
        { "E4", "00:30" },
        { "F4", "00:00" },
        { "G4", "08:05" },
        { "A5", "2025-05-06" },
        { "B5", "00:00" },
        { "C5", "00:01" },
        { "D5", "24:01" },
        { "E5", "00:00" },
        { "F5", "00:00" },
        { "G5", "24:01" },
        { "H5", "Przekroczono czas pracy. Możliwy błąd w odbiciu pracownika." },
        { "A6", "2025-05-08" },
        { "B6", "08:00" },
        { "C6", "08:00" },
        { "D6", "00:00" },
        { "E6", "00:00" },
        { "F6", "24:00" },
        { "G6", "24:00" },
        { "A7", "SUMA" },
        { "D7", "31:36" },
        { "E7", "00:30" },
        { "F7", "24:00" },
        { "G7", "56:06" },
    };
    // Comparing whole maps also catches cells too many: 7 May has no entries and gets no row, and
    // rows without a remark have no H cell.
    EXPECT_EQ(sheet.cells, want);
}

TEST_F(XlsxReport, SheetNamesAreCutToThirtyOneBytes)
{
    struct Case {
        std::string worker, sheet;
    };
    // "Raport " takes 7 bytes and leaves 24 for the name. A letter that would cross the limit is
    // dropped whole, so the third name ends at 30 bytes; the fourth has one more "i" and fills all
    // 31.
    const Case cases[] = {
        { "", "Raport " },
        { "Abcdefghijklmnopqrstuvwxyzabcdefg", "Raport Abcdefghijklmnopqrstuvwx" },
        // "ł" would take bytes 31 and 32.
        { "Jan Kowalskiiiiiiiiiiiił", "Raport Jan Kowalskiiiiiiiiiiii" },
        { "Jan Kowalskiiiiiiiiiiiiił", "Raport Jan Kowalskiiiiiiiiiiiii" },
    };
    for (const auto &c : cases) {
        ASSERT_EQ(write(request(c.worker), {}), "") << c.worker;
        const auto sheet = read_xlsx(dir.file("raport.xlsx"));
        EXPECT_EQ(sheet.names, std::vector<std::string> { c.sheet });
        EXPECT_LE(sheet.names.at(0).size(), 31u);
        // Only the sheet's name is cut; the heading inside keeps the full worker name.
        EXPECT_EQ(sheet.cells.at("A1"), "Raport " + c.worker);
        // With no entries the totals follow the three heading rows directly and read zero.
        EXPECT_EQ(sheet.cells.at("A4"), "SUMA");
        for (const char *col : { "D4", "E4", "F4", "G4" })
            EXPECT_EQ(sheet.cells.at(col), "00:00");
    }
}

TEST_F(XlsxReport, WriterErrorsFailTheReportAndLeaveNoFile)
{
    struct Case {
        std::string worker;
        std::string path;
        std::string error;
    };
    // A folder already standing at the report's path, for the last case.
    std::filesystem::create_directory(dir.path() / "folder.xlsx");
    const Case cases[] = {
        { "Jan/Kowalski", dir.file("a.xlsx"), "Worksheet name cannot contain invalid characters: '[ ] : * ? / \\'" },
        { "Jan:Kowalski", dir.file("b.xlsx"), "Worksheet name cannot contain invalid characters: '[ ] : * ? / \\'" },
        { "Jan Kowalski", dir.file("brak/c.xlsx"), "No such file or directory" },
        { "Jan Kowalski", dir.file("folder.xlsx"), "Is a directory" },
    };
    for (const auto &c : cases) {
        auto r = request(c.worker);
        r.path = c.path;
        EXPECT_EQ(write(r, {}), c.error) << c.worker << " " << c.path;
    }
    EXPECT_EQ(opened, 0);
    std::size_t files = 0;
    // The folder made above is not a regular file and is not counted, but a temporary file left
    // next to the target would be.
    for (const auto &f : std::filesystem::directory_iterator(dir.path()))
        files += f.is_regular_file();
    EXPECT_EQ(files, 0u);
}

// The umask belongs to the whole process: files made on another thread while
// reports are written keep it, and so do the reports.
TEST_F(XlsxReport, FilesMadeWhileReportsAreWrittenKeepTheUmask)
{
    // On a memory file system when there is one: the syncs cost nothing there.
    namespace fs = std::filesystem;
    // The memory file system lies outside the test's own folder, so the process id keeps parallel
    // runs apart and the folder has to be removed by hand below.
    const fs::path work = fs::is_directory("/dev/shm")
        ? fs::path("/dev/shm") / ("tlg-umask-" + std::to_string(::getpid()))
        : dir.path() / "work";
    fs::create_directories(work);
    test::LooseModeWatch watch(work);
    std::string failed;
    std::vector<mode_t> modes;
    // Alternates between the two formats, so both writers run beside the watch, and ends at the
    // first loose file or failed report.
    for (int i = 0; i < 1500 && watch.loose() == 0 && failed.empty(); ++i) {
        auto r = request("Jan Kowalski");
        r.path = (work / (i % 2 ? "raport.xlsx" : "raport.csv")).string();
        failed = write(r, {});
        struct stat st { };
        // 0644 is what a umask of 022 leaves of 0666, so the test expects to run under that umask.
        // The mask drops the file type bits.
        if (failed.empty() && ::stat(r.path.c_str(), &st) == 0 && (st.st_mode & 0777) != 0644)
            modes.push_back(st.st_mode & 0777);
    }
    // Stopped before its folder is removed and before its counts are read.
    watch.stop();
    fs::remove_all(work);
    EXPECT_EQ(failed, "");
    // Without any file made in the meantime the next check would pass without having tested
    // anything.
    EXPECT_GT(watch.made(), 0);
    EXPECT_EQ(watch.loose(), 0) << "a file made beside the reports was world-writable";
    EXPECT_TRUE(modes.empty()) << "a report got another mode than the umask gives";
}

} // namespace
