// Workers and cards: edits and deletes by display name, card lookups and cascades.

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;

// A worker's texts without the id, so that two workers with equal texts compare equal and the
// tests can list expected rows literally.
struct WorkerRow {
    std::string first, last, position, department;
    bool operator==(const WorkerRow &) const = default;
};

class WorkerCommands : public DbWorkerTest {
protected:
    // The worker starts only after the base fixture is set up; the tests can then send commands at
    // once.
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
    }
    // Takes the workers from the state the worker posted, in its order, whereas count() asks the
    // database itself. A row written through raw() therefore needs a command that reloads before
    // it is looked for here.
    std::vector<WorkerRow> rows()
    {
        std::vector<WorkerRow> out;
        for (const auto &w : state().workers)
            out.push_back({ w.first_name, w.last_name, w.position, w.department });
        return out;
    }
    std::int64_t count(const char *sql) { return raw().execAndGet(sql).getInt64(); }
};

// The dialogs' rule, in the command too (M23): each name one word, trimmed at
// what the register's split takes for a blank (U+0085 included, U+FEFF not).
// A name taken is split back the same way: the worker can be deleted by the
// name the table shows. A refused one stores nothing and says why.
TEST_F(WorkerCommands, AddWorkerTakesEachNameAsOneWordOrRefusesIt)
{
    const std::string rule = ". Imię i nazwisko muszą być pojedynczymi słowami.";
    // An empty refusal marks a name that is taken, and `stored` is then the expected row. For a
    // refused name `stored` stays blank and is not looked at.
    struct Case {
        std::string first, last;
        WorkerRow stored;
        std::string refusal;
    } cases[] = {
        { "Jan", "Kowalski", { "Jan", "Kowalski", "", "" }, "" },
        { " \tJan\u0085", "\u3000Kowalski\u2028", { "Jan", "Kowalski", "", "" }, "" },
        { "Jan\ufeff", "Zo\u200bfia", { "Jan\ufeff", "Zo\u200bfia", "", "" }, "" },
        { "Anna Maria", "Kowalska", {}, "Nie dodano pracownika: imię \"Anna Maria\" zawiera spację" + rule },
        { "Anna", "Nowak\u0085Kowalska", {},
            "Nie dodano pracownika: nazwisko \"Nowak\\u{85}Kowalska\" zawiera spację" + rule },
        { "", "Kowalski", {}, "Nie dodano pracownika: imię jest puste lub składa się z samych spacji" + rule },
        { "Jan", "\u00a0\u0085", {},
            "Nie dodano pracownika: nazwisko jest puste lub składa się z samych spacji" + rule },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(tlg::quoted(c.first) + " " + tlg::quoted(c.last));
        // Taken before the command, so that a refusal can be shown to leave the database as it
        // was.
        const auto before = dump();
        const auto own = run(db::AddWorker { c.first, c.last, "", "" });
        if (!c.refusal.empty()) {
            EXPECT_EQ(user_errors(own), std::vector<std::string> { c.refusal });
            EXPECT_TRUE(snapshots(own).empty());
            EXPECT_EQ(dump(), before);
            continue;
        }
        EXPECT_FALSE(told(own));
        // The comparison with a single row holds because every accepted case deletes its worker at
        // the end and a refused one adds none. It is an ASSERT as names.at(0) below needs that
        // worker.
        ASSERT_EQ(rows(), std::vector<WorkerRow> { c.stored });
        const auto shown = state().names.at(0);
        EXPECT_EQ(shown, tlg::display_name(c.stored.first, c.stored.last));
        run(db::DeleteWorker { shown, "", "" });
        EXPECT_TRUE(rows().empty());
    }
}

