// A worker found by the name the window shows for her, in every command and
// report that is sent one, whatever her stored names hold; checked in tlg.db.

#include <filesystem>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "db_fixture.h"
#include "report/report_engine_impl.h"
#include "stored_names.h"

namespace {

using namespace std::chrono_literals;
using test::sql_text;
using test::StoredName;

// Runs the database worker with a real report engine and checks each command by what it leaves in
// the tables, in the notes it sends back and in the report files it writes. SetUp must start the
// worker before seed, because seed ends by sending it a command. Rows go in through raw(), beside
// the worker, so a test either reloads the worker's lists afterwards or leaves them stale on
// purpose. The fixed ids 1 and 2 let each check tell the right worker from the other one.
class ShownNames : public test::DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        report::EngineOptions options;
        // Reports are really written here, so both openers are replaced by ones that do nothing;
        // otherwise each report might be opened on the machine running the tests.
        options.opener = [](const std::string &) {};
        options.batch_opener = [] { return report::Opener([](const std::string &) {}); };
        // A fixed day after May 2025 keeps the reported month in the past, whatever day the tests
        // run.
        options.clock = [] { return std::chrono::sys_days { std::chrono::year { 2025 } / 6 / 10 }; };
        start(report::make_report_engine(options));
    }
    // An empty register but for a recorder, a worker someone else typed in as
    // she stands, with a day of readings on her card "C0", and another worker.
    void seed(const StoredName &n)
    {
        // Events name cards and cards name workers, so rows go before the rows they point to.
        raw().exec("DELETE FROM events; DELETE FROM cards; DELETE FROM workers; DELETE FROM devices;");
        raw().exec("INSERT INTO devices (id, mac, alias, model_number) VALUES (1, 'AA:BB', '', 720)");
        // The name placeholders stand without quotes because sql_text gives each stored name as a
        // complete SQL value.
        raw().exec(fmt::format("INSERT INTO workers (id, first_name, last_name, position, department) VALUES "
                               "(1, {}, {}, 'Magazynier', 'Logistyka'), (2, 'Adam', 'Lis', '', '')",
            sql_text(n.first), sql_text(n.last)));
        raw().exec("INSERT INTO cards (id, token, worker_id) VALUES (1, 'C0', 1), (2, 'D0', 2), (3, 'C9', NULL)");
        // These readings carry no worker_id: they belong to a worker only through the card. Worker
        // 1 gets 8 hours on the 5th, worker 2 gets 2 hours on the 6th.
        raw().exec("INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
                   "VALUES (1, 1, '2025-05-05T08:00:00Z', 'RFID', 'Start', 'USB'), "
                   "(1, 1, '2025-05-05T16:00:00Z', 'RFID', 'Stop', 'USB'), "
                   "(2, 1, '2025-05-06T08:00:00Z', 'RFID', 'Start', 'USB'), "
                   "(2, 1, '2025-05-06T10:00:00Z', 'RFID', 'Stop', 'USB')");
        // The rows were written behind the worker's back; the reload brings them into the lists it
        // holds.
        run(db::Refresh {});
    }
    // The query must give a row: execAndGet throws when there is none, which fails the test.
    std::int64_t number(const std::string &sql) { return raw().execAndGet(sql).getInt64(); }
    // Takes a table name with its WHERE clause and reads the first row found. A missing row, an
    // empty worker_id and a wrong id come back as different texts, so a failed comparison shows
    // which it was.
    std::string worker_of(const char *where)
    {
        SQLite::Statement q(raw(), fmt::format("SELECT worker_id FROM {}", where));
        if (!q.executeStep())
            return "no row";
        return q.getColumn(0).isNull() ? "NULL" : q.getColumn(0).getString();
    }
    // Fills in the period and the recorder model on a copy of the command, so the empty dates and
    // the zero type written at the calls are only placeholders. 720 is the model of the seeded
    // recorder.
    template <typename Command> Command in_may(Command c)
    {
        c.date_from = { 1, 5, 2025 };
        c.date_to = { 31, 5, 2025 };
        c.device_type = 720;
        return c;
    }
    std::string file(const char *name) { return (dir.path() / name).string(); }
};

