// The work-time computation over a real tlg.db: which events take part, the
// fold of actions into intervals and error rows, failures and log lines.

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "log_capture.h"
#include "report/day_grouping.h"
#include "report/report_data.h"
#include "report_fixture.h"

namespace {

using namespace std::chrono_literals;
using report::ReportEntry;
using test::at;

// Handed to the computation as the current time, so results do not depend on the clock. It lies
// after the May 2025 period used by default, so an end equal to it marks a row that no later
// action closed.
const report::DateTime now = at("2025-06-10T14:23:45Z");

// The stamp stays raw text so that cases can store forms the parser must reject.
struct Ev {
    std::string stamp;
    std::string marker;
};
// An expected row without the worker's name and id, which the checking loop fills in. Start and
// end go through at(), so a mistyped stamp here throws instead of comparing as something else.
struct Want {
    std::string kind, start, end;
    std::chrono::seconds duration;
    std::string remarks;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and database holding one worker, one card and two devices, and no events. That is why a test may
// drop tables, and why the log checks can expect worker ID 1.
class ReportData : public ::testing::Test {
protected:
    ReportData()
        : rdb(dir.path() / "tlg.db")
    {
        jan = rdb.worker("Jan", "Kowalski");
        card = rdb.card("AABBCCDD", jan);
        mx72 = rdb.device("00:11:22:33:44:55", 720);
        mx71 = rdb.device("00:11:22:33:44:66", 710);
    }
    // Keeps the worker lookup failure or the database failure in the returned value, so that tests
    // can check error texts as well as rows. The default period is the whole of May 2025.
    tl::expected<std::vector<ReportEntry>, std::string> compute(
        const std::string &name, int type, tlg::Date from = { 1, 5, 2025 }, tlg::Date to = { 31, 5, 2025 })
    {
        return report::worker_report_data(rdb.db(), name, type, from, to, now);
    }
    // Books every event on the first worker's card and the model 720 device, in list order; the
    // row order matters when stamps are equal.
    void events(const std::vector<Ev> &list)
    {
        for (const auto &e : list)
            rdb.event(card, e.stamp, e.marker, mx72);
    }

