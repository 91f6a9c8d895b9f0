// The file writer's format choice, its log line and the CSV report byte for byte.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/logging.h"
#include "log_capture.h"
#include "report/report_writer.h"
#include "report_fixture.h"
#include "usb/event_download.h"

namespace {

using namespace std::chrono_literals;
using report::ReportEntry;
using report::ReportRequest;

// The duration is the end less the start, so an entry from 14:00:00 to 16:03:59 carries 2 h 3 min
// 59 s.
ReportEntry work(const std::string &from, const std::string &to, const std::string &kind = "Work")
{
    const auto s = test::at(from), e = test::at(to);
    return ReportEntry { "Jan Kowalski", kind, "", e - s, s, e, 1 };
}

// Each test gets a new fixture, hence its own folder and an empty list of opened paths. Reports go
// through request and write, which tie the two together: the path lies in the folder, and the
// opener only notes it.
class ReportFile : public ::testing::Test {
protected:
    ReportRequest request(const std::string &name)
    {
        ReportRequest r;
        r.worker_name = "Jan Kowalski";
        r.path = dir.file(name);
        r.from = { 1, 5, 2025 };
        r.to = { 31, 5, 2025 };
        return r;
    }
    // Turns the result into plain text: empty for success, the error message otherwise. The opener
    // appends to the list instead of starting a viewer.
    std::string write(const ReportRequest &r, const std::vector<ReportEntry> &entries)
    {
        auto result = report::write_report_file(r, entries, [&](const std::string &p) { opened.push_back(p); }, {});
        return result ? std::string() : result.error();
    }
    test::TempFolder dir;
    std::vector<std::string> opened;
};

// The UTF-8 byte order mark, which must be the first three bytes of the file.
const std::string bom = "\xEF\xBB\xBF";
// All seven names are followed by a semicolon, the last one too, so a reader that splits at
// semicolons sees an eighth, empty cell.
const std::string header = "Od;Do;Czas pracy;Czas przerw;Czas wyjść służbowych;Całkowity czas pracy;Uwagi;\n";

TEST_F(ReportFile, ChoosesTheFormatByTheExactExtension)
{
    struct Case {
        std::string name;
        bool written;
        std::string log_ext;
    };
    // The extension is what follows the last dot, compared with regard to case. A name whose only
    // dot is the first character has none, while a name that ends in a dot has an empty one; the
    // log line tells the two apart.
    const Case cases[] = {
        { "raport.csv", true, "Some(\"csv\")" },
        { "raport.maj.csv", true, "Some(\"csv\")" },
        { "raport.xlsx", true, "Some(\"xlsx\")" },
        { "raport.pdf", true, "Some(\"pdf\")" },
        { "raport.CSV", false, "Some(\"CSV\")" },
        { "raport.Pdf", false, "Some(\"Pdf\")" },
        { "raport.xls", false, "Some(\"xls\")" },
        { "raport", false, "None" },
        { ".csv", false, "None" },
        { "raport.", false, "Some(\"\")" },
    };
    for (const auto &c : cases) {
        // The list belongs to the fixture and would otherwise still hold the path of the previous
        // case.
        opened.clear();
        test::LogCapture log;
        const auto r = request(c.name);
        EXPECT_EQ(write(r, {}), c.written ? "" : report::unsupported_extension) << c.name;
        EXPECT_EQ(std::filesystem::exists(r.path), c.written) << c.name;
        EXPECT_EQ(opened, c.written ? std::vector<std::string> { r.path } : std::vector<std::string> {});
        EXPECT_TRUE(log.contains("[INFO] Generating report file: " + r.path + " with extension: " + c.log_ext))
            << log.text();
    }
}

TEST_F(ReportFile, CsvIsWrittenByteForByte)
{
    const auto r = request("raport.csv");
    // The first entry is later than the next four, so the expected text also proves that days are
    // sorted. On 31 January the work is 4:02:00 and 2:03:59, together 6:05:59, shown as 06:05.
    // With 0:30 of break and 1:30 of remote work the total is 8:05:59, shown as 08:05: seconds are
    // added up first and cut off only in the text.
    std::vector<ReportEntry> entries = {
        work("2025-02-01T08:00:00Z", "2025-02-01T09:00:00Z"),
        work("2025-01-31T07:58:00Z", "2025-01-31T12:00:00Z"),
        work("2025-01-31T12:00:00Z", "2025-01-31T12:30:00Z", "Break"),
        work("2025-01-31T12:30:00Z", "2025-01-31T14:00:00Z", "Remote"),
        work("2025-01-31T14:00:00Z", "2025-01-31T16:03:59Z"),
        work("2025-03-01T00:00:00Z", "2025-03-02T00:00:00Z"), // exactly 24 h
        work("2025-03-03T00:00:00Z", "2025-03-04T00:00:01Z"), // one second more
        work("2025-03-05T09:00:00Z", "2025-03-09T13:00:00Z"), // 100 h
        work("2025-03-10T09:00:00Z", "2025-03-10T09:00:59Z"), // 59 s
        work("2025-03-11T10:00:00Z", "2025-03-11T10:00:00Z", "Błąd"),
    };
    ASSERT_EQ(write(r, entries), "");
    // The rows for 1 and 3 March both read 24:00, yet only the second has the remark, because the
    // limit is checked on the exact duration and not on the shown text. The error row adds no time
    // but still gives its day a line.
    const std::string want = bom + "Pracownik: Jan Kowalski Okres: 01.05.2025 - 31.05.2025\n" + header
        + "2025-01-31 07:58;2025-01-31 16:03;06:05;00:30;01:30;08:05; ;\n"
          "2025-02-01 08:00;2025-02-01 09:00;01:00;00:00;00:00;01:00; ;\n"
          "2025-03-01 00:00;2025-03-02 00:00;24:00;00:00;00:00;24:00; ;\n"
          "2025-03-03 00:00;2025-03-04 00:00;24:00;00:00;00:00;24:00;Przekroczono czas pracy. Możliwy błąd w odbiciu "
          "pracownika.;\n"
          "2025-03-05 09:00;2025-03-09 13:00;100:00;00:00;00:00;100:00;Przekroczono czas pracy. Możliwy błąd w "
          "odbiciu pracownika.;\n"
          "2025-03-10 09:00;2025-03-10 09:00;00:00;00:00;00:00;00:00; ;\n"
          "2025-03-11 10:00;2025-03-11 10:00;00:00;00:00;00:00;00:00; ;\n";
    EXPECT_EQ(test::read_file(r.path), want);
}

TEST_F(ReportFile, CsvOfAJointReportAndOfNoEntries)
{
    auto r = request("wspolny.csv");
    // An empty name leaves the two spaces around it, as the expected title shows.
    r.worker_name = "";
    std::vector<ReportEntry> both = { work("2025-05-05T08:00:00Z", "2025-05-05T16:00:00Z"),
        work("2025-05-05T08:00:00Z", "2025-05-05T16:00:00Z") };
    // Entries are grouped by day and not by worker: two shifts of eight hours at the same time
    // make one row with 16:00 of work, though the row spans only eight hours.
    both[1].worker_name = "Anna Nowak";
    ASSERT_EQ(write(r, both), "");
    EXPECT_EQ(test::read_file(r.path),
        bom + "Pracownik:  Okres: 01.05.2025 - 31.05.2025\n" + header
            + "2025-05-05 08:00;2025-05-05 16:00;16:00;00:00;00:00;16:00; ;\n");
    // No entries is not an error: the file is written with its title and header alone.
    auto empty = request("pusty.csv");
    ASSERT_EQ(write(empty, {}), "");
    EXPECT_EQ(test::read_file(empty.path), bom + "Pracownik: Jan Kowalski Okres: 01.05.2025 - 31.05.2025\n" + header);
}

// The records and cells a spreadsheet's import makes of a CSV file with Tab,
// comma and semicolon all taken as separators and the double quote as the
// text delimiter (a quote opens or closes quoted text anywhere, "" inside it
// is one quote); a record ends at a line feed, a carriage return or both,
// outside quoted text.
std::vector<std::vector<std::string>> as_imported(const std::string &text)
{
    // Starts with one record of one empty cell, and each later record is also made with one cell,
    // so taking the last cell of the last record is valid at every step.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken anew for each character, since adding a cell or a record can move the strings and
        // leave an older reference dangling.
        std::string &cell = records.back().back();
        if (c == '"') {
            // Inside quoted text a doubled quote stands for one quote and the second is skipped,
            // so "a""b" reads as a"b. Any other quote only switches the quoted state.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            cell += c;
        } else if (c == '\t' || c == ',' || c == ';') {
            // The new cell is made at the separator, before its text is seen, so a;b; gives three
            // cells, the last one empty.
            records.back().emplace_back();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            records.emplace_back(1);
        } else {
            cell += c;
        }
    }
    // Every line end opens a new record, so text that ends with one leaves a record with a single
    // empty cell. Empty text is reduced to no records in the same way.
    if (records.back() == std::vector<std::string>(1))
        records.pop_back(); // after the last line feed
    return records;
}

