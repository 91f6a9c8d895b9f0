// The report engine reads only the rows of the workers it reports on, through
// the events key, in one pass over the table, or from the database worker's
// lists. Whatever the register holds, its entries, their order, its log line
// with the number of events and its failures are those of the read of every
// row, as load_events gives them and the report filters them.

#include <algorithm>
#include <random>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "db/loaders.h"
#include "db_fixture.h"
#include "log_capture.h"
#include "report/report_data.h"

namespace {

using namespace test;
using report::WorkerReport;

const report::DateTime now = std::chrono::sys_days { std::chrono::year { 2026 } / 6 / 1 };

// The report of one name from every row of the register: what the engine made of it before.
struct Reference {
    WorkerReport report;
    std::optional<std::pair<std::int64_t, std::size_t>> found; // worker id and events counted
};

Reference read_every_row(
    SQLite::Database &db, const std::string &name, std::int32_t device_type, tlg::Date from, tlg::Date to)
{
    const auto events = db::load_events(db);
    if (!events)
        return { tl::unexpected(events.error()), std::nullopt };
    const auto parts = tlg::split_display_name(name);
    if (parts.words < 2)
        return { tl::unexpected(std::string(db::report_name_not_two_words)), std::nullopt };
    SQLite::Statement q(db, "SELECT id FROM workers WHERE first_name = ?1 AND last_name = ?2");
    q.bind(1, parts.first);
    q.bind(2, parts.last);
    if (!q.executeStep())
        return { tl::unexpected(std::string(db::report_no_such_worker)), std::nullopt };
    const std::int64_t id = q.getColumn(0).getInt64();
    const auto first = tlg::start_of_day(from), after_last = tlg::start_of_day(to) + std::chrono::days { 1 };
    std::vector<report::TimedEvent> kept;
    for (const auto &e : *events) {
        const auto at = report::parse_timestamp(e.occurred_at);
        if (e.worker_id == id && e.event_source != "DELETED"
            && (device_type == 0 || e.model_number == -1 || e.model_number == device_type) && at && *at >= first
            && *at < after_last)
            kept.push_back({ *at, e.event_marker });
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.at < b.at; });
    return { report::build_entries(kept, device_type, name, id, to, now), std::pair(id, kept.size()) };
}

// Days a period or a stamp starts from: the edges of months, of a leap February and of years.
const tlg::Date pivots[] = { { 31, 12, 2023 }, { 1, 1, 2024 }, { 28, 2, 2024 }, { 29, 2, 2024 }, { 1, 3, 2024 },
    { 31, 3, 2024 }, { 31, 12, 2024 }, { 1, 1, 2025 }, { 28, 2, 2025 } };

tlg::Date shifted(tlg::Date d, int days)
{
    const std::chrono::year_month_day ymd { std::chrono::floor<std::chrono::days>(tlg::start_of_day(d))
        + std::chrono::days { days } };
    return { static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(ymd.year()) };
}

// A stamp near a pivot: mostly of the one form the parser reads, at a day's edges or within it,
// else of a form it does not read, or no stamp at all.
std::string stamp(std::mt19937 &rng)
{
    const tlg::Date d = shifted(pivots[rng() % std::size(pivots)], static_cast<int>(rng() % 5) - 2);
    static const char *times[] = { "00:00:00", "23:59:59", "07:58:00", "12:00:00", "16:00:30" };
    const std::string day = fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
    const std::string time = times[rng() % std::size(times)];
    switch (rng() % 16) {
    case 0:
        return day + "T" + time + "+01:00";
    case 1:
        return day + " " + time + "Z";
    case 2:
        return day + "T" + time + ".5Z";
    case 3:
        return day + "T" + time + "z";
    case 4:
        return day + "T" + time;
    case 5:
        return fmt::format("{:04}-02-30T{}Z", d.year, time);
    case 6:
        return day + "T24:00:00Z";
    case 7:
        return " " + day + "T" + time + "Z";
    case 8:
        return "";
    case 9:
        return rng() % 2 ? "0000-01-01T00:00:00Z" : "9999-12-31T23:59:59Z";
    default:
        return day + "T" + time + "Z";
    }
}

std::string text_of(const WorkerReport &r)
{
    if (!r)
        return "error: " + r.error();
    std::string out;
    for (const auto &e : *r)
        out += fmt::format("{}|{}|{}|{}|{}|{}|{}\n", e.worker_name, e.kind, e.remarks, e.duration.count(),
            e.start.time_since_epoch().count(), e.end.time_since_epoch().count(), e.worker_id);
    return out;
}