    // Declared before rdb because members are built in this order and destroyed in reverse: the
    // folder must exist when the database file is opened, and the connection must be closed before
    // the folder is removed.
    test::TempFolder dir;
    test::ReportDb rdb;
    std::int64_t jan = 0, card = 0, mx72 = 0, mx71 = 0;
};

// Used for failure messages only. The name and worker id are left out, so two lists that print
// alike can still differ in those fields.
std::string show(const std::vector<ReportEntry> &list)
{
    std::string out;
    for (const auto &e : list)
        out += e.kind + " " + report::format_date_hhmmss(e.start) + " - " + report::format_date_hhmmss(e.end) + " "
            + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(e.duration).count()) + " [" + e.remarks
            + "]\n";
    return out;
}

// Each case feeds its events to a model 720 report and compares whole entries, including the rows
// that stay open. A row closed by a later action ends at that action's time; one overtaken by a
// repeated action keeps the current time as its end and a duration of 0s.
TEST_F(ReportData, FoldsActionsIntoIntervalsAndErrorRows)
{
    const std::string d = "2025-05-05T";
    struct Case {
        const char *name;
        std::vector<Ev> events;
        std::vector<Want> want;
        // Last day of the period. It matters to rows still open at the end: they close at 00:00 of
        // this day with 0s, so with 10 May a row started at 08:00 on 10 May ends before it starts.
        tlg::Date to { 31, 5, 2025 };
    };
    const std::string now_text = "2025-06-10T14:23:45Z";
    // After a repeated action the error row starts at the repeat, but its duration counts from the
    // first action. Start at 08:00, Start at 09:00 and Stop at 16:00 give an error row from 09:00
    // to 16:00 with 8h, not 7h. Likewise Break at 12:00 and 12:10 followed by Start at 12:30 gives
    // 30min, not 20min. A Stop from idle yields a row of zero length, while Break or Remote from
    // idle opens a normal row that carries a remark.
    const Case cases[] = {
        { "start stop", { { d + "08:00:00Z", "Start" }, { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "16:00:00Z", 8h, "" } } },
        { "with a break",
            { { d + "08:00:00Z", "Start" }, { d + "12:00:00Z", "Break" }, { d + "12:30:00Z", "Start" },
                { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "12:00:00Z", 4h, "" },
                { "Break", d + "12:00:00Z", d + "12:30:00Z", 30min, "" },
                { "Work", d + "12:30:00Z", d + "16:00:00Z", 3h + 30min, "" } } },
        { "remote ended by stop",
            { { d + "08:00:00Z", "Start" }, { d + "10:00:00Z", "Remote" }, { d + "12:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "10:00:00Z", 2h, "" },
                { "Remote", d + "10:00:00Z", d + "12:00:00Z", 2h, "" } } },
        { "double start closes the error row",
            { { d + "08:00:00Z", "Start" }, { d + "09:00:00Z", "Start" }, { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", now_text, 0s, "" },
                { "Błąd", d + "09:00:00Z", d + "16:00:00Z", 8h, "Błąd: podwójny Start" } } },
        { "stop alone", { { d + "16:00:00Z", "Stop" } },
            { { "Błąd", d + "16:00:00Z", d + "16:00:00Z", 0s, "Błąd: Stop bez poprzedzającego Start" } } },
        { "break from idle", { { d + "12:00:00Z", "Break" }, { d + "12:30:00Z", "Stop" } },
            { { "Break", d + "12:00:00Z", d + "12:30:00Z", 30min, "Błąd: Przerwa bez poprzedzającego Start" } } },
        { "remote from idle, double remote",
            { { d + "10:00:00Z", "Remote" }, { d + "10:30:00Z", "Remote" }, { d + "12:00:00Z", "Stop" } },
            { { "Remote", d + "10:00:00Z", now_text, 0s, "Błąd: Zdalny bez poprzedzającego Start" },
                { "Błąd", d + "10:30:00Z", d + "12:00:00Z", 2h, "Błąd: podwójny Zdalny" } } },
        { "double break",
            { { d + "08:00:00Z", "Start" }, { d + "12:00:00Z", "Break" }, { d + "12:10:00Z", "Break" },
                { d + "12:30:00Z", "Start" }, { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "12:00:00Z", 4h, "" }, { "Break", d + "12:00:00Z", now_text, 0s, "" },
                { "Błąd", d + "12:10:00Z", d + "12:30:00Z", 30min, "Błąd: podwójna Przerwa" },
                { "Work", d + "12:30:00Z", d + "16:00:00Z", 3h + 30min, "" } } },
        { "over midnight", { { d + "22:00:00Z", "Start" }, { "2025-05-06T06:00:00Z", "Stop" } },
            { { "Work", d + "22:00:00Z", "2025-05-06T06:00:00Z", 8h, "" } } },
        { "left open until the period's last day", { { "2025-05-10T08:00:00Z", "Start" } },
            { { "Work", "2025-05-10T08:00:00Z", "2025-05-31T00:00:00Z", 0s,
                "Błąd: brak Stop (sesja niezamknięta)" } } },
        { "left open, period ends that day", { { "2025-05-10T08:00:00Z", "Start" } },
            { { "Work", "2025-05-10T08:00:00Z", "2025-05-10T00:00:00Z", 0s, "Błąd: brak Stop (sesja niezamknięta)" } },
            { 10, 5, 2025 } },
        { "the open remark replaces an error row's remark",
            { { d + "08:00:00Z", "Start" }, { d + "09:00:00Z", "Start" } },
            { { "Work", d + "08:00:00Z", now_text, 0s, "" },
                { "Błąd", d + "09:00:00Z", "2025-05-31T00:00:00Z", 0s, "Błąd: brak Stop (sesja niezamknięta)" } } },
        { "unknown and lower-case markers do nothing",
            { { d + "08:00:00Z", "Start" }, { d + "09:00:00Z", "start" }, { d + "10:00:00Z", "NA" },
                { d + "11:00:00Z", "" }, { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "16:00:00Z", 8h, "" } } },
        { "stamps in other forms are skipped",
            { { d + "08:00:00Z", "Start" }, { d + "09:00:00.000Z", "Stop" }, { "2025-05-05 10:00:00Z", "Stop" },
                { d + "11:00:00+01:00", "Stop" }, { "2025-05-32T12:00:00Z", "Stop" }, { d + "24:00:00Z", "Stop" },
                { d + "16:00:00Z", "Stop" } },
            { { "Work", d + "08:00:00Z", d + "16:00:00Z", 8h, "" } } },
    };
    for (const auto &c : cases) {
        // All cases share this test's database, so events of the previous case would otherwise
        // join the fold. The worker, card and devices stay, which keeps their ids valid.
        rdb.db().exec("DELETE FROM events");
        events(c.events);
        auto got = compute("Jan Kowalski", 720, { 1, 5, 2025 }, c.to);
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        std::vector<ReportEntry> want;
        // Only the worker's name and id are the same for all rows; the period's end reaches the
        // expectation through the stamps written in the case.
        for (const auto &w : c.want)
            want.push_back({ "Jan Kowalski", w.kind, w.remarks, w.duration, at(w.start), at(w.end), jan });
        EXPECT_EQ(*got, want) << c.name << "\ngot:\n" << show(*got) << "want:\n" << show(want);
    }
}

// The fold needs Start before Stop here. Were the two taken in the opposite order, the Stop would
// give an error row and the Start a row left open, so the size check would see two rows instead of
// one.
TEST_F(ReportData, EqualStampsKeepTheLoadOrder)
{
    // load_events lists newest first by text; rows of one stamp keep their row order.
    rdb.event(card, "2025-05-05T08:00:00Z", "Start", mx72);
    rdb.event(card, "2025-05-05T08:00:00Z", "Stop", mx72);
    auto got = compute("Jan Kowalski", 720);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u) << show(*got);
    EXPECT_EQ((*got)[0].kind, "Work");
    EXPECT_EQ((*got)[0].duration, 0s);
}

// Every event is a Start, and a repeated Start always opens a row of its own, so each event that
// is let through shows up as exactly one row and the list of starts tells which events were
// selected. Both ends of the period count: 00:00:00 on the first day and 23:59:59 on the last are
// in, one second outside either is not.
TEST_F(ReportData, SelectsTheWorkersEventsOfThePeriodAndDeviceType)
{
    const auto anna = rdb.worker("Anna", "Nowak");
    const auto annas = rdb.card("11223344", anna);
    const auto loose = rdb.card("55667788", std::nullopt);
    rdb.event(card, "2025-04-30T23:59:59Z", "Start", mx72); // before the period
    rdb.event(card, "2025-05-01T00:00:00Z", "Start", mx72);
    rdb.event(card, "2025-05-02T08:00:00Z", "Start", mx71); // another recorder model
    // Events without a device belong to no model, so they must turn up for 710 and 720 alike.
    rdb.event(card, "2025-05-03T08:00:00Z", "Start", std::nullopt, "APP"); // by hand, no recorder
    // Card 0 is stored as NULL; the event reaches the worker through its own worker id instead of
    // through a card.
    rdb.event(0, "2025-05-04T08:00:00Z", "Start", std::nullopt, "APP", jan); // by hand, no card
    rdb.event(card, "2025-05-05T08:00:00Z", "Start", mx72, "DELETED"); // deleted by the user
    rdb.event(annas, "2025-05-06T08:00:00Z", "Start", mx72); // another worker's card
    rdb.event(loose, "2025-05-07T08:00:00Z", "Start", mx72); // a card of nobody
    rdb.event(card, "2025-05-31T23:59:59Z", "Start", mx72); // last second of the period
    rdb.event(card, "2025-06-01T00:00:00Z", "Start", mx72); // after it

    struct Case {
        int type;
        std::vector<std::string> starts;
    };
    // The two lists share the events entered by hand and differ only in those bound to a device.
    const Case cases[] = {
        { 710, { "2025-05-02T08:00:00Z", "2025-05-03T08:00:00Z", "2025-05-04T08:00:00Z" } },
        { 720, { "2025-05-01T00:00:00Z", "2025-05-03T08:00:00Z", "2025-05-04T08:00:00Z", "2025-05-31T23:59:59Z" } },
    };
    for (const auto &c : cases) {
        auto got = compute("Jan Kowalski", c.type);
        ASSERT_TRUE(got) << got.error();
        std::vector<std::string> starts;
        // Both sides are formatted by the same function, so the comparison covers the moments and
        // not the wording of the format.
        for (const auto &e : *got)
            starts.push_back(report::format_date_hhmmss(e.start));
        std::vector<std::string> want;
        for (const auto &s : c.starts)
            want.push_back(report::format_date_hhmmss(at(s)));
        EXPECT_EQ(starts, want) << c.type;
    }
}

// For 710 nothing is paired: each reading becomes a Work row of 0s ending at the current time,
// with an empty name and worker id 0, and even the Stop is listed this way.
TEST_F(ReportData, ModelSeventyOneListsEveryReadingAndOtherTypesNothing)
{
    rdb.event(card, "2025-05-05T08:00:00Z", "Start", mx71);
    rdb.event(card, "2025-05-05T16:00:00Z", "Stop", mx71);
    auto got = compute("Jan Kowalski", 710);
    ASSERT_TRUE(got);
    const std::vector<ReportEntry> want = {
        { "", "Work", "", 0s, at("2025-05-05T08:00:00Z"), now, 0 },
        { "", "Work", "", 0s, at("2025-05-05T16:00:00Z"), now, 0 },
    };
    EXPECT_EQ(*got, want);
    // Type 0 lets every event of the worker through, yet folds none of them.
    for (auto [type, found] : { std::pair { 0, 2 }, std::pair { 999, 0 } }) {
        // The entry list is empty for both types, so only the logged count tells them apart: type
        // 0 finds both readings and drops them later, while 999 matches no device and finds none.
        test::LogCapture log;
        auto none = compute("Jan Kowalski", type);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty()) << type;
        EXPECT_TRUE(log.contains(fmt::format("Generating report for worker ID 1: found {} events", found)))
            << log.text();
    }
}

// Ownership is looked up when the report is made, not when the event was recorded. Reassigning a
// card therefore moves its past events too: the former owner's report becomes empty and the new
// owner gets the 8h row under their own id.
TEST_F(ReportData, ACardsEventsFollowItsCurrentOwner)
{
    const auto anna = rdb.worker("Anna", "Nowak");
    events({ { "2025-05-05T08:00:00Z", "Start" }, { "2025-05-05T16:00:00Z", "Stop" } });
    rdb.assign(card, anna);
    auto jans = compute("Jan Kowalski", 720);
    auto annas = compute("Anna Nowak", 720);
    ASSERT_TRUE(jans && annas);
    EXPECT_TRUE(jans->empty());
    ASSERT_EQ(annas->size(), 1u);
    EXPECT_EQ((*annas)[0].worker_id, anna);
}

// The worker who bears the name as shown; only when no one does, the first two words.
TEST_F(ReportData, LooksTheWorkerUpByTheShownNameThenByTheFirstTwoWords)
{
    // A last name of several words can be found only by comparing the whole shown name, since its
    // first two words match nobody, as the last case shows.
    rdb.worker("Maria", "de la Cruz");
    struct Case {
        std::string name;
        std::string error; // empty: found
    };
    // Leading, trailing and repeated blanks are ignored, and a tab or no-break space separates
    // words like a space. A third word that belongs to no one is dropped by the fallback, so the
    // Junior case finds the worker. Fewer than two words is a format error; two words that match
    // nobody give the database's no-row message.
    const Case cases[] = {
        { "Jan Kowalski", "" },
        { "  Jan \t Kowalski  ", "" },
        { "Jan\u00A0Kowalski", "" },
        { "Jan Kowalski Junior", "" },
        { "Jan", "Invalid worker name format" },
        { "", "Invalid worker name format" },
        { "Jan Nowak", "Query returned no rows" },
        { "Maria de la Cruz", "" },
        { "Maria de", "Query returned no rows" },
    };
    // No events are stored, so success here means an empty report: a worker without events is not
    // an error.
    for (const auto &c : cases) {
        auto got = compute(c.name, 720);
        EXPECT_EQ(got ? std::string() : got.error(), c.error) << c.name;
    }
}

TEST_F(ReportData, LogsItsStepsAndPassesDatabaseFailuresOn)
{
    events({ { "2025-05-05T08:00:00Z", "Start" }, { "2025-05-05T16:00:00Z", "Stop" } });
    {
        // The inner block ends this capture before the table is dropped, so the exact list covers
        // the successful call alone.
        test::LogCapture log;
        ASSERT_TRUE(compute("Jan Kowalski", 720));
        const std::vector<std::string> want
            = { "[INFO] Generating report for worker: Jan Kowalski", "[INFO] Found worker ID: 1",
                  "[INFO] Device type: 720", "[INFO] Generating report for worker ID 1: found 2 events" };
        EXPECT_EQ(log.messages(), want);
    }
    // With the table gone the lookup itself fails, and SQLite's message, which names the missing
    // table, must come back as the error rather than as an exception.
    rdb.db().exec("DROP TABLE workers");
    auto got = compute("Jan Kowalski", 720);
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find("workers"), std::string::npos) << got.error();
}