TEST_F(ShownNames, EveryCommandFindsTheWorkerByTheNameTheWindowShows)
{
    for (const StoredName &n : test::stored_names()) {
        SCOPED_TRACE(n.what);
        // Built from the stored names as they stand, and the only form of the name the commands
        // below are given.
        const std::string shown = tlg::shown_text(tlg::display_name(n.first, n.last));

        seed(n);
        run(db::AddCard { "C1", shown });
        EXPECT_EQ(worker_of("cards WHERE token = 'C1'"), "1");
        run(db::AssignCard { "C9", shown });
        EXPECT_EQ(worker_of("cards WHERE token = 'C9'"), "1");
        const auto tokens = run(db::LoadWorkerTokens { shown, 7 });
        ASSERT_FALSE(tokens.empty());
        const auto *answer = std::get_if<test::TokensNote>(&tokens.front());
        ASSERT_TRUE(answer);
        // The order is that in which the cards were stored: C0 and C9 by seed, C1 by the command.
        // It is not the order of assignment, as C9 was given to her after C1.
        EXPECT_EQ(answer->tokens, (std::vector<std::string> { "C0", "C9", "C1" }));

        // Her own card is hers (M48), and an entry without one names her.
        EXPECT_FALSE(told(run(db::AddEvent { "Start", shown, "C1", "RFID", "2025-05-07T08:00:00Z" })));
        EXPECT_EQ(worker_of("events WHERE occurred_at = '2025-05-07T08:00:00Z'"), "1");
        EXPECT_FALSE(told(run(db::AddEvent { "Stop", shown, "", "RFID", "2025-05-07T15:00:00Z" })));
        // The edit needs the id of the entry just added; no other row has this time.
        const auto entry = number("SELECT id FROM events WHERE occurred_at = '2025-05-07T15:00:00Z'");
        EXPECT_EQ(worker_of("events WHERE occurred_at = '2025-05-07T15:00:00Z'"), "1");
        EXPECT_FALSE(told(run(db::EditEvent { entry, shown, "", "RFID", "2025-05-07T16:00:00Z", "Stop" })));
        // Looking for the new hour finds a row only if the correction was stored. It also makes
        // the 7th a day of 8 hours, 08:00 to 16:00.
        EXPECT_EQ(worker_of("events WHERE occurred_at = '2025-05-07T16:00:00Z'"), "1");

        // The preview and every report: her 8 hours of the 5th and 8 of the 7th.
        const std::string her_day = "\n2025-05-05 08:00;2025-05-05 16:00;08:00;";
        // The leading line break ties the match to the start of a line in the file.
        const std::string adams_day = "\n2025-05-06 08:00;2025-05-06 10:00;02:00;";
        const auto preview = run(in_may(db::GenerateReportTable { shown, {}, {}, 0, 9 }));
        ASSERT_EQ(preview.size(), 1u);
        const auto *rows = std::get_if<test::ReportTableNote>(&preview[0]);
        ASSERT_TRUE(rows);
        // Her four readings pair into two entries, one a day; the ids below show that none is
        // Adam's.
        EXPECT_EQ(rows->entries.size(), 2u);
        for (const auto &e : rows->entries)
            EXPECT_EQ(e.worker_id, 1);
        auto single = in_may(db::GenerateReport { shown, {}, {}, 0, {} });
        single.options.path = file("one.csv");
        EXPECT_TRUE(user_errors(run(single)).empty());
        EXPECT_NE(test::read_file(file("one.csv")).find(her_day), std::string::npos);
        auto joint = in_may(db::GenerateJointReport { { shown, "Adam Lis" }, {}, {}, 0, {} });
        joint.options.path = file("joint.csv");
        EXPECT_TRUE(user_errors(run(joint)).empty());
        EXPECT_NE(test::read_file(file("joint.csv")).find(her_day), std::string::npos);
        EXPECT_NE(test::read_file(file("joint.csv")).find(adams_day), std::string::npos);
        // The directory outlives one pass of the loop, so a report left by the previous name could
        // pass for this one.
        std::filesystem::remove_all(dir.path() / "apart");
        std::filesystem::create_directory(dir.path() / "apart");
        auto apart = in_may(db::GenerateSeparateReports { { { shown, file("apart/her.csv") } }, {}, {}, 0, {} });
        EXPECT_TRUE(user_errors(run(apart)).empty());
        EXPECT_NE(test::read_file(file("apart/her.csv")).find(her_day), std::string::npos);

        // The edit takes her position and department along; the other worker stays.
        EXPECT_FALSE(
            told(run(db::EditWorker { shown, "Magazynier", "Logistyka", "Ewa Nowa", "Kierowca", "Transport" })));
        // One condition over the id and all four columns: the count is 1 only if the same row took
        // every new value.
        EXPECT_EQ(number("SELECT COUNT(*) FROM workers WHERE id = 1 AND first_name = 'Ewa' AND last_name = 'Nowa' "
                         "AND position = 'Kierowca' AND department = 'Transport'"),
            1);
        EXPECT_EQ(number("SELECT COUNT(*) FROM workers WHERE id = 2 AND first_name = 'Adam'"), 1);

        // The delete takes her cards and their events; the other worker keeps his.
        seed(n);
        // Position and department must be those stored, as seeded: a delete naming another
        // position finds no worker.
        EXPECT_FALSE(told(run(db::DeleteWorker { shown, "Magazynier", "Logistyka" })));
        EXPECT_EQ(number("SELECT COUNT(*) FROM workers"), 1);
        EXPECT_EQ(number("SELECT COUNT(*) FROM workers WHERE id = 2"), 1);
        // The token is asked for as well, to catch a card that was only taken from her and not
        // deleted.
        EXPECT_EQ(number("SELECT COUNT(*) FROM cards WHERE worker_id = 1 OR token = 'C0'"), 0);
        // Of the four seeded readings, Adam's two remain.
        EXPECT_EQ(number("SELECT COUNT(*) FROM events"), 2);
    }
}