class ReportReads : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        ASSERT_TRUE(db::create_schema(raw()));
    }

    // A register of namesakes, cards moved or never given, recorders of both models, one of an
    // unknown model and one without, readings deleted, corrected and entered by hand without a card.
    void fill(std::mt19937 &rng)
    {
        auto &db = raw();
        db.exec("PRAGMA foreign_keys = OFF"); // events of a card that is gone, as another program may leave them
        db.exec("BEGIN");
        db.exec("DELETE FROM events; DELETE FROM cards; DELETE FROM devices; DELETE FROM workers");
        const char *firsts[] = { "Jan", "Anna", "Jan", "Ewa", "Piotr", "Anna" };
        const char *lasts[] = { "Kowalski", "Nowak", "Kowalski", "Maj", "Zięba", "Nowak" };
        for (int w = 0; w < 6; ++w)
            db.exec(fmt::format("INSERT INTO workers (id, first_name, last_name, position, department) VALUES "
                                "({}, '{}', '{}', '', '')",
                w + 1, firsts[w], lasts[w]));
        db.exec("INSERT INTO devices (id, mac, alias, model_number) VALUES (1, 'A', '', 720), (2, 'B', '', 710), "
                "(3, 'C', '', 999), (4, 'D', '', NULL)");
        for (int c = 0; c < 10; ++c) {
            const int worker = static_cast<int>(rng() % 7); // 6: no worker
            db.exec(fmt::format("INSERT INTO cards (id, token, worker_id) VALUES ({}, '{:010X}', {})", c + 1, c,
                worker == 6 ? std::string("NULL") : std::to_string(worker + 1)));
        }
        static const char *markers[] = { "Start", "Stop", "Break", "Remote", "Start", "Stop", "NA", "" };
        static const char *sources[] = { "USB", "USB", "USB", "APP", "DELETED" };
        SQLite::Statement e(db,
            "INSERT OR IGNORE INTO events (card_id, worker_id, device_id, occurred_at, event_type, event_marker, "
            "event_source, based_on_event_id) VALUES (?1, ?2, ?3, ?4, 'RFID', ?5, ?6, ?7)");
        for (int i = 0; i < 700; ++i) {
            e.reset();
            const bool by_hand = rng() % 6 == 0;
            const bool cardless = by_hand && rng() % 2 == 0;
            if (cardless)
                e.bind(1);
            else
                e.bind(1, static_cast<std::int64_t>(rng() % 11 + 1)); // 11: a card that is gone
            if (by_hand && rng() % 8 != 0)
                e.bind(2, static_cast<std::int64_t>(rng() % 6 + 1));
            else
                e.bind(2);
            if (by_hand)
                e.bind(3);
            else
                e.bind(3, static_cast<std::int64_t>(rng() % 4 + 1));
            e.bind(4, stamp(rng));
            e.bind(5, markers[rng() % std::size(markers)]);
            if (by_hand)
                e.bind(6, "APP");
            else if (rng() % 20 == 0)
                e.bind(6); // no origin
            else
                e.bind(6, sources[rng() % std::size(sources)]);
            if (by_hand && rng() % 3 == 0)
                e.bind(7, static_cast<std::int64_t>(rng() % (i + 1) + 1));
            else
                e.bind(7);
            e.exec();
        }
        // Cards moved to another worker, or taken back; events deleted.
        for (int k = 0; k < 4; ++k)
            db.exec(fmt::format("UPDATE cards SET worker_id = {} WHERE id = {}", rng() % 6 + 1, rng() % 10 + 1));
        db.exec(fmt::format("UPDATE cards SET worker_id = NULL WHERE id = {}", rng() % 10 + 1));
        db.exec(fmt::format("DELETE FROM events WHERE id % {} = 0", rng() % 5 + 3));
        db.exec("COMMIT");
        db.exec("PRAGMA foreign_keys = ON");
    }

    std::vector<std::string> names()
    {
        return { "Jan Kowalski", "Anna Nowak", "Ewa Maj", "Piotr Zięba", "  Ewa \t Maj ", "Piotr Zięba Drugi", "Jan",
            "", "Nikt Taki" };
    }

    // The engine's read of `name`, with the count of its log line.
    Reference engine_read(const std::string &name, std::int32_t type, tlg::Date from, tlg::Date to)
    {
        LogCapture log;
        Reference got { report::worker_report_data(raw(), name, type, from, to, now), std::nullopt };
        for (const auto &line : log.messages()) {
            long long id = 0;
            std::size_t count = 0;
            const auto at = line.find("Generating report for worker ID ");
            if (at != std::string::npos
                && std::sscanf(line.c_str() + at, "Generating report for worker ID %lld: found %zu events", &id, &count)
                    == 2)
                got.found = std::pair(static_cast<std::int64_t>(id), count);
        }
        return got;
    }

    // The engine's report of several names from one read, from the worker's lists when `listed` is
    // given: each name's result with the count of its log line, in order.
    std::vector<std::string> engine_joint_read(const std::vector<std::string> &joint, std::int32_t type, tlg::Date from,
        tlg::Date to, const db::EventList *listed)
    {
        LogCapture log;
        std::vector<std::string> results;
        report::workers_report_data(
            raw(), joint, type, from, to, now,
            [&](const std::string &name, WorkerReport r) { results.push_back(name + ": " + text_of(r)); }, listed);
        std::vector<std::string> counts;
        for (const auto &line : log.messages())
            if (const auto at = line.find("Generating report for worker ID "); at != std::string::npos)
                counts.push_back(line.substr(at));
        results.insert(results.end(), counts.begin(), counts.end());
        return results;
    }
    // The same from the read of every row, one name after the other.
    std::vector<std::string> joint_of_every_row(
        const std::vector<std::string> &joint, std::int32_t type, tlg::Date from, tlg::Date to)
    {
        std::vector<std::string> results, counts;
        for (const auto &name : joint) {
            const auto r = read_every_row(raw(), name, type, from, to);
            results.push_back(name + ": " + text_of(r.report));
            if (r.found)
                counts.push_back(fmt::format(
                    "Generating report for worker ID {}: found {} events", r.found->first, r.found->second));
        }
        results.insert(results.end(), counts.begin(), counts.end());
        return results;
    }
};