TEST_F(WorkerCommands, EditTakesTheNewNameAsTwoWordsOrRefusesIt)
{
    const std::string two_words = " to nie imię i nazwisko. Wpisz dwa słowa oddzielone spacją.";
    const std::string blanks = "Nie zmieniono pracownika: imię i nazwisko są puste lub składają się z samych spacji.";
    // `after` is the expected row in both outcomes: the new name with "Kierownik" when the edit is
    // taken, the old name with "Księgowa" when it is refused.
    struct Case {
        std::string edit_name, new_name;
        WorkerRow after;
        std::string refusal;
    } cases[] = {
        { "Jan Kowalski", "Piotr\xC2\xA0Zieliński", { "Piotr", "Zieliński", "Kierownik", "IT" }, "" },
        { "  Jan\tKowalski ", " Jan\u0085Nowak\u0085", { "Jan", "Nowak", "Kierownik", "IT" }, "" },
        { "Jan Kowalski", "Jan Maria Kowalski", { "Jan", "Kowalski", "Księgowa", "IT" },
            "Nie zmieniono pracownika: \"Jan Maria Kowalski\"" + two_words },
        { "Jan Kowalski", "Janek", { "Jan", "Kowalski", "Księgowa", "IT" },
            "Nie zmieniono pracownika: \"Janek\"" + two_words },
        { "Jan Kowalski", "Jan\ufeffNowak", { "Jan", "Kowalski", "Księgowa", "IT" },
            "Nie zmieniono pracownika: \"Jan\ufeffNowak\"" + two_words },
        { "Jan Kowalski", " \u0085 ", { "Jan", "Kowalski", "Księgowa", "IT" }, blanks },
        { "Jan Kowalski", "", { "Jan", "Kowalski", "Księgowa", "IT" }, blanks },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(tlg::quoted(c.new_name));
        // Removes the row the previous case left under whatever name, so that the edit finds one
        // worker and rows() can be compared with exactly one.
        raw().exec("DELETE FROM workers");
        run(db::AddWorker { "Jan", "Kowalski", "Księgowa", "IT" });
        const auto before = dump();
        // The position changes together with the name, so a refusal that still stored the other
        // fields would show up as "Kierownik".
        const auto own = run(db::EditWorker { c.edit_name, "Księgowa", "IT", c.new_name, "Kierownik", "IT" });
        EXPECT_EQ(rows(), std::vector<WorkerRow> { c.after });
        if (c.refusal.empty()) {
            EXPECT_FALSE(told(own));
            continue;
        }
        EXPECT_EQ(user_errors(own), std::vector<std::string> { c.refusal });
        EXPECT_EQ(dump(), before);
    }
}

// Stored by another program with a blank in a name, or a one-word name: the
// name the table shows finds her (the whole register of such names is in
// shown_names_test.cpp).
TEST_F(WorkerCommands, AWorkerWhoseNamesAreNotOneWordEachIsEditedAndDeleted)
{
    // The second worker has an empty last name, so the shown name is "Janek " with the joining
    // blank at its end; the edit below passes it in that form.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) "
               "VALUES ('Anna Maria', 'Nowak', 'Księgowa', 'IT'), ('Janek', '', '', '')");
    // The rows went in past the worker, so its lists are reloaded before a command looks for them.
    run(db::Refresh {});
    // Three words are accepted as the name to look for; the two-word rule applies to the new name
    // only.
    run(db::EditWorker { "Anna Maria Nowak", "Księgowa", "IT", "Anna Nowak", "Kierownik", "IT" });
    run(db::EditWorker { "Janek ", "", "", "Jan Nowy", "", "" });
    EXPECT_EQ(rows(), (std::vector<WorkerRow> { { "Anna", "Nowak", "Kierownik", "IT" }, { "Jan", "Nowy", "", "" } }));
    run(db::DeleteWorker { "Jan Nowy", "", "" });
    EXPECT_EQ(rows(), (std::vector<WorkerRow> { { "Anna", "Nowak", "Kierownik", "IT" } }));
}