// Whatever the worker's name holds, the title line is one cell that starts
// with "Pracownik: ", and nothing from the name starts a cell (S6); the rest
// of the file is as for any name.
TEST_F(ReportFile, CsvTitleIsOneCellWhateverTheName)
{
    struct Case {
        std::string name;
        std::string shown; // the name as the title holds it
    };
    // Each quote, comma, semicolon, tab, carriage return and line feed turns into one space, and
    // neighbours are not merged: the quote, semicolon and quote between Jan and =1 become three
    // spaces. The equals sign may stay, since the title's own words stand before it in the cell.
    const Case cases[] = {
        { "Jan Kowalski", "Jan Kowalski" },
        { "Żaneta Ćwik-Nowak", "Żaneta Ćwik-Nowak" },
        { "O'Neill,\"Jr\"", "O'Neill  Jr " },
        { "Jan,=1+1,", "Jan =1+1 " },
        { "Jan;=HYPERLINK(1)", "Jan =HYPERLINK(1)" },
        { "Jan\t=SUM(A1:A9)", "Jan =SUM(A1:A9)" },
        { "\"Jan\";\"=1\"", " Jan   =1 " },
        { "Jan\r\n=1+1", "Jan  =1+1" },
        { "Jan\r=1", "Jan =1" },
        { "Jan\n=1", "Jan =1" },
        { "=1+1", "=1+1" },
        { "", "" },
    };
    // The second entry lasts one second over 24 hours, so the long remark goes through the import
    // as well.
    const std::vector<ReportEntry> entries = { work("2025-05-05T08:00:00Z", "2025-05-05T16:00:00Z"),
        work("2025-05-06T08:00:00Z", "2025-05-07T08:00:01Z") };
    const std::string rest = header
        + "2025-05-05 08:00;2025-05-05 16:00;08:00;00:00;00:00;08:00; ;\n"
          "2025-05-06 08:00;2025-05-07 08:00;24:00;00:00;00:00;24:00;Przekroczono czas pracy. Możliwy błąd w "
          "odbiciu pracownika.;\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = request("t.csv");
        r.worker_name = c.name;
        ASSERT_EQ(write(r, entries), "");
        const std::string text = test::read_file(r.path);
        const std::string title = "Pracownik: " + c.shown + " Okres: 01.05.2025 - 31.05.2025";
        EXPECT_EQ(text, bom + title + "\n" + rest);

        // The mark is cut off first, or it would count as part of the first cell and the title
        // would not match.
        const auto records = as_imported(text.substr(bom.size()));
        // The title, the header and two days. The size is asserted before the records are indexed.
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0], std::vector<std::string> { title });
        EXPECT_EQ(records[1].size(), 8u); // seven fields, each followed by a separator
        for (const auto &record : records)
            for (const auto &cell : record)
                EXPECT_FALSE(cell.starts_with('=')) << cell;
    }
}