TEST_F(ReportReads, EntriesLinesAndFailuresAreThoseOfTheReadOfEveryRow)
{
    const std::int32_t types[] = { 0, 720, 710, 999 };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        fill(rng);
        std::size_t counted = 0;
        for (int k = 0; k < 120; ++k) {
            const auto name = names()[rng() % names().size()];
            const auto type = types[rng() % std::size(types)];
            tlg::Date from = shifted(pivots[rng() % std::size(pivots)], static_cast<int>(rng() % 3) - 1);
            tlg::Date to = shifted(from, static_cast<int>(rng() % 40) - 3); // now and then before `from`
            if (k % 10 == 0)
                to = { 31, 12, from.year }, from = { 1, 1, from.year };
            // Days whose neighbours are no four-digit years; one period never spans both (a
            // duration of thousands of years has no nanosecond count).
            if (k % 17 == 0)
                from = { 1, 1, 0 }, to = { 2, 1, 0 };
            if (k % 19 == 0)
                from = { 30, 12, 9999 }, to = { 31, 12, 9999 };
            SCOPED_TRACE(fmt::format("seed {}, {} type {} from {}-{}-{} to {}-{}-{}", seed, name, type, from.year,
                from.month, from.day, to.year, to.month, to.day));
            const auto expected = read_every_row(raw(), name, type, from, to);
            const auto got = engine_read(name, type, from, to);
            EXPECT_EQ(text_of(got.report), text_of(expected.report));
            EXPECT_EQ(got.found, expected.found);
            // Many names, from the worker's lists and from one pass over the file alike.
            if (k % 3 == 0) {
                auto joint = names();
                std::shuffle(joint.begin(), joint.end(), rng);
                joint.resize(db::scan_from_workers + rng() % (joint.size() - db::scan_from_workers + 1));
                const auto listed = db::load_events(raw());
                ASSERT_TRUE(listed);
                const auto expected_joint = joint_of_every_row(joint, type, from, to);
                EXPECT_EQ(engine_joint_read(joint, type, from, to, &*listed), expected_joint) << "from the lists";
                EXPECT_EQ(engine_joint_read(joint, type, from, to, nullptr), expected_joint) << "from the file";
            }
            counted += expected.found ? expected.found->second : 0;
        }
        EXPECT_GT(counted, 100u) << "the register gave the reports too few events to compare";

        // Several names from one read: each result that of its own read of every row, in order.
        std::vector<std::string> joint = names();
        std::shuffle(joint.begin(), joint.end(), rng);
        joint.push_back(joint.front());
        const tlg::Date from { 1, 1, 2024 }, to { 31, 12, 2024 };
        std::vector<std::string> got, expected;
        report::workers_report_data(raw(), joint, 720, from, to, now,
            [&](const std::string &name, WorkerReport r) { got.push_back(name + ": " + text_of(r)); });
        for (const auto &name : joint)
            expected.push_back(name + ": " + text_of(read_every_row(raw(), name, 720, from, to).report));
        EXPECT_EQ(got, expected) << "seed " << seed;
    }
}