// Two workers equal in name, position and department cannot be told apart by a command that
// carries just these texts, so an edit or a delete reaches both.
TEST_F(WorkerCommands, TwinWorkersAreEditedAndDeletedTogether)
{
    run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
    run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
    const auto own = snapshots(
        run(db::EditWorker { "Jan Kowalski", "Magazynier", "Logistyka", "Jan Nowak", "Kierowca", "Logistyka" }));
    // An ASSERT, since the lines below index into this snapshot.
    ASSERT_EQ(own.size(), 1u);
    // The command's own snapshot changes only the first cached worker; the reload shows both.
    EXPECT_EQ(own[0].workers[0].last_name, "Nowak");
    EXPECT_EQ(own[0].workers[1].last_name, "Kowalski");
    EXPECT_EQ(rows(),
        (std::vector<WorkerRow> {
            { "Jan", "Nowak", "Kierowca", "Logistyka" }, { "Jan", "Nowak", "Kierowca", "Logistyka" } }));
    run(db::DeleteWorker { "Jan Nowak", "Kierowca", "Logistyka" });
    EXPECT_TRUE(rows().empty());
}

TEST_F(WorkerCommands, DeletingAWorkerTakesTheirCardsAndEvents)
{
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    run(db::AddCard { "AB12", std::string("Jan Kowalski") });
    // This event carries the card's token while the next has an empty one, so the delete has to
    // remove events reached in both ways.
    run(db::AddEvent { "Start", "Jan Kowalski", "AB12", "RFID", "2024-03-05T07:58:00Z" });
    run(db::AddEvent { "Stop", "Jan Kowalski", "", "RFID", "2024-03-05T16:00:00Z" }); // names the worker directly
    ASSERT_EQ(state().events.size(), 2u);
    const auto own = snapshots(run(db::DeleteWorker { "Jan Kowalski", "", "" }));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].names, std::vector<std::string> { "Jan Kowalski" }); // names as before the command
    EXPECT_TRUE(own[0].events.empty());
    EXPECT_TRUE(state().names.empty());
    // Counted in the database, as lists that merely hide the rows would pass the checks above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
}

TEST_F(WorkerCommands, CardsResolveTheirWorkerByTheFirstTwoWords)
{
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    struct Case {
        std::string token;
        std::optional<std::string> name;
        std::optional<std::string> own_name; // as the command's snapshot lists it
        std::optional<std::string> reloaded; // after the reload
    } cases[] = {
        { "A1", std::string("Jan Kowalski"), std::string("Jan Kowalski"), std::string("Jan Kowalski") },
        { "A2", std::string("Jan Kowalski Junior"), std::string("Jan Kowalski Junior"), std::string("Jan Kowalski") },
        { "A3", std::string(""), std::string(""), std::nullopt },
        { "A4", std::string("Nikt Taki"), std::string("Nikt Taki"), std::nullopt },
        { "A5", std::nullopt, std::nullopt, std::nullopt },
    };
    // The command's own snapshot repeats the name as given, and the reload replaces it with the
    // worker found. For A2 that is "Jan Kowalski Junior" first and "Jan Kowalski" afterwards; for
    // A4 the unknown name gives way to no name at all.
    for (const auto &c : cases) {
        const auto own = snapshots(run(db::AddCard { c.token, c.name }));
        ASSERT_EQ(own.size(), 1u) << c.token;
        // back() is the new card because the tokens are added in ascending order and the list is
        // expected to end with the latest.
        EXPECT_EQ(own[0].cards.back().token, c.token);
        EXPECT_EQ(own[0].cards.back().worker_name, c.own_name) << c.token;
        EXPECT_EQ(state().cards.back().worker_name, c.reloaded) << c.token;
    }
    // Only the two cards whose first two words name the worker are attached; A3 to A5 are stored
    // without one.
    EXPECT_EQ(state().workers[0].temp_tokens, (std::vector<std::string> { "A1", "A2" }));
}

TEST_F(WorkerCommands, AddingAStoredTokenChangesAndPostsNothingOfItsOwn)
{
    run(db::AddCard { "A1", std::string("") });
    // Capturing starts after the first add, so the line found below can come only from the
    // repeated one: it is logged even though nothing is stored.
    LogCapture log;
    const auto own = run(db::AddCard { "A1", std::string("") });
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(state().cards.size(), 1u);
    EXPECT_TRUE(log.contains("[INFO] DB: Adding card: A1 for Some(\"\")"));
}

