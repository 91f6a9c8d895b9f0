// Events: hand-entered events, corrections, delete and restore, downloads.

#include <algorithm>
#include <tuple>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;

// Sends event commands to the database worker and checks what they leave behind: rows of the
// events table, the notes run() returns, the log and the state() snapshot. Rows are read, and odd
// ones planted, with direct SQL through raw(), so a test can set up data the commands themselves
// would not make. A recorder reading moves between "USB" and "DELETED", while entries and
// corrections made by hand are separate "APP" rows, and a correction links back to its reading.
// Tests of refusals compare dump() before and after, so a half-done change would show.
struct Row {
    std::int64_t id;
    std::string source;
    // The row's based_on_event_id: for a correction, the id of the recorder event it stands in
    // for; empty when the column is NULL.
    std::optional<std::int64_t> link;
    std::string occurred_at;
    std::string marker;
};

// Starts from one worker, one recorder and one card. Being the first of their tables, the worker
// and the card have id 1, and the tests write that number out in their expectations.
class EventCommands : public DbWorkerTest {
protected:
    // The base SetUp and start() come before the first run(), and the worker is added before the
    // card because the card is given to him by name. Workers added later by a test count on from
    // 2.
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
        run(db::AddWorker { "Jan", "Kowalski", "", "" });
        run(db::AddDevice { "AA:BB", 720 });
        run(db::AddCard { "00000000AB", std::string("Jan Kowalski") });
    }
    // Sends the address registered in SetUp, so the stored rows get that recorder's device and
    // show its model 720.
    void download(std::vector<tlg::DeviceEventRow> rows)
    {
        run(db::SaveDeviceEvents { 720, std::move(rows), "AA:BB" });
    }
    // Ordered by id, which is the order of insertion, so tests can pick rows by position: after a
    // download of two records and one manual entry, at(2) is the entry. A correction is a new row
    // and so comes last.
    std::vector<Row> rows()
    {
        SQLite::Statement q(raw(),
            "SELECT id, event_source, based_on_event_id, occurred_at, event_marker FROM "
            "events ORDER BY id");
        std::vector<Row> out;
        // A NULL event_source is read as an empty string, so the two cannot be told apart here.
        while (q.executeStep())
            out.push_back({ q.getColumn(0).getInt64(), q.getColumn(1).isNull() ? "" : q.getColumn(1).getString(),
                q.getColumn(2).isNull() ? std::nullopt : std::optional(q.getColumn(2).getInt64()),
                q.getColumn(3).getString(), q.getColumn(4).getString() });
        return out;
    }
    // The origins in id order as one string: a reading with its correction gives "DELETED,APP".
    // One comparison then checks the number of rows, their order and their state.
    std::string sources()
    {
        std::string out;
        for (const auto &r : rows())
            out += (out.empty() ? "" : ",") + r.source;
        return out;
    }
};