// A row of the worker's that the loaders cannot read fails the report as it failed the read of
// every row. A name that finds no worker now fails for that reason alone: no row is read for it.
TEST_F(ReportReads, AnUnreadableRowOfTheWorkerFailsItsReport)
{
    auto &db = raw();
    db.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', 'Kowalski', '', '')");
    db.exec("INSERT INTO cards (token, worker_id) VALUES ('00000000AB', 1)");
    db.exec("INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) VALUES "
            "(1, '2024-03-05T07:58:00Z', 'RFID', 'Start', 'USB'), (1, '2024-03-05T16:00:00Z', 'RFID', NULL, 'USB')");
    db.exec("INSERT INTO events (worker_id, occurred_at, event_type, event_marker, event_source) VALUES "
            "(1, '2024-03-09T07:58:00Z', 'RFID', 'Start', 'APP'), (1, '2024-03-09T16:00:00Z', 'RFID', 'Stop', X'00')");
    const auto every_row = [&](const char *name, tlg::Date from, tlg::Date to) {
        return read_every_row(db, name, 720, from, to).report.error();
    };
    struct Case {
        const char *name;
        tlg::Date from, to;
        std::string error;
    } cases[] = {
        // Only the card's row without an action is read.
        { "Jan Kowalski", { 4, 3, 2024 }, { 5, 3, 2024 },
            "Invalid column type Null at index 5, name \"event_marker\"" },
        // Only the hand-entered row whose origin is no text.
        { "Jan Kowalski", { 9, 3, 2024 }, { 10, 3, 2024 },
            "Invalid column type non-text at index 6, name \"event_source\"" },
        // Both, the newest first.
        { "Jan Kowalski", { 1, 3, 2024 }, { 31, 3, 2024 }, every_row("Jan Kowalski", { 1, 3, 2024 }, { 31, 3, 2024 }) },
        { "Jan", { 1, 3, 2024 }, { 31, 3, 2024 }, db::report_name_not_two_words },
        { "Anna Nowak", { 1, 3, 2024 }, { 31, 3, 2024 }, db::report_no_such_worker },
    };
    EXPECT_EQ(every_row("Jan Kowalski", { 1, 3, 2024 }, { 31, 3, 2024 }), cases[1].error);
    for (const auto &c : cases) {
        const auto got = report::worker_report_data(db, c.name, 720, c.from, c.to, now);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.error) << c.name;
    }
    // The same failures where so many workers are reported that the table is read in one pass;
    // the others' rows read well.
    db.exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Ewa', 'Maj', '', ''), "
            "('Piotr', 'Zięba', '', ''), ('Adam', 'Lis', '', '')");
    db.exec("INSERT INTO events (worker_id, occurred_at, event_type, event_marker, event_source) VALUES "
            "(2, '2024-03-05T07:00:00Z', 'RFID', 'Start', 'APP'), (3, '2024-03-09T07:00:00Z', 'RFID', 'Start', 'APP')");
    for (const auto &c : cases) {
        const std::vector<std::string> names = { "Ewa Maj", c.name, "Piotr Zięba", "Adam Lis" };
        std::vector<std::string> got;
        report::workers_report_data(db, names, 720, c.from, c.to, now,
            [&](const std::string &, WorkerReport r) { got.push_back(r ? std::string("read") : r.error()); });
        ASSERT_EQ(got.size(), names.size());
        EXPECT_EQ(got[1], c.error) << c.name;
        if (c.name == std::string("Jan Kowalski")) {
            EXPECT_EQ(got[0], c.error) << "a failed read fails every worker's report, as before";
        }
    }
}

} // namespace