TEST_F(WorkerCommands, AssignDetachesForOneWordUnknownOrMissingNames)
{
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    for (const std::optional<std::string> &name :
        { std::optional<std::string>("Jan"), std::optional<std::string>("Nikt Taki"), std::optional<std::string>() }) {
        // Together with the next line this attaches A1 in every round. In the first round the card
        // does not exist yet, so AddCard creates it attached; in later rounds it is there but
        // detached, so AssignCard attaches it and AddCard changes nothing.
        run(db::AssignCard { "A1", std::string("Jan Kowalski") });
        run(db::AddCard { "A1", std::string("Jan Kowalski") });
        // Without this check a card that was not attached to begin with would pass as detached.
        ASSERT_TRUE(state().cards.at(0).worker_id.has_value());
        run(db::AssignCard { "A1", name });
        EXPECT_FALSE(state().cards.at(0).worker_id.has_value()) << name.value_or("(none)");
    }
    // Assigning a token that is not stored creates no card: A1 remains the only one.
    run(db::AssignCard { "UNKNOWN", std::string("Jan Kowalski") });
    EXPECT_EQ(state().cards.size(), 1u);
}

TEST_F(WorkerCommands, DetachedCardKeepsItsEventsAndDeletedCardTakesThem)
{
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    run(db::AddCard { "A1", std::string("Jan Kowalski") });
    // The download names only the card, so the event has its worker through A1 alone. Detaching
    // the card therefore empties the event's worker name but keeps the event.
    run(db::SaveDeviceEvents { 720, { { "2024-03-05T07:58:00Z", "Start", "RFID", "A1" } }, "AA:BB" });
    run(db::AssignCard { "A1", std::nullopt });
    ASSERT_EQ(state().events.size(), 1u);
    EXPECT_EQ(state().events[0].worker_name, "");
    run(db::DeleteCard { "A1" });
    EXPECT_TRUE(state().events.empty());
    EXPECT_TRUE(state().cards.empty());
}

TEST_F(WorkerCommands, LoadWorkerTokensPostsTheMapEntryOrAnEmptyListWithTheRequestsNumber)
{
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    run(db::AddWorker { "Anna", "Nowak", "", "" });
    run(db::AddCard { "A1", std::string("Jan Kowalski") });
    // Tied to a worker by id, as AddCard takes just a name and two workers share this one. Their
    // tokens are expected together under "Jan Kowalski".
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('A2', 2)");
    struct Case {
        std::string name;
        std::vector<std::string> tokens;
    } cases[] = { { "Jan Kowalski", { "A1", "A2" } }, { "Anna Nowak", {} }, { "Nikt Taki", {} } };
    run(db::Refresh {}); // the map is the one rebuilt before the command
    // Raised before each use, so the cases send 41, 42 and 43, and an answer carrying another
    // request's number would be noticed.
    std::uint64_t request = 40;
    for (const auto &c : cases) {
        const auto own = run(db::LoadWorkerTokens { c.name, ++request });
        // One note is expected even for a name no worker has: the answer is then an empty list,
        // the same as for a worker without cards.
        ASSERT_EQ(own.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<TokensNote>(own[0]));
        EXPECT_EQ(std::get<TokensNote>(own[0]).tokens, c.tokens) << c.name;
        EXPECT_EQ(std::get<TokensNote>(own[0]).request, request) << c.name;
    }
}

TEST_F(WorkerCommands, AddWorkerLogsAndStoresEmptyTexts)
{
    LogCapture log;
    run(db::AddWorker { "Jan", "Kowalski", "", "" });
    // The two blanks after "Position:" are the one before the empty value and the one before
    // "and".
    EXPECT_TRUE(log.contains("[INFO] DB: Adding worker: Jan Kowalski with Position:  and Department: "));
    // In SQL a NULL does not equal '', so a count of 1 shows that the texts are stored as empty
    // strings and not as NULL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM workers WHERE position = '' AND department = ''"), 1);
}

} // namespace