// The single calls serve as the reference: the batch must hand over equal results, errors
// included, in the order of the names, and write the same log lines at the same points.
TEST_F(ReportData, SeveralWorkersFromOneReadGiveWhatOneCallEachGives)
{
    const auto anna = rdb.worker("Anna", "Nowak");
    const auto annas = rdb.card("11223344", anna);
    // The second day's Start has no Stop, so the 720 comparison includes a row closed by the end
    // of the period.
    events({ { "2025-05-05T08:00:00Z", "Start" }, { "2025-05-05T16:00:00Z", "Stop" },
        { "2025-05-06T08:00:00Z", "Start" } });
    rdb.event(annas, "2025-05-05T09:00:00Z", "Start", mx72);
    rdb.event(annas, "2025-05-05T09:00:00Z", "Stop", mx72); // equal stamps keep the load order
    rdb.event(annas, "2025-05-07T09:00:00Z", "Stop", mx71);
    rdb.event(0, "2025-05-08T07:00:00Z", "Start", std::nullopt, "APP", anna);
    // Failures of every kind among them, and one worker named twice.
    const std::vector<std::string> names = { "Jan Kowalski", "Jan", "Brak Ktos", "Anna Nowak", "Jan Kowalski" };
    // One type for each way of treating events: 720 folds them, 710 lists them, 0 finds them but
    // yields no rows.
    for (int type : { 720, 710, 0 }) {
        SCOPED_TRACE(type);
        // A line after each result shows where the results fall among the log lines.
        const auto mark
            = [](const std::string &name) { tlg::logging::get(tlg::logging::report)->info("done {}", name); };
        std::vector<std::string> one_by_one_lines;
        std::vector<report::WorkerReport> one_by_one;
        {
            test::LogCapture log;
            for (const auto &name : names) {
                one_by_one.push_back(compute(name, type));
                mark(name);
            }
            one_by_one_lines = log.messages();
        }
        // The batch reads the events once per worker found (Jan Kowalski and Anna Nowak), through
        // the events key, whatever the number of names.
        int event_reads = 0;
        // SQLite calls this as each statement starts and passes its SQL text last. The callback
        // must be a plain C function pointer, so the lambda captures nothing and the counter
        // travels through the context pointer.
        sqlite3_trace_v2(
            rdb.db().getHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void *count, void *, void *sql) {
                if (std::string_view(static_cast<const char *>(sql)).find("FROM events e") != std::string_view::npos)
                    ++*static_cast<int *>(count);
                return 0;
            },
            &event_reads);
        test::LogCapture log;
        std::vector<std::string> order;
        std::vector<report::WorkerReport> together;
        // The callback receives each result by value and moves it into the list; logging the mark
        // inside it puts the line where the single calls put theirs.
        report::workers_report_data(rdb.db(), names, type, { 1, 5, 2025 }, { 31, 5, 2025 }, now,
            [&](const std::string &name, report::WorkerReport r) {
                order.push_back(name);
                together.push_back(std::move(r));
                mark(name);
            });
        // The connection keeps the address of event_reads, which goes out of scope with this loop
        // pass, so tracing is switched off first.
        sqlite3_trace_v2(rdb.db().getHandle(), 0, nullptr, nullptr);
        // Five names lead to two reads: the repeated name reuses the first read, and the two names
        // that fail the lookup cause none.
        EXPECT_EQ(event_reads, 2);
        EXPECT_EQ(order, names);
        EXPECT_EQ(together, one_by_one);
        EXPECT_EQ(log.messages(), one_by_one_lines);
    }
    // A failing read fails every worker of the batch, after each one's first line.
    rdb.db().exec("DROP TABLE devices");
    test::LogCapture log;
    std::vector<std::string> failures;
    report::workers_report_data(rdb.db(), { "Jan Kowalski", "Anna Nowak" }, 720, { 1, 5, 2025 }, { 31, 5, 2025 }, now,
        [&](const std::string &, report::WorkerReport r) { failures.push_back(r ? "" : r.error()); });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("devices"), std::string::npos) << failures[0];
    EXPECT_EQ(failures[1], failures[0]);
    // The exact list also shows that no line with a worker ID is written when the shared read
    // fails, although both workers exist.
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> {
            "[INFO] Generating report for worker: Jan Kowalski", "[INFO] Generating report for worker: Anna Nowak" }));
}

// Fields must be zero-padded, within range and form a real date: 29 February passes in 2024 but
// not in 2023, and second 60 is refused. Nothing may precede or follow the stamp, and T and Z must
// be capitals.
TEST(Timestamps, OnlyTheExactUtcFormIsRead)
{
    const char *good[] = { "2024-02-29T23:59:59Z", "2025-01-01T00:00:00Z" };
    const char *bad[] = { "2023-02-29T08:00:00Z", "2025-05-05T08:00:00", "2025-05-05T08:00:60Z", "2025-05-05T08:60:00Z",
        "2025-5-05T08:00:00Z", " 2025-05-05T08:00:00Z", "2025-05-05T08:00:00Zx", "2025-05-05t08:00:00Z",
        "2025-05-05T08:00:00z" };
    for (const char *s : good)
        EXPECT_TRUE(report::parse_timestamp(s)) << s;
    for (const char *s : bad)
        EXPECT_FALSE(report::parse_timestamp(s)) << s;
}

} // namespace