// Two workers, where the first two words of one's shown name are the other's
// names: each one's commands reach her alone, never the other in her place.
TEST_F(ShownNames, APairWhoseNamesOverlapIsToldApart)
{
    // Restores both workers before each command, since the one before deleted or renamed one of
    // them. Each event names its worker as well as the card, so it can be counted by worker_id.
    const auto pair = [&] {
        raw().exec("DELETE FROM events; DELETE FROM cards; DELETE FROM workers;");
        raw().exec("INSERT INTO workers (id, first_name, last_name, position, department) VALUES "
                   "(1, 'Jan', 'Marek', '', ''), (2, 'Jan Marek', 'Kowalski', '', '')");
        raw().exec("INSERT INTO cards (id, token, worker_id) VALUES (1, 'A1', 1), (2, 'B1', 2)");
        raw().exec("INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, event_source) "
                   "VALUES (1, 1, '2025-05-05T08:00:00Z', 'RFID', 'Start', 'APP'), "
                   "(2, 2, '2025-05-05T09:00:00Z', 'RFID', 'Start', 'APP')");
        run(db::Refresh {});
    };
    struct Case {
        const char *name;
        std::int64_t id;
    };
    for (const Case c : { Case { "Jan Marek Kowalski", 2 }, Case { "Jan Marek", 1 } }) {
        SCOPED_TRACE(c.name);
        // The ids are 1 and 2, so 3 - 2 = 1 and 3 - 1 = 2.
        const std::int64_t other = 3 - c.id;
        pair();
        run(db::DeleteWorker { c.name, "", "" });
        EXPECT_EQ(number("SELECT COUNT(*) FROM workers"), 1);
        EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM workers WHERE id = {}", other)), 1);
        EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM cards WHERE worker_id = {}", other)), 1);
        EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM events WHERE worker_id = {}", other)), 1);

        pair();
        run(db::EditWorker { c.name, "", "", "Ewa Nowa", "", "" });
        EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM workers WHERE id = {} AND first_name = 'Ewa'", c.id)), 1);
        // The pattern fits both "Jan" and "Jan Marek", so it serves whichever of the two is the
        // other.
        EXPECT_EQ(
            number(fmt::format("SELECT COUNT(*) FROM workers WHERE id = {} AND first_name LIKE 'Jan%'", other)), 1);

        pair();
        // Card A1 starts with worker 1: in the first case it must move to worker 2, in the second
        // it must stay.
        run(db::AssignCard { "A1", c.name });
        run(db::AddEvent { "Stop", c.name, "", "RFID", "2025-05-05T16:00:00Z" });
        EXPECT_EQ(worker_of("cards WHERE token = 'A1'"), std::to_string(c.id));
        EXPECT_EQ(worker_of("events WHERE occurred_at = '2025-05-05T16:00:00Z'"), std::to_string(c.id));
        const auto preview = run(in_may(db::GenerateReportTable { c.name, {}, {}, 0, 1 }));
        ASSERT_EQ(preview.size(), 1u);
        const auto *rows = std::get_if<test::ReportTableNote>(&preview[0]);
        ASSERT_TRUE(rows);
        for (const auto &e : rows->entries)
            EXPECT_EQ(e.worker_id, c.id);
    }
}

