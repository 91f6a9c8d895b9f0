/*
 * Makes up predictable card readings for whole working months and turns the program's output back
 * into plain values that tests can compare. A fixed timetable per worker and day feeds the month's
 * swipes, which are then packed into recorder memory or formatted as text. In the other direction,
 * preview rows are summed per day, while CSV, XLSX and PDF reports are reduced to maps or one line
 * of text. Input that does not fit mostly throws Stop, which ends the journey with its text.
 */
#include "workdays.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include <fmt/format.h>

#include "office.h"
#include "xml_text.h"

namespace journey {
namespace {

bool weekday(int year, int month, int day)
{
    const std::chrono::weekday w { std::chrono::sys_days(std::chrono::year(year) / month / day) };
    return w != std::chrono::Saturday && w != std::chrono::Sunday;
}

int days_in(int year, int month)
{
    return static_cast<int>(unsigned(std::chrono::year_month_day_last(
        std::chrono::year(year), std::chrono::month_day_last(std::chrono::month(month)))
                                         .day()));
}

using test::unescape_xml;

std::string output_of(const std::vector<std::string> &argv)
{
    auto [status, out] = run_program(argv);
    // A failed tool ends the journey here, so callers never parse partial output.
    if (status != 0)
        throw Stop(fmt::format("{} failed with status {}", argv[0], status));
    return out;
}

} // namespace

Card card(int n)
{
    // The low 16 bits of n fill the last two bytes, so numbers from 0 to 65535 give distinct
    // cards; card(258) ends in 01 02.
    return { 0x04, 0x5A, 0x10, std::uint8_t(n >> 8), std::uint8_t(n) };
}

std::string token(const Card &c)
{
    return fmt::format("{:02X}{:02X}{:02X}{:02X}{:02X}", c[0], c[1], c[2], c[3], c[4]);
}

Day day_of(int worker, int day)
{
    // Times vary by worker and day but stay in order within the day. Worker 3 on day 4 gets shift
    // 5: in 07:03, break 11:05, back 11:25, remote 13:00, out 15:21.
    const int shift = (day % 3) * 5;
    return { 7 * 60 + worker % 20, 11 * 60 + shift, 11 * 60 + 20 + shift, 13 * 60, 15 * 60 + (worker * 7) % 40 };
}

std::vector<Swipe> working_month(int year, int month, int cards)
{
    std::vector<Swipe> out;
    for (int d = 1; d <= days_in(year, month); ++d) {
        if (!weekday(year, month, d))
            continue;
        for (int w = 0; w < cards; ++w) {
            const Day p = day_of(w, d);
            const std::pair<int, std::uint8_t> readings[] = { { p.in, start }, { p.break_start, brk },
                { p.back, start }, { p.remote_start, remote }, { p.out, stop } };
            for (const auto &[at, action] : readings)
                out.push_back({ year, month, d, at / 60, at % 60, card(w), action });
        }
    }
    // The loops emit each worker's whole day together, so sorting interleaves the workers by time.
    // Stability keeps card order for equal minutes, such as the break start all workers share on a
    // day.
    std::stable_sort(out.begin(), out.end(), [](const Swipe &a, const Swipe &b) {
        return std::tie(a.year, a.month, a.day, a.hour, a.minute) < std::tie(b.year, b.month, b.day, b.hour, b.minute);
    });
    return out;
}

sim::Bytes event_memory(const std::vector<Swipe> &swipes)
{
    sim::Bytes memory;
    for (const auto &s : swipes) {
        // The year is stored as one byte counted from 2000, so 2025 becomes 25.
        const auto r = sim::record(0xFE, 0, std::uint8_t(s.minute), std::uint8_t(s.hour), std::uint8_t(s.day),
            std::uint8_t(s.month), std::uint8_t(s.year - 2000), s.card, s.action);
        memory.insert(memory.end(), r.begin(), r.end());
    }
    return memory;
}

std::string shown_moment(const Swipe &s)
{
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", s.year, s.month, s.day, s.hour, s.minute);
}

std::string stored_moment(const Swipe &s)
{
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:00Z", s.year, s.month, s.day, s.hour, s.minute);
}

std::string hhmmss(std::int64_t s)
{
    return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string hhmm(std::int64_t s)
{
    // Leftover seconds are cut, not rounded: 3659 gives "01:00".
    return fmt::format("{:02}:{:02}", s / 3600, s / 60 % 60);
}

std::int64_t seconds_of(const std::string &t)
{
    int h = 0, m = 0, s = 0;
    // Two parsed numbers are enough, so "07:30" is accepted with zero seconds and gives 27000.
    if (std::sscanf(t.c_str(), "%d:%d:%d", &h, &m, &s) < 2)
        throw Stop("not a duration: " + t);
    return h * 3600 + m * 60 + s;
}

void PrintTo(const Sums &s, std::ostream *out)
{
    *out << "work " << hhmmss(s.work) << ", breaks " << hhmmss(s.breaks) << ", remote " << hhmmss(s.remote);
}

DaySums sum_preview(const std::vector<std::vector<std::string>> &rows)
{
    const std::regex day_re(R"((\d{4}-\d{2}-\d{2}) \d{2}:\d{2}:\d{2})");
    DaySums out;
    for (const auto &r : rows) {
        if (r.size() < 5)
            throw Stop("a preview row with " + std::to_string(r.size()) + " cells");
        std::smatch m;
        if (!std::regex_search(r[1], m, day_re))
            throw Stop("a preview start without a date: " + r[1]);
        // The whole duration goes to the day the row starts on, even if it runs past midnight.
        Sums &s = out[m[1]];
        const auto d = seconds_of(r[3]);
        if (r[4] == "Work")
            s.work += d;
        else if (r[4] == "Break")
            s.breaks += d;
        else if (r[4] == "Remote")
            s.remote += d;
        else
            throw Stop("a preview row of kind " + r[4]);
    }
    return out;
}

CsvReport read_csv_report(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Stop("no report at " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The byte order mark would otherwise become part of the title.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::istringstream lines(text);
    CsvReport out;
    std::getline(lines, out.title);
    std::string header;
    std::getline(lines, header);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string c; std::getline(cells, c, ';');)
            f.push_back(c);
        if (f.size() < 6)
            throw Stop("a CSV line with " + std::to_string(f.size()) + " fields: " + line);
        // Only the date part of the first field is the key, and the second field is skipped. A
        // later line for the same date replaces the earlier one.
        out.days[f[0].substr(0, 10)] = { f[2], f[3], f[4], f[5] };
    }
    return out;
}

std::map<std::string, std::string> read_xlsx_cells(const std::string &path)
{
    const auto shared = output_of({ "unzip", "-p", path, "xl/sharedStrings.xml" });
    std::vector<std::string> strings;
    // Cells refer to strings by position, so the empty form must match too; skipping it would
    // shift every later index.
    const std::regex si_re("<si><t[^>]*>([^<]*)</t></si>|<si><t/></si>");
    for (auto it = std::sregex_iterator(shared.begin(), shared.end(), si_re); it != std::sregex_iterator(); ++it)
        strings.push_back(unescape_xml((*it)[1]));
    const auto sheet = output_of({ "unzip", "-p", path, "xl/worksheets/sheet1.xml" });
    // Only shared-string cells are collected, so numeric cells are absent from the map. A B2 cell
    // holding index 3 yields the fourth string.
    const std::regex cell_re("<c r=\"([A-Z]+[0-9]+)\"[^>]*t=\"s\"[^>]*><v>([0-9]+)</v></c>");
    std::map<std::string, std::string> cells;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell_re); it != std::sregex_iterator(); ++it)
        cells[(*it)[1]] = strings.at(std::stoul((*it)[2]));
    return cells;
}

std::string read_pdf_words(const std::string &path)
{
    const auto text = output_of({ "pdftotext", path, "-" });
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // The blank is only remembered here and written before the next visible character,
            // which drops leading and trailing white space: " a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace journey