const tlg::DeviceEventRow start_row { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000AB" };
// The ten seconds matter: the edit dialog works in whole minutes, and the test of unchanged saves
// sends 16:02:00 for this record.
const tlg::DeviceEventRow stop_row { "2024-03-05T16:02:10Z", "Stop", "RFID", "00000000AB" };

TEST_F(EventCommands, HandEnteredEventWithoutCardShowsItsWorker)
{
    LogCapture log;
    // The empty third value is the card. The worker then comes from the name alone, and with no
    // recorder behind the event its model is shown as -1.
    run(db::AddEvent { "Start", "Jan Kowalski", "", "RFID", "2024-03-05T08:00:00Z" });
    EXPECT_TRUE(log.contains("[INFO] DB: Adding event: \"\" \"Jan Kowalski\" RFID at 2024-03-05T08:00:00Z"));
    ASSERT_EQ(state().events.size(), 1u);
    const auto st = state();
    const auto &e = st.events[0];
    EXPECT_FALSE(e.card_id.has_value());
    EXPECT_EQ(e.worker_id, std::optional<std::int64_t>(1));
    EXPECT_EQ(e.worker_name, "Jan Kowalski");
    EXPECT_EQ(e.token, "");
    EXPECT_EQ(e.event_source, "APP");
    EXPECT_EQ(e.model_number, -1);
}

// Compared whole with what the user is told when an equal event is already stored, so a change of
// the wording has to be made here too.
const std::string duplicate_text = "Nie zapisano zdarzenia: takie zdarzenie jest już w bazie.";

// Without a card the row's card_id is NULL, and SQLite treats NULLs in a unique key as different
// from each other. Two identical entries therefore both stay, and the user is told nothing.
TEST_F(EventCommands, AHandEnteredEventWithoutCardNeverMeetsTheKey)
{
    const db::AddEvent without_card { "Start", "Jan Kowalski", "", "RFID", "2024-03-05T08:00:00Z" };
    run(without_card);
    const auto own = run(without_card);
    EXPECT_FALSE(told(own));
    EXPECT_EQ(state().events.size(), 2u);
}

TEST_F(EventCommands, AnEventEqualToAStoredOneIsRefusedAndChangesNothing)
{
    download({ start_row, stop_row });
    const auto usb_start = rows().at(0).id;
    const db::AddEvent by_hand { "Start", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z" };
    run(by_hand);
    run(db::AddEvent { "Stop", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z" });
    // Position 3: the two readings come first, then the entry for 08:00, then this one for 16:00.
    const auto hand_stop = rows().at(3).id;
    // All three commands would end as a "Start" of the same card at 08:00, which by_hand already
    // occupies. They reach it by different ways: a plain insert, a correction of a "USB" row and a
    // correction of an "APP" row.
    struct Case {
        const char *what;
        db::DbCommand command;
    } cases[] = {
        { "added twice", by_hand },
        { "a recorder event corrected into a stored correction",
            db::EditEvent { usb_start, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" } },
        { "a correction moved onto another one",
            db::EditEvent { hand_stop, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" } },
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = dump();
        LogCapture log;
        const auto own = run(c.command);
        EXPECT_EQ(user_errors(own), std::vector<std::string> { duplicate_text });
        EXPECT_FALSE(log.contains("(ignored)")) << log.text();
        // For the two corrections this also proves that the edited row was neither marked deleted
        // nor removed before the collision stopped the command.
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(EventCommands, DisplayNamesResolveByTheirFirstTwoWords)
{
    // A one-word worker only another program can store.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Nowak', '', '', '')");
    // Gets id 3, after the one-word worker planted above as 2; the cases rely on both numbers.
    run(db::AddWorker { "Anna", "Maria", "", "" });
    struct Case {
        std::string name;
        std::optional<std::int64_t> worker;
    } cases[] = { { "Anna Maria Nowak", 3 }, { "Nowak", 2 }, { "", std::nullopt }, { "Jan  Kowalski", 1 } };
    // Only the first two words count, and runs of blanks separate words like one blank. "Anna
    // Maria Nowak" is looked up as Anna / Maria and finds worker 3, "Nowak" as Nowak with an empty
    // last name and finds 2, and an empty name gives no worker.
    for (const auto &c : cases) {
        // Leaves the next entry as the only row, since the query below has no condition to pick it
        // by.
        raw().exec("DELETE FROM events");
        run(db::AddEvent { "Start", c.name, "", "RFID", "2024-03-05T08:00:00Z" });
        SQLite::Statement q(raw(), "SELECT worker_id FROM events");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).isNull() ? std::nullopt : std::optional(q.getColumn(0).getInt64()), c.worker)
            << c.name;
    }
}

TEST_F(EventCommands, CorrectingADownloadedEventMarksItDeletedAndLinksTheCorrection)
{
    download({ start_row });
    const auto usb_id = rows().at(0).id;
    LogCapture log;
    const auto own
        = run(db::EditEvent { usb_id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    // The correction changes two rows, the reading and the new one, but the user interface gets a
    // single snapshot with both changes in it.
    EXPECT_EQ(snapshots(own).size(), 1u);
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].source, "DELETED");
    EXPECT_EQ(r[1].source, "APP");
    EXPECT_EQ(r[1].link, usb_id);
    // The correction is stored before the old event is read.
    const auto lines = log.lines();
    const auto trying = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) {
        return l.find(fmt::format("[INFO] trying to get old event with id {}", usb_id)) != std::string::npos;
    });
    // Stops the test here if the line is missing, because the lines below step on from this
    // iterator.
    ASSERT_NE(trying, lines.end()) << log.text();
    ASSERT_NE(trying + 1, lines.end());
    EXPECT_NE(trying[1].find(fmt::format("[INFO] got event {} with source USB", usb_id)), std::string::npos)
        << log.text();
    // Deleting the correction brings the recorder event back.
    run(db::DeleteEvent { r[1].id });
    // Deleting removed the "APP" row and followed its link to turn the reading from "DELETED" back
    // to "USB".
    r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].source, "USB");
}

// A correction of a correction replaces it, so two rows remain and not three. The new row must
// take over the link to the reading: the first correction is gone, and a link to it would leave
// nothing to restore when the last correction is deleted.
TEST_F(EventCommands, CorrectingACorrectionKeepsTheLinkToTheRecorderEvent)
{
    download({ start_row });
    const auto usb_id = rows().at(0).id;
    run(db::EditEvent { usb_id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    const auto first_fix = rows().at(1).id;
    run(db::EditEvent { first_fix, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:05:00Z", "Start" });
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].occurred_at, "2024-03-05T08:05:00Z");
    EXPECT_EQ(r[1].link, usb_id);
    run(db::DeleteEvent { r[1].id });
    EXPECT_EQ(sources(), "USB");
}

// The edit dialog saved with nothing changed: the row it would be compared with on the
// events key is the edited row itself, so there is nothing to store and nothing to say.
TEST_F(EventCommands, SavingAnEventUnchangedChangesNothingAndSaysNothing)
{
    // Builds one row of each sort the dialog can open: a corrected reading, a deleted one, an
    // entry with a card, an entry without, and a correction. The ids are taken by position, which
    // the assertion on sources() confirms before they are used.
    download({ start_row, stop_row });
    const auto usb_start = rows().at(0).id;
    const auto usb_stop = rows().at(1).id;
    run(db::DeleteEvent { usb_stop });
    run(db::AddEvent { "Stop", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z" });
    run(db::AddEvent { "Break", "Jan Kowalski", "", "RFID", "2024-03-05T12:00:00Z" });
    run(db::EditEvent { usb_start, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    const auto hand_stop = rows().at(2).id;
    const auto without_card = rows().at(3).id;
    const auto correction = rows().at(4).id;
    ASSERT_EQ(sources(), "DELETED,DELETED,APP,APP,APP");
    struct Case {
        const char *what;
        db::EditEvent command;
    } cases[] = {
        { "a hand-entered event with a card",
            { hand_stop, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z", "Stop" } },
        { "a hand-entered event without a card",
            { without_card, "Jan Kowalski", "--", "RFID", "2024-03-05T12:00:00Z", "Break" } },
        { "a correction of a recorder event, which keeps its link",
            { correction, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" } },
        // The dialog sets whole minutes: the recorder's seconds are no change of the user's.
        { "a deleted recorder event read at 16:02:10",
            { usb_stop, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:02:00Z", "Stop" } },
    };
    // An equal dump() is the point: a save that stored a fresh copy and removed the old row would
    // look the same to the user but change the id, and could lose the correction's link.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = dump();
        const auto own = run(c.command);
        EXPECT_EQ(user_errors(own), std::vector<std::string> {});
        EXPECT_EQ(dump(), before);
    }
    // A recorder event saved unchanged stays the recorder's: it is not marked corrected.
    raw().exec("DELETE FROM events WHERE event_source = 'APP'");
    // DeleteEvent works as a switch on a recorder event: both are "DELETED" at this point, so it
    // restores them to "USB". Their corrections are already out of the way.
    run(db::DeleteEvent { usb_start });
    run(db::DeleteEvent { usb_stop });
    ASSERT_EQ(sources(), "USB,USB");
    for (const auto &[id, at, marker] : { std::tuple { usb_start, "2024-03-05T07:58:00Z", "Start" },
             std::tuple { usb_stop, "2024-03-05T16:02:00Z", "Stop" } }) {
        SCOPED_TRACE(at);
        const auto before = dump();
        // The stop is stored at 16:02:10 and sent as 16:02:00. It must still count as unchanged,
        // or opening and saving a reading would turn it into a correction.
        const auto own = run(db::EditEvent { id, "Jan Kowalski", "00000000AB", "RFID", at, marker });
        EXPECT_EQ(user_errors(own), std::vector<std::string> {});
        EXPECT_EQ(dump(), before);
    }
}

// Only what the save would store decides: a changed moment or kind is a correction, also
// when the new values equal the edited row's on everything else.
TEST_F(EventCommands, ARealChangeOfAHandEnteredEventReplacesIt)
{
    run(db::AddEvent { "Stop", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z" });
    struct Case {
        const char *what, *at, *marker;
    } cases[] = { { "the minute", "2024-03-05T16:05:00Z", "Stop" }, { "the kind", "2024-03-05T16:05:00Z", "Break" },
        { "back to the first moment", "2024-03-05T16:00:00Z", "Stop" } };
    // The cases build on each other, as each edits the row the last one left. The second changes
    // only the kind, as the minute is already 16:05. The third returns to the values of the very
    // first row, which must be gone by then or it would collide on the key.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = rows().at(0).id;
        EXPECT_FALSE(told(run(db::EditEvent { id, "Jan Kowalski", "00000000AB", "RFID", c.at, c.marker })));
        const auto after = rows();
        ASSERT_EQ(after.size(), 1u);
        // A correction is inserted before the old row is removed, so the new row cannot have the
        // old id. A different id shows that the event was replaced and not updated in place.
        EXPECT_NE(after[0].id, id);
        EXPECT_EQ(after[0].occurred_at, c.at);
        EXPECT_EQ(after[0].marker, c.marker);
        EXPECT_EQ(after[0].source, "APP");
    }
}

// The dialog sends the name the row shows; a namesake registered earlier must
// not take the row over, whether the save changes it or not.
TEST_F(EventCommands, ACorrectionWithoutCardStaysWithItsWorkerWhenANamesakeCameFirst)
{
    run(db::AddWorker { "Jan", "Kowalski", "Kierowca", "Transport" });
    const auto own = raw().execAndGet("SELECT MAX(id) FROM workers").getInt64();
    ASSERT_NE(own, 1);
    // Stored directly because a command carries only a name, and both workers bear this one; here
    // the row has to belong to the later of them.
    raw().exec(fmt::format("INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, "
                           "event_source) VALUES (NULL, {}, '2024-03-05T16:00:00Z', 'RFID', 'Stop', 'APP')",
        own));
    struct Case {
        const char *what, *at;
        bool stored;
    } cases[]
        = { { "saved unchanged", "2024-03-05T16:00:00Z", false }, { "a new minute", "2024-03-05T16:07:00Z", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = rows().at(0).id;
        EXPECT_FALSE(told(run(db::EditEvent { id, "Jan Kowalski", "", "RFID", c.at, "Stop" })));
        const auto after = rows();
        ASSERT_EQ(after.size(), 1u);
        // Saved unchanged, the row keeps its id; with the new minute it is replaced by a new row.
        // In both cases the worker checked below must stay the namesake.
        EXPECT_EQ(after[0].id != id, c.stored);
        EXPECT_EQ(after[0].occurred_at, c.at);
        EXPECT_EQ(raw().execAndGet("SELECT worker_id FROM events").getInt64(), own);
    }
}

// Two workers share a first and last name; the second has a card of her own.
// A correction of a reading of that card, and an entry made with it, are hers.
TEST_F(EventCommands, ANamesakesCardKeepsItsRowsWhenTheFirstIsDeleted)
{
    run(db::AddWorker { "Jan", "Kowalski", "Kierowca", "Transport" });
    const auto second = raw().execAndGet("SELECT MAX(id) FROM workers").getInt64();
    ASSERT_NE(second, 1);
    // Given to her by id, since the name alone would not say which of the two is meant.
    raw().exec(fmt::format("INSERT INTO cards (token, worker_id) VALUES ('00000000CD', {})", second));
    download({ { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000CD" } });
    const auto reading = rows().at(0).id;
    EXPECT_FALSE(
        told(run(db::EditEvent { reading, "Jan Kowalski", "00000000CD", "RFID", "2024-03-05T08:00:00Z", "Start" })));
    EXPECT_FALSE(told(run(db::AddEvent { "Stop", "Jan Kowalski", "00000000CD", "RFID", "2024-03-05T16:00:00Z" })));
    ASSERT_EQ(sources(), "DELETED,APP,APP");
    EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM events WHERE worker_id = 1").getInt(), 0);
    // Two of the three rows carry her id: the correction and the entry. The reading does not, yet
    // the snapshot checked below shows her for it as well, by way of the card.
    EXPECT_EQ(raw().execAndGet(fmt::format("SELECT COUNT(*) FROM events WHERE worker_id = {}", second)).getInt(), 2);
    for (const auto &e : state().events) {
        // The worker named in the row itself must not be the first one either, or deleting him
        // could take the row along.
        EXPECT_NE(e.named_worker_id, std::optional<std::int64_t>(1)) << e.id;
        EXPECT_EQ(e.worker_id, second) << e.id;
    }

    // A correction of the entry again stays hers, also saved unchanged.
    const auto entry = rows().at(2).id;
    // The first save changes nothing, so the id in entry still names a row for the second save,
    // which moves the event to 16:05 and replaces that row.
    EXPECT_FALSE(
        told(run(db::EditEvent { entry, "Jan Kowalski", "00000000CD", "RFID", "2024-03-05T16:00:00Z", "Stop" })));
    EXPECT_FALSE(
        told(run(db::EditEvent { entry, "Jan Kowalski", "00000000CD", "RFID", "2024-03-05T16:05:00Z", "Stop" })));
    EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM events WHERE worker_id = 1").getInt(), 0);

    // Removes the first of the two namesakes, worker 1. All three rows must outlive him, as none
    // of them refers to him.
    run(db::DeleteWorker { "Jan Kowalski", "", "" });
    EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM workers WHERE id = 1").getInt(), 0);
    EXPECT_EQ(sources(), "DELETED,APP,APP");
    const auto left = state().events;
    ASSERT_EQ(left.size(), 3u);
    for (const auto &e : left)
        EXPECT_EQ(e.worker_id, second) << e.id;
}

// A correction's card whose worker bears another name does not decide; nor
// does a card with no worker. (A new entry with such a card is refused: M48.)
TEST_F(EventCommands, ACardDecidesTheWorkerOnlyWhenItsWorkerBearsTheNameSent)
{
    run(db::AddWorker { "Ewa", "Nowak", "", "" });
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('00000000EF', NULL)");
    struct Case {
        const char *token, *name;
        std::optional<std::int64_t> worker;
    } cases[] = {
        { "00000000AB", "Ewa Nowak", 2 }, // Jan's card with Ewa's name: the name's worker
        { "00000000EF", "Jan Kowalski", 1 },
        { "00000000AB", "Jan Kowalski", 1 },
        { "00000000AB", "Anna Zielińska", std::nullopt },
    };
    // The name decides each time. A card of another worker is no reason to refuse a correction,
    // and a name nobody bears stores the row with no worker instead of falling back on the card's
    // owner.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.token) + " " + c.name);
        raw().exec("DELETE FROM events");
        // An id that names no row: only the correction's own row is stored.
        EXPECT_FALSE(told(run(db::EditEvent { -1, c.name, c.token, "RFID", "2024-03-05T08:00:00Z", "Start" })));
        SQLite::Statement q(raw(), "SELECT worker_id FROM events");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).isNull() ? std::nullopt : std::optional(q.getColumn(0).getInt64()), c.worker);
    }
}

// An entry by hand with a card of a worker who does not bear the name sent
// would be shown, counted and reported as the card's worker's: it is refused
// and nothing is stored (M48). Jan (1) holds 00000000AB, Ewa (2) 00000000CD,
// Jan's namesake (3) 00000000EF; 0000000011 belongs to nobody.
TEST_F(EventCommands, AnEntryWithAnotherWorkersCardIsRefused)
{
    run(db::AddWorker { "Ewa", "Nowak", "", "" });
    run(db::AddWorker { "Jan", "Kowalski", "Kierowca", "Transport" });
    // The cards get ids 2, 3 and 4 after the card from SetUp; the expected card ids of the stored
    // cases below depend on this order.
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('00000000CD', 2), ('00000000EF', 3), "
               "('0000000011', NULL)");
    download({ start_row });
    struct Case {
        const char *token, *name;
    } refused[] = {
        { "00000000AB", "Ewa Nowak" },
        { "00000000CD", "Jan Kowalski" },
        { "00000000EF", "Ewa Nowak" },
        { "00000000AB", "Anna Zielińska" }, // a name nobody bears
        { "00000000AB", "" },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.token) + " " + c.name);
        const auto before = dump();
        LogCapture log;
        const auto own = run(db::AddEvent { "Start", c.name, c.token, "RFID", "2024-03-05T09:00:00Z" });
        EXPECT_EQ(user_errors(own),
            std::vector<std::string> {
                fmt::format("Nie zapisano zdarzenia: karta {} należy do innego pracownika.", c.token) });
        // A refused entry changes nothing, so no new snapshot is sent; the error note is the whole
        // answer.
        EXPECT_EQ(snapshots(own).size(), 0u);
        EXPECT_FALSE(log.contains("(ignored)")) << log.text();
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(state().events.size(), 1u);
    }

    // The ids the stored row must hold, empty meaning NULL. An unknown token such as 00000000FF is
    // not an error: the entry is stored with no card and keeps the worker its name gives.
    struct Stored {
        const char *what, *token, *name;
        std::optional<std::int64_t> card, worker;
    } stored[] = {
        { "the named worker's card", "00000000AB", "Jan Kowalski", 1, 1 },
        { "the name cut into its words", "00000000AB", "Jan  Kowalski Junior", 1, 1 },
        { "a namesake's card, for the namesake (M44)", "00000000EF", "Jan Kowalski", 3, 3 },
        { "no card", "", "Ewa Nowak", std::nullopt, 2 },
        { "a card of nobody's", "0000000011", "Ewa Nowak", 4, 2 },
        // Only a download creates cards; the entry names its worker (M4).
        { "a token the register lacks", "00000000FF", "Ewa Nowak", std::nullopt, 2 },
    };
    // Counted once before the loop and compared after each entry, so a card created for the
    // unknown token would be noticed.
    const auto cards = raw().execAndGet("SELECT COUNT(*) FROM cards").getInt();
    for (const auto &c : stored) {
        SCOPED_TRACE(c.what);
        // Removes the previous entry but leaves the downloaded reading. All the entries share one
        // moment and kind, so two with the same card would otherwise meet on the key.
        raw().exec("DELETE FROM events WHERE event_source = 'APP'");
        EXPECT_FALSE(told(run(db::AddEvent { "Stop", c.name, c.token, "RFID", "2024-03-05T16:00:00Z" })));
        SQLite::Statement q(raw(), "SELECT card_id, worker_id FROM events WHERE event_source = 'APP'");
        ASSERT_TRUE(q.executeStep());
        const auto opt = [&](int column) {
            return q.getColumn(column).isNull() ? std::nullopt : std::optional(q.getColumn(column).getInt64());
        };
        EXPECT_EQ(opt(0), c.card);
        EXPECT_EQ(opt(1), c.worker);
        // No second row: the entry was stored exactly once.
        EXPECT_FALSE(q.executeStep());
        EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM cards").getInt(), cards);
    }
}

// Workers written by another program or an older version, whose stored names
// hold blanks of their own: the pickers show them as stored, first name, one
// blank, last name, and an entry or a correction with her own card under that
// name is hers (M44, M48), as is one under the first two words of it. Jan
// Kowalski (1) holds 00000000AB; each worker below holds card C<her id>.
TEST_F(EventCommands, AWorkersOwnCardIsHersWhateverHerStoredNamesHold)
{
    // The trailing numbers are the ids the workers get in this order, after Jan as 1. The names
    // hold a blank, a trailing blank, a tab or a U+0085, so that cutting the shown name into words
    // does not give back the two stored parts.
    const std::pair<const char *, const char *> stored_names[] = {
        { "Anna Maria", "Kowalska" }, // 2
        { "Anna Maria", "Kowalska" }, // 3, a namesake of 2
        { "Anna", "Maria" }, // 4, what the first two words of their name give
        { "Jan ", "Nowak" }, // 5
        { "Ewa\u0085", "Lis" }, // 6
        { "Piotr", "\tZieliński" }, // 7
        { "Nowak", "" }, // 8
        { "Zofia", "Wójcik Mała" }, // 9
    };
    for (const auto &[first, last] : stored_names) {
        SQLite::Statement q(
            raw(), "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, '', '')");
        // Bound as values, so the tabs and blanks reach the table exactly as written above.
        q.bind(1, first);
        q.bind(2, last);
        q.exec();
        // The row id is that of the worker just inserted on this connection, so worker 2 gets card
        // C2 and so on. The expected cases pair tokens and ids by this rule.
        raw().exec(
            fmt::format("INSERT INTO cards (token, worker_id) VALUES ('C{0}', {0})", raw().getLastInsertRowid()));
    }
    // These workers were written past the worker thread's commands; the refresh makes it read
    // them, so that the names taken below include them.
    run(db::Refresh {});
    const auto names = state().names;

    struct Stored {
        const char *token, *name;
        std::int64_t worker;
    } stored[] = {
        { "C2", "Anna Maria Kowalska", 2 },
        { "C3", "Anna Maria Kowalska", 3 },
        { "C4", "Anna Maria Kowalska", 4 }, // by its first two words, as before M48
        { "C4", "Anna Maria", 4 },
        { "C5", "Jan  Nowak", 5 },
        { "C6", "Ewa\u0085 Lis", 6 },
        { "C7", "Piotr \tZieliński", 7 },
        { "C8", "Nowak ", 8 },
        { "C9", "Zofia Wójcik Mała", 9 },
        { "00000000AB", "Jan Kowalski", 1 },
    };
    for (const auto &c : stored) {
        SCOPED_TRACE(std::string(c.token) + " " + tlg::quoted(c.name));
        // Guards the test data itself: a name typed slightly differently from what the pickers
        // offer would test a case no user can cause. "Nowak " ends in a blank because the blank is
        // put in even before an empty last name.
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end()) << "not a name the pickers show";
        // Both ways of storing must pick the same worker. The correction is given id -1, which
        // names no row, so it adds its row without touching another.
        for (const bool correction : { false, true }) {
            SCOPED_TRACE(correction ? "EditEvent" : "AddEvent");
            raw().exec("DELETE FROM events WHERE event_source = 'APP'");
            const auto own = correction
                ? run(db::EditEvent { -1, c.name, c.token, "RFID", "2024-03-05T16:00:00Z", "Stop" })
                : run(db::AddEvent { "Stop", c.name, c.token, "RFID", "2024-03-05T16:00:00Z" });
            EXPECT_EQ(user_errors(own), std::vector<std::string> {});
            // Joined with the card, so the check covers both halves: the row hangs on the card
            // that was sent and on the worker who owns it.
            SQLite::Statement q(raw(),
                "SELECT c.token, e.worker_id FROM events e JOIN cards c ON c.id = e.card_id "
                "WHERE e.event_source = 'APP'");
            ASSERT_TRUE(q.executeStep());
            EXPECT_EQ(q.getColumn(0).getString(), c.token);
            EXPECT_EQ(q.getColumn(1).getInt64(), c.worker);
            EXPECT_FALSE(q.executeStep());
        }
    }

    // A card whose worker bears neither the name nor its first two words stays refused.
    struct Refused {
        const char *token, *name;
    } refused[] = {
        { "C2", "Anna Maria" },
        { "C4", "Anna Kowalska" },
        { "C5", "Jan Nowak" }, // one blank: not her name as the pickers show it, nor Jan / Nowak
        { "C6", "Ewa Lis" },
        { "C9", "Zofia Wójcik" },
    };
    raw().exec("DELETE FROM events WHERE event_source = 'APP'");
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.token) + " " + c.name);
        const auto before = dump();
        const auto own = run(db::AddEvent { "Stop", c.name, c.token, "RFID", "2024-03-05T16:00:00Z" });
        EXPECT_EQ(user_errors(own),
            std::vector<std::string> {
                fmt::format("Nie zapisano zdarzenia: karta {} należy do innego pracownika.", c.token) });
        // A refusal must leave the whole file as it was, with no card or event added on the way.
        EXPECT_EQ(dump(), before);
    }
}

// A correction without a card keeps the row's own worker when she bears the
// name sent, also where the name's lookup (by its first two words) finds
// another worker or none.
TEST_F(EventCommands, ACorrectionWithoutCardStaysWithAWorkerWhoseNamesHoldBlanks)
{
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES "
               "('Anna Maria', 'Kowalska', '', ''), ('Anna', 'Maria', '', ''), ('Jan ', 'Nowak', '', '')");
    // The workers planted above are 2, 3 and 4. The first two words of "Anna Maria Kowalska" lead
    // to worker 3, and "Jan  Nowak" cut into words matches nobody, as the stored first name ends
    // in a blank. Only the row's own worker gives the expected answer.
    struct Case {
        const char *name;
        std::int64_t own;
    } cases[] = { { "Anna Maria Kowalska", 2 }, { "Jan  Nowak", 4 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        raw().exec("DELETE FROM events");
        raw().exec(fmt::format("INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, "
                               "event_source) VALUES (NULL, {}, '2024-03-05T16:00:00Z', 'RFID', 'Stop', 'APP')",
            c.own));
        const auto id = rows().at(0).id;
        EXPECT_FALSE(told(run(db::EditEvent { id, c.name, "", "RFID", "2024-03-05T16:07:00Z", "Stop" })));
        ASSERT_EQ(rows().size(), 1u);
        // The minute was changed, so the row is a new one, and its worker was therefore decided
        // anew and not just left in place.
        EXPECT_NE(rows()[0].id, id);
        EXPECT_EQ(raw().execAndGet("SELECT worker_id FROM events").getInt64(), c.own);
    }
}

TEST_F(EventCommands, AFailedCorrectionChangesNothing)
{
    download({ start_row, stop_row });
    const auto start_id = rows().at(0).id;
    // Marks the reading "DELETED" and occupies 08:00, so that sending the same correction again
    // has something to collide with.
    run(db::EditEvent { start_id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    const auto before = sources();
    // A second correction of the recorder event collides with the first on the events key.
    const auto own
        = run(db::EditEvent { start_id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    EXPECT_EQ(user_errors(own), std::vector<std::string> { duplicate_text });
    EXPECT_EQ(sources(), before);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(EventCommands, EditingAnUnknownIdStoresOnlyTheNewRowWithNoSnapshotOfItsOwn)
{
    download({ start_row });
    // The last id is the one the new row itself gets: it names no row when the command starts.
    for (int round = 0; round < 3; ++round) {
        // In the last round the table holds three rows, and the id sent is the one the insert is
        // about to use. As the new row is stored before the old one is looked up, a careless
        // lookup would find the new row and treat it as the one being corrected.
        const std::int64_t id = round == 0 ? -1 : round == 1 ? 999 : rows().back().id + 1;
        SCOPED_TRACE(id);
        LogCapture log;
        // "--" means no card, which also lets the three equal rows be stored side by side without
        // meeting on the key.
        const auto own = run(db::EditEvent { id, "Jan Kowalski", "--", "RFID", "2024-03-05T08:00:00Z", "Break" });
        EXPECT_TRUE(own.empty());
        EXPECT_TRUE(log.contains(fmt::format("[INFO] trying to get old event with id {}", id)));
        EXPECT_FALSE(log.contains("got event"));
    }
    EXPECT_EQ(sources(), "USB,APP,APP,APP");
    // The loop head still shows the new rows.
    EXPECT_EQ(state().events.size(), 4u);
}

TEST_F(EventCommands, StatementsThatCannotBePreparedAbandonTheCommandWithTheirDiagnostic)
{
    // A trigger naming a missing table makes every statement it fires on fail to prepare.
    struct Case {
        // The trigger must fire on the statement each command needs: switching a reading is an
        // UPDATE, removing a correction a DELETE, and storing a correction an INSERT.
        const char *what;
        const char *trigger_on;
        std::string arrange; // origin of the row the command is given
        bool edit;
        std::string diagnostic;
    } cases[] = {
        { "delete of a recorder event", "UPDATE", "USB", false, "INVALID QUERY 2" },
        { "restore of a deleted event", "UPDATE", "DELETED", false, "INVALID QUERY 4" },
        { "delete of a correction", "DELETE", "APP", false, "INVALID QUERY 3" },
        { "correction", "INSERT", "USB", true, "cant insert event" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger of the case before would otherwise break the clean-up or the download that
        // prepares this one.
        raw().exec("DROP TRIGGER IF EXISTS broken");
        raw().exec("DELETE FROM events");
        download({ start_row });
        auto id = rows().at(0).id;
        if (c.arrange == "DELETED")
            run(db::DeleteEvent { id });
        // The correction is the second row, after its reading, and it is the one the command under
        // test is to delete.
        if (c.arrange == "APP") {
            run(db::EditEvent { id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
            id = rows().at(1).id;
        }
        const auto before = rows();
        // Created after the row is arranged, because arranging uses the same kinds of statement.
        // SQLite accepts a trigger on a table that does not exist and complains when a statement
        // that fires it is prepared.
        raw().exec(fmt::format(
            "CREATE TRIGGER broken AFTER {} ON events BEGIN INSERT INTO no_such_table VALUES (1); END", c.trigger_on));
        LogCapture log;
        // The diagnostics go to standard error and not to the log, so they are captured around
        // this one command.
        testing::internal::CaptureStderr();
        const auto own = c.edit
            ? run(db::EditEvent { id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:30:00Z", "Start" })
            : run(db::DeleteEvent { id });
        const auto diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostics.find(c.diagnostic + "\n"), std::string::npos) << diagnostics;
        EXPECT_FALSE(log.contains("(ignored)")) << log.text();
        EXPECT_TRUE(own.empty());
        const auto after = rows();
        // Compared before the loop, which indexes both lists by the same position.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].id, before[i].id);
            EXPECT_EQ(after[i].source, before[i].source);
        }
    }
}

TEST_F(EventCommands, DeleteAndRestoreOfARecorderEvent)
{
    download({ start_row });
    const auto id = rows().at(0).id;
    LogCapture log;
    run(db::DeleteEvent { id });
    EXPECT_EQ(sources(), "DELETED");
    EXPECT_TRUE(log.contains(fmt::format("[INFO] Deleting event with ID: {}", id)));
    EXPECT_TRUE(log.contains("[INFO] Event source: USB"));
    // The same command again: on a "DELETED" reading it restores instead of deleting.
    run(db::DeleteEvent { id });
    EXPECT_EQ(sources(), "USB");
}

TEST_F(EventCommands, RestoringACorrectedEventRemovesItsCorrection)
{
    download({ start_row });
    const auto id = rows().at(0).id;
    run(db::EditEvent { id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    // Given the reading's id this time, not the correction's. The correction has to go with the
    // restore, or the same event would count twice, once as read and once as corrected.
    run(db::DeleteEvent { id });
    EXPECT_EQ(sources(), "USB");
    EXPECT_EQ(state().events.size(), 1u);
}

TEST_F(EventCommands, DeletingUnknownIdsOnlyLogs)
{
    download({ start_row });
    LogCapture log;
    run(db::DeleteEvent { -1 });
    run(db::DeleteEvent { 12345 });
    EXPECT_EQ(sources(), "USB");
    EXPECT_TRUE(log.contains("Deleting event with DB id: -1"));
    // The origin is logged once the row is found, so its absence shows that the command stopped at
    // the lookup.
    EXPECT_FALSE(log.contains("Event source"));
}

TEST_F(EventCommands, DownloadStoresEachRecordOnceAndCreatesUnknownCards)
{
    LogCapture log;
    // The clock record, of kind "Date" with a token of zeros, is stored like the rest and gets a
    // card too. With the card from SetUp and 0000000FFF that makes the three cards expected below.
    const std::vector<tlg::DeviceEventRow> download_rows
        = { start_row, stop_row, { "2024-03-05T00:00:00Z", "NA", "Date", "0000000000" },
              { "2024-03-06T07:00:00Z", "Start", "RFID", "0000000FFF" } };
    const auto own = run(db::SaveDeviceEvents { 720, download_rows, "AA:BB" });
    EXPECT_TRUE(log.contains("[INFO] Registering 4 events in database device name AA:BB model 720"));
    EXPECT_TRUE(log.contains("[INFO] Inserting 4 USB events into database"));
    // The order matters to the receiver: the snapshot with the new events comes first, then the
    // note that the download is stored.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(as_snapshot(own[0]));
    EXPECT_TRUE(std::holds_alternative<StoredNote>(own[1]));
    // The same records again: rows and cards must not grow, which shows that held records are
    // skipped.
    run(db::SaveDeviceEvents { 720, download_rows, "AA:BB" });
    EXPECT_EQ(state().events.size(), 4u);
    EXPECT_EQ(state().cards.size(), 3u);
    for (const auto &e : state().events)
        EXPECT_EQ(e.model_number, 720);
    const auto after = state();
    // The snapshot lists events with the latest moment first. The card of this one was created by
    // the download and belongs to nobody, so the worker's name is empty.
    const auto &newest = after.events.front();
    EXPECT_EQ(newest.occurred_at, "2024-03-06T07:00:00Z");
    EXPECT_EQ(newest.worker_name, "");
    EXPECT_EQ(newest.token, "0000000FFF");
}

TEST_F(EventCommands, DeletedOrCorrectedRecordsAreNotBroughtBackByALaterDownload)
{
    download({ start_row, stop_row });
    const auto r = rows();
    run(db::DeleteEvent { r[0].id });
    run(db::EditEvent { r[1].id, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z", "Stop" });
    // A stored record counts as held whether it is "USB" or "DELETED"; if only "USB" counted, each
    // download would bring back what the user removed.
    download({ start_row, stop_row });
    EXPECT_EQ(sources(), "DELETED,DELETED,APP");
}

TEST_F(EventCommands, UnregisteredRecorderAndEmptyDownload)
{
    // An address that is not registered does not stop the download: the record is stored without a
    // device, and its model is shown as -1.
    run(db::SaveDeviceEvents { 0, { start_row }, "CC:DD" });
    EXPECT_EQ(state().events.at(0).model_number, -1);
    // With no records there is still a snapshot and a StoredNote, so whoever waits for the end of
    // a download gets an answer.
    const auto own = run(db::SaveDeviceEvents { 720, {}, "AA:BB" });
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<StoredNote>(own[1]));
}

TEST_F(EventCommands, AFailedStoreKeepsTheWholeChunksBeforeItAndSaysSo)
{
    // Records are stored 2000 to a transaction; a trigger makes one insert fail the way a full disk would.
    std::vector<tlg::DeviceEventRow> download_rows;
    // One record per second from midnight, so no two are equal: number 2199 falls at 00:36:39.
    for (int i = 0; i < 2200; ++i)
        download_rows.push_back({ fmt::format("2024-03-07T{:02}:{:02}:{:02}Z", i / 3600, i / 60 % 60, i % 60), "Start",
            "RFID", "00000000AB" });
    // Record 2 lies in the first transaction, so nothing is kept and the text is that of a failed
    // command. Record 2100 lies in the second: records 0 to 1999 are already committed, the 100
    // stored before the failure are rolled back, and the text names 2000 of 2200.
    struct Case {
        int failing;
        std::size_t kept;
        std::string told;
    } cases[] = {
        { 2, 0, "Nie wykonano polecenia: zapisanie pobranych zdarzeń. Błąd bazy danych: disk full." },
        { 2100, 2000,
            "Zapisano 2000 z 2200 pobranych zdarzeń. Pozostałych nie udało się zapisać: disk full. Pobierz zdarzenia "
            "ponownie, a brakujące zostaną dopisane." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        raw().exec("DELETE FROM events");
        raw().exec("DROP TRIGGER IF EXISTS fail_one");
        // The condition matches a single record by its moment. ABORT undoes only the failing
        // statement, so dropping the earlier records of the same transaction is left to the
        // worker, and the row count below checks it. The message given here ends up in the text
        // for the user.
        raw().exec(fmt::format("CREATE TRIGGER fail_one BEFORE INSERT ON events WHEN NEW.occurred_at = '{}' "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
            download_rows[static_cast<std::size_t>(c.failing)].occurred_at));
        const auto own = run(db::SaveDeviceEvents { 720, download_rows, "AA:BB" });
        EXPECT_EQ(rows().size(), c.kept);
        bool stored = false;
        std::vector<std::string> told;
        for (const auto &n : own) {
            stored |= std::holds_alternative<StoredNote>(n);
            if (auto e = std::get_if<UserErrorNote>(&n))
                told.push_back(e->text);
        }
        // The note comes after a failure too, even when nothing was kept; it marks the end of the
        // store and not its success.
        EXPECT_TRUE(stored);
        EXPECT_EQ(told, std::vector<std::string> { c.told });
    }
    // Once the disk has room the same download stores the rest.
    raw().exec("DROP TRIGGER fail_one");
    // The 2000 records kept by the last case are skipped and the missing 200 are added, which is
    // what the message promised the user.
    run(db::SaveDeviceEvents { 720, download_rows, "AA:BB" });
    EXPECT_EQ(rows().size(), download_rows.size());
}

} // namespace