// Another program removed her meanwhile: nothing changes, and the user is told.
// A name no one bears still finds whom its first two words name, as before.
TEST_F(ShownNames, AnEditOrDeleteThatFindsNoWorkerTellsTheUser)
{
    seed({ "", "Anna Maria", "Kowalska" });
    // No reload follows, so the worker's lists still hold her while the file does not.
    raw().exec("DELETE FROM workers WHERE id = 1");
    // Taken after her removal, so any difference later comes from the commands.
    const auto before = dump();
    EXPECT_EQ(user_errors(run(db::EditWorker { "Anna Maria Kowalska", "Magazynier", "Logistyka", "Ewa Nowa", "", "" })),
        std::vector<std::string> { "Nie zmieniono pracownika \"Anna Maria Kowalska\": nie ma go już w rejestrze." });
    EXPECT_EQ(user_errors(run(db::DeleteWorker { "Anna Maria Kowalska", "Magazynier", "Logistyka" })),
        std::vector<std::string> { "Nie usunięto pracownika \"Anna Maria Kowalska\": nie ma go już w rejestrze." });
    // Adam is in the register but with an empty position, so "Kierowca" does not match him and he
    // is reported as gone.
    EXPECT_EQ(user_errors(run(db::DeleteWorker { "Adam Lis", "Kierowca", "" })),
        std::vector<std::string> { "Nie usunięto pracownika \"Adam Lis\": nie ma go już w rejestrze." })
        << "another position";
    EXPECT_EQ(dump(), before);

    // The spaces and the tab fall away when the name is split into words, and the empty position
    // and department match his.
    EXPECT_FALSE(told(run(db::DeleteWorker { "  Adam \t Lis  ", "", "" })));
    EXPECT_EQ(number("SELECT COUNT(*) FROM workers"), 0);
}

// A joint report written without a ticked worker says whom it left out and why.
TEST_F(ShownNames, AJointReportNamesTheWorkersItLeftOut)
{
    seed({ "", "Anna", "Kowalska" });
    raw().exec("DELETE FROM workers WHERE id = 1");
    auto joint = in_may(db::GenerateJointReport { { "Anna Kowalska", "Adam Lis", "Bogdan" }, {}, {}, 0, {} });
    joint.options.path = file("joint.csv");
    // Both are told in one message, in the order asked for. "Bogdan" is a single word, yet gets
    // the same reason as the worker who was removed.
    EXPECT_EQ(user_errors(run(joint)),
        std::vector<std::string> { "Raport zbiorczy zapisano bez pracowników, dla których nie udało się obliczyć "
                                   "raportu: Anna Kowalska (nie ma go w rejestrze), Bogdan (nie ma go w rejestrze)." });
    // Those left out do not stop the file: Adam's 2 hours are still in it.
    EXPECT_NE(test::read_file(file("joint.csv")).find("\n2025-05-06 08:00;2025-05-06 10:00;02:00;"), std::string::npos);
}

} // namespace