TEST_F(ReportFile, AFailedWriteLeavesNoPartialFileAndOpensNothing)
{
    struct Case {
        std::string name;
        std::string error;
    };
    // A directory under the report's own name makes the first case fail, and a parent folder that
    // does not exist makes the second fail.
    std::filesystem::create_directory(dir.path() / "folder.csv");
    const Case cases[] = {
        { "folder.csv", "Is a directory" },
        { "brak/raport.csv", "No such file or directory" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(write(request(c.name), { work("2025-05-05T08:00:00Z", "2025-05-05T16:00:00Z") }), c.error);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.csv"));
    // Counts regular files of any name, so a temporary file left beside the target would show up
    // too. The directory made above is not counted.
    std::size_t files = 0;
    for (const auto &f : std::filesystem::directory_iterator(dir.path()))
        files += f.is_regular_file();
    EXPECT_EQ(files, 0u);
}

// The system opener gets the path as one argument, whatever it holds, and no shell sees it.
TEST_F(ReportFile, SystemOpenerTakesThePathAsOneArgument)
{
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directory(bin);
    const auto log = dir.file("args.txt");
    {
        std::ofstream script(bin / "xdg-open");
        // Writes the number of arguments and then each argument, all followed by a bar. The text
        // goes to a .tmp file that is renamed when complete, so once the final name exists it can
        // be read in full. mv has an absolute path because PATH no longer leads to it.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " << log << ".tmp && /bin/mv " << log << ".tmp " << log
               << "\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from getenv may not survive the setenv calls
    // below.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.c_str(), 1);
    // A shell would split this name at the spaces and the semicolon and would run the touch,
    // creating the file pwned that is looked for at the end.
    const std::string path = dir.file("a b; $(touch pwned) & c.csv");
    report::open_with_system_viewer(path);
    ::setenv("PATH", (dir.path() / "none").c_str(), 1);
    report::open_with_system_viewer(path); // no opener at all: nothing happens
    ::setenv("PATH", old_path.c_str(), 1);
    // A bound for a fault only: a loaded machine may take long to start the shell.
    for (int i = 0; i < 2000 && !std::filesystem::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: the path arrived whole and nothing else came with it.
    EXPECT_EQ(test::read_file(log), "1|" + path + "|");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

// A viewer started for a report holds no file of ours: neither the log files nor a
// descriptor some library left inheritable.
TEST_F(ReportFile, TheOpenerInheritsNoFileOfTheProgram)
{
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directory(bin);
    const auto listing = dir.file("descriptors.txt");
    {
        std::ofstream script(bin / "xdg-open");
        // Lists what the shell running the script holds open, one descriptor and its target a
        // line. PATH is set again inside the script because readlink must be found. The output of
        // the whole loop goes to the .tmp file, so that file is open during the listing and
        // appears in it.
        script
            << "#!/bin/sh\nPATH=/usr/bin:/bin\nfor f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink \"$f\")\"; done > "
            << listing << ".tmp && /bin/mv " << listing << ".tmp " << listing << "\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    ASSERT_TRUE(tlg::logging::install_program_loggers(dir.file("tlg.log")));
    tlg::logging::get(tlg::logging::shell)->info("the log file is open");
    auto trace = usb::TraceFile::create(dir.file("log.txt"));
    ASSERT_TRUE(trace);
    // Opened without O_CLOEXEC on purpose: such a descriptor passes to a started program unless
    // the opener sees to it.
    const int plain = ::open(dir.file("report.csv").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(plain, 0);

    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.c_str(), 1);
    report::open_with_system_viewer(dir.file("report.csv"));
    ::setenv("PATH", old_path.c_str(), 1);
    // Polls for at most 20 seconds, 2000 times 10 ms, and ends early once the listing has been
    // renamed into place.
    for (int i = 0; i < 2000 && !std::filesystem::exists(listing); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(plain);
    trace->reset();
    tlg::logging::install({});

    const auto fds = test::read_file(listing);
    // Proves that the listing works at all. Without it, an empty listing would pass the checks
    // below.
    ASSERT_NE(fds.find(".tmp"), std::string::npos) << fds; // the stand-in's own listing
    for (const char *name : { "tlg.log", "log.txt", "report.csv" })
        EXPECT_EQ(fds.find(dir.file(name)), std::string::npos) << name << " reached the viewer:\n" << fds;
    // Of the files in our folder it holds only its own: its script and its listing.
    std::istringstream lines(fds);
    std::string line;
    while (std::getline(lines, line)) {
        // Descriptors that point outside the test folder, such as the standard streams, are not
        // judged.
        if (line.find(dir.path().string()) != std::string::npos) {
            EXPECT_TRUE(line.find(bin.string()) != std::string::npos || line.find(listing) != std::string::npos)
                << line;
        }
    }
}

} // namespace
