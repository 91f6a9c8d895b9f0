#pragma once
// What the recorders hold in the journeys: card readings of whole working
// days, the days' expected sums worked out independently of the program,
// and the three report files read back into the same form.

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "recorder_sim.h"

namespace journey {

using Card = std::array<std::uint8_t, 5>;

Card card(int n);
// The card number as the program shows it (ten upper-case hex digits).
std::string token(const Card &c);

enum Action : std::uint8_t { start = 1, stop = 2, remote = 3, brk = 4 };

struct Swipe {
    int year, month, day, hour, minute;
    Card card;
    std::uint8_t action;
};

// One worker's day: in, break, back, out on business, home. Minutes since midnight.
struct Day {
    int in, break_start, back, remote_start, out;
};
Day day_of(int worker, int day);

// Five readings per card for every weekday of the month, `cards` cards, in time order.
std::vector<Swipe> working_month(int year, int month, int cards);
// The readings as the recorder's event memory.
sim::Bytes event_memory(const std::vector<Swipe> &swipes);
// The reading's moment as the events page shows it after the weekday ("YYYY-MM-DD HH:MM")
// and as tlg.db stores it ("YYYY-MM-DDTHH:MM:SSZ").
std::string shown_moment(const Swipe &s);
std::string stored_moment(const Swipe &s);

// Seconds of work, break and remote time.
struct Sums {
    std::int64_t work = 0, breaks = 0, remote = 0;
    bool operator==(const Sums &) const = default;
};
using DaySums = std::map<std::string, Sums>; // by "YYYY-MM-DD"
void PrintTo(const Sums &s, std::ostream *out);

// "HH:MM:SS" and "HH:MM" of a number of seconds, hours uncapped.
std::string hhmmss(std::int64_t seconds);
std::string hhmm(std::int64_t seconds);
std::int64_t seconds_of(const std::string &hh_mm_ss);

// The preview table's rows (name, start, end, duration, kind, remarks) summed per day of their start.
DaySums sum_preview(const std::vector<std::vector<std::string>> &rows);
// A CSV report: the title line and the day lines.
struct CsvReport {
    std::string title;
    std::map<std::string, std::array<std::string, 4>> days; // work, breaks, remote, total as HH:MM
};
CsvReport read_csv_report(const std::string &path);
// The cells of an XLSX report's one sheet: "A1" → text.
std::map<std::string, std::string> read_xlsx_cells(const std::string &path);
// pdftotext's text with every run of white space made one blank.
std::string read_pdf_words(const std::string &path);

} // namespace journey
