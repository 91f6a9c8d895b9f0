/*
 * Checks how stored workers, cards and events become the text cells of the window's tables. The
 * early tests fix the expected texts cell by cell, then use the plain functions event_row and
 * build_event_rows as the yardstick for EventTable, which must give equal rows and pick equal
 * events by index. The EventTableMaker tests go one step further: they make tables from a
 * db::EventList, edit the list between calls, and compare each result with a table built from
 * nothing. Tables already made must keep their old content, so the order of copying, editing and
 * making matters there.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "main/event_table.h"
#include "main/table_rows.h"
#include "stored_names.h"
#include "stored_text.h"

namespace {

using shell::EventFilters;

// Builds a record from the fields the tests vary; the defaults make a start reading by Jan
// Kowalski on device 720. Every record gets the same token, and card_id and worker_id are not set
// here, so a test that reads them must set them itself.
db::EventRecord ev(std::int64_t id, std::string at, std::string type = "RFID", std::string marker = "Start",
    std::string worker = "Jan Kowalski", std::int32_t model = 720, std::string source = "USB")
{
    db::EventRecord e;
    e.id = id;
    e.occurred_at = std::move(at);
    e.event_type = std::move(type);
    e.event_marker = std::move(marker);
    e.worker_name = std::move(worker);
    e.model_number = model;
    e.event_source = std::move(source);
    e.token = "04A1B2C3D4";
    return e;
}

// Reads the event id back out of the last cell, column 5, so filter results can be compared as
// short id lists. toLongLong gives 0 for text that is not a number, so a shifted column shows up
// as wrong ids.
std::vector<std::int64_t> ids(const shell::Rows &rows)
{
    std::vector<std::int64_t> out;
    for (const auto &r : rows)
        out.push_back(r.at(5).toLongLong());
    return out;
}

// Several tokens share one cell, separated by line breaks, and a worker without tokens gets an
// empty one. A card without a worker likewise keeps its second cell, as empty text, so the column
// count stays the same.
TEST(WorkerAndTokenRows, CellsInColumnOrder)
{
    db::Worker w { 7, "Jan", "Kowalski", "Magazynier", "Łódź", { "04A1B2C3D4", "04A1B2C3D5" } };
    db::Worker bare { 8, "Anna", "Nowak", "", "", {} };
    const auto rows = shell::workers_to_rows({ w, bare });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList { "Jan Kowalski", "Magazynier", "Łódź", "04A1B2C3D4\n04A1B2C3D5" }));
    EXPECT_EQ(rows[1].at(3), QString());

    const auto cards = shell::cards_to_rows({ db::Card { 1, "0A", 7, "Jan Kowalski" }, db::Card { 2, "0B", {}, {} } });
    EXPECT_EQ(cards[0], (QStringList { "0A", "Jan Kowalski" }));
    EXPECT_EQ(cards[1], (QStringList { "0B", "" }));
}

// What the window shows of a stored name is what it sends back: the register
// finds the worker by exactly that text.
TEST(WorkerAndTokenRows, AStoredNameIsShownAsItIsSentBack)
{
    // Each name is followed through three forms: the bytes as stored, the QString shown, and the
    // UTF-8 that goes back. The worker's position holds a byte that is not valid UTF-8, so it is
    // compared through shown_text; the department is valid and starts with a byte-order mark,
    // which must survive the round trip unchanged.
    for (const test::StoredName &n : test::stored_names()) {
        SCOPED_TRACE(n.what);
        const std::string stored = tlg::display_name(n.first, n.last);
        const QString shown = stored_text(stored);
        EXPECT_EQ(shown.toStdString(), tlg::shown_text(stored));
        db::Worker w { 1, n.first, n.last, "Zo\xB6ka", "\xEF\xBB\xBFIT", {} };
        const QStringList row = shell::worker_row(w);
        EXPECT_EQ(row.at(0), shown);
        EXPECT_EQ(row.at(1).toStdString(), tlg::shown_text(w.position));
        EXPECT_EQ(row.at(2).toStdString(), w.department);
    }
}

// The marker decides the text only for RFID events: PowerON with Start still reads "Uruchomienie",
// and an unknown type is shown as it is. Matching is case-sensitive, so the marker "start" passes
// through untranslated, and so does the source "usb".
TEST(EventVocabulary, StoredTextsToDisplayTexts)
{
    struct Case {
        const char *type, *marker, *shown;
    } kinds[] = {
        { "PowerON", "Start", "Uruchomienie" },
        { "Date", "", "Zmiana daty" },
        { "RFID", "Start", "Wejście" },
        { "RFID", "Stop", "Wyjście" },
        { "RFID", "Break", "Przerwa" },
        { "RFID", "Remote", "Praca zdalna" },
        { "RFID", "start", "start" },
        { "RFID", "", "" },
        { "Unknown", "Start", "Unknown" },
    };
    for (const auto &c : kinds)
        EXPECT_EQ(shell::event_kind_text(c.type, c.marker), QString::fromUtf8(c.shown)) << c.type << c.marker;

    EXPECT_EQ(shell::event_source_text("USB"), "Rejestrator - USB");
    EXPECT_EQ(shell::event_source_text("APP"), "Dodane ręcznie");
    EXPECT_EQ(shell::event_source_text("DELETED"), "Usunięte");
    EXPECT_EQ(shell::event_source_text(""), "");
    EXPECT_EQ(shell::event_source_text("usb"), "usb");
}

// Several texts lead to one marker: "Wyjście służbowe" and "Praca zdalna" both give Remote, though
// the event table shows only the latter for it. Text that matches nothing, such as "przerwa" in
// lower case, comes back unchanged rather than as an error.
TEST(EventVocabulary, KindTextsMapBackToStoredActions)
{
    struct Case {
        const char *kind, *marker;
    } cases[] = {
        { "Start", "Start" },
        { "Stop", "Stop" },
        { "Przerwa", "Break" },
        { "Wyjście służbowe", "Remote" },
        { "Wejście", "Start" },
        { "Wyjście", "Stop" },
        { "Praca zdalna", "Remote" },
        { "przerwa", "przerwa" },
        { "Zmiana daty", "Zmiana daty" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::kind_to_marker(QString::fromUtf8(c.kind)), QString::fromUtf8(c.marker)) << c.kind;
}

// The date cell needs at least the 16 characters up to the minutes: "2024-03-06T08:00" gets a
// weekday and a space for the T, while the 15 of "2024-03-06T08:0" are shown untouched. A day that
// does not exist has no weekday but keeps the separating space, hence the leading blank before
// 2024-02-30.
TEST(EventRow, CellsTokenAndDateCell)
{
    auto e = ev(42, "2024-03-05T07:58:00Z");
    EXPECT_EQ(shell::event_row(e),
        (QStringList { "Jan Kowalski", "04A1B2C3D4", "WT 2024-03-05 07:58", "Wejście", "Rejestrator - USB", "42" }));
    struct Case {
        const char *token, *shown;
    } tokens[]
        = { { "", "--" }, { "0000000000", "--" }, { "000000000A", "000000000A" }, { "00000000000", "00000000000" } };
    // Only an empty token or exactly ten zeros turn into "--". Eleven zeros, or ten characters
    // ending in A, are real text and must stay visible.
    for (const auto &c : tokens) {
        e.token = c.token;
        EXPECT_EQ(shell::event_row(e).at(1), QString::fromUtf8(c.shown)) << c.token;
    }
    struct Stamp {
        const char *at, *cell;
    } stamps[] = {
        { "2024-02-30T08:00:00Z", " 2024-02-30 08:00" },
        { "2024-03-06T08:00:00.5Z", "ŚR 2024-03-06 08:00" },
        { "2024-03-06T08:00", "ŚR 2024-03-06 08:00" },
        { "2024-03-06T08:0", "2024-03-06T08:0" },
        { "", "" },
    };
    for (const auto &s : stamps)
        EXPECT_EQ(shell::event_date_cell(s.at), QString::fromUtf8(s.cell)) << s.at;
}

// Stricter than the date cell: a fraction of a second still shows a weekday there, but here it
// sends the event to the fallback of 1 January 2020. An offset in place of Z, a blank in place of
// T, hour 24 and minute 60 are refused too. Dates are written day, month, year.
TEST(EventDate, OnlyAWholeValidStampCounts)
{
    const tlg::Date fallback { 1, 1, 2020 };
    struct Case {
        const char *at;
        tlg::Date date;
    } cases[] = {
        { "2024-03-31T23:59:59Z", { 31, 3, 2024 } },
        { "2024-02-29T00:00:00Z", { 29, 2, 2024 } },
        { "2023-02-29T00:00:00Z", fallback },
        { "2024-02-30T08:00:00Z", fallback },
        { "2024-03-06T08:00:00.5Z", fallback },
        { "2024-03-06T08:00:00+01:00", fallback },
        { "2024-03-06T24:00:00Z", fallback },
        { "2024-03-06 08:00:00Z", fallback },
        { " 2024-03-06T08:00:00Z", fallback },
        { "2024-03-06T08:60:00Z", fallback },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::event_date(c.at), c.date) << c.at;
}

TEST(BuildEventRows, FiltersInOrder)
{
    // Events 1 and 2 sit on the first and last second of March and event 3 on the first second
    // after it, which tests both bounds. Events 4 and 5 carry no worker name, and event 6 has
    // model -1, so a device filter cannot match it.
    const std::vector<db::EventRecord> events = {
        ev(1, "2024-03-01T00:00:00Z"), ev(2, "2024-03-31T23:59:59Z", "RFID", "Stop", "Anna Nowak"),
        ev(3, "2024-04-01T00:00:00Z"), ev(4, "2024-03-10T10:00:00Z", "Date", "NA", "", 720),
        ev(5, "2024-03-10T10:00:00Z", "PowerON", "NA", "", 710),
        ev(6, "2024-03-15T10:00:00Z", "RFID", "Break", "Jan Kowalski", -1, "APP"),
        ev(7, "2024-03-15T11:00:00Z", "Unknown", "NA", "Jan Kowalski", 710),
        ev(8, "2024-02-30T08:00:00Z"), // counts as 2020-01-01
    };
    // The fields are first day, last day, worker, model and kind index. "wszyscy" or an empty name
    // lets every worker through, and model 0 every device. Kind 0 keeps work-time events, 1 the
    // Date and PowerON ones, 2 both; the type "Unknown" counts as work-time, which is why event 7
    // appears under kind 0.
    const EventFilters march { { 1, 3, 2024 }, { 31, 3, 2024 }, "wszyscy", 0, 0 };
    struct Case {
        const char *what;
        EventFilters f;
        std::vector<std::int64_t> shown;
    } cases[] = {
        { "work-time events of March, both ends included", march, { 1, 2, 6, 7 } },
        { "system events ignore the worker filter", { { 1, 3, 2024 }, { 31, 3, 2024 }, "Jan Kowalski", 0, 1 },
            { 4, 5 } },
        { "all kinds with a worker hide system events", { { 1, 3, 2024 }, { 31, 3, 2024 }, "Jan Kowalski", 0, 2 },
            { 1, 6, 7 } },
        { "all kinds for everyone", { { 1, 3, 2024 }, { 31, 3, 2024 }, "wszyscy", 0, 2 }, { 1, 2, 4, 5, 6, 7 } },
        { "empty worker name means everyone", { { 1, 3, 2024 }, { 31, 3, 2024 }, "", 0, 0 }, { 1, 2, 6, 7 } },
        { "device 710 hides hand-entered events", { { 1, 3, 2024 }, { 31, 3, 2024 }, "wszyscy", 710, 2 }, { 5, 7 } },
        { "unreadable stamps fall on 2020-01-01", { { 1, 1, 2020 }, { 1, 1, 2020 }, "wszyscy", 0, 2 }, { 8 } },
        { "the worker name is compared exactly", { { 1, 1, 2000 }, { 31, 12, 2099 }, "anna nowak", 0, 0 }, {} },
    };
    // One table answers all the filters, so a select that left something behind for the next would
    // show up here. It returns indexes into the events, not ids, which is why they are looked up
    // before comparing.
    const shell::EventTable table(events);
    for (const auto &c : cases) {
        EXPECT_EQ(ids(shell::build_event_rows(events, c.f)), c.shown) << c.what;
        std::vector<std::int64_t> picked;
        for (const auto i : table.select(c.f))
            picked.push_back(events[i].id);
        EXPECT_EQ(picked, c.shown) << "event table: " << c.what;
    }
}

// The event table's rows are the rows event_row builds, its picks those of
// build_event_rows, whatever the stamps, tokens and names.
TEST(EventTable, RowsAndPicksAreThoseOfTheEvents)
{
    std::vector<db::EventRecord> events;
    // The remainders mix the columns so that values repeat in different combinations: five days,
    // ten hours, two names, two models. Row 0, for example, is Łukasz Żak on device 710 with
    // source DELETED and a token of zeros.
    for (int i = 0; i < 40; ++i) {
        auto e = ev(100 + i, "2024-03-" + std::to_string(10 + i % 5) + "T0" + std::to_string(i % 10) + ":30:00Z",
            "RFID", i % 2 ? "Stop" : "Start", i % 3 ? "Jan Kowalski" : "Łukasz Żak", i % 4 ? 720 : 710,
            i % 7 ? "USB" : "DELETED");
        e.token = i % 4 ? "04A1B2C3D4" : "0000000000";
        events.push_back(e);
    }
    // Stamps the shared day text must not take apart: non-ASCII, short, unreadable.
    events.push_back(ev(200, "2024-03-1ŚT08:00:00Z"));
    events.push_back(ev(201, "2024-03-11T08:0"));
    events.push_back(ev(202, "2024-03-11"));
    events.push_back(ev(203, "2024-03-11T08:00:00Z", "PowerON", "NA", "", -1, ""));
    events.push_back(ev(204, "2024-03-11T08:00:00Z", "Odd", "Mark", "Jan Kowalski", 720, "ELSE"));
    // Clears the token of event 204, the last one added so far, so the table also meets an empty
    // token and must show "--" as event_row does.
    events.back().token.clear();
    // Stored names that are not valid UTF-8 are found by the text the window
    // shows for them; two shown alike are one name to the filter.
    events.push_back(ev(205, "2024-03-12T08:00:00Z", "RFID", "Break", "Jan \xC5"));
    events.push_back(ev(208, "2024-03-12T08:10:00Z", "RFID", "Stop", "Jan \xC6"));
    // A leading byte-order mark is shown, so it tells the name apart.
    events.push_back(ev(209, "2024-03-12T08:20:00Z", "RFID", "Stop", "\xEF\xBB\xBFJan Kowalski"));
    // Names that need the shaping engine: a combining dot, a joining script.
    events.push_back(ev(206, "2024-03-12T09:00:00Z", "RFID", "Start",
        "Z\xCC\x87"
        "aneta Kowalska"));
    events.push_back(ev(207, "2024-03-12T09:00:00Z", "RFID", "Start", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"));

    const shell::EventTable table(events);
    // The loops below index the table by event, so a wrong row count has to end the test before
    // they run.
    ASSERT_EQ(table.row_count(), events.size());
    EXPECT_EQ(table.column_count(), 6);
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(table.row(i), shell::event_row(events[i])) << events[i].id;
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(table.cell(i, c), shell::event_row(events[i]).at(c));
            EXPECT_EQ(table.shaped(i, c), needs_shaping(table.cell(i, c))) << events[i].id << " cell " << c;
        }
    }
    // These two checks count from the end: the names with the combining dot and the joining script
    // must remain the last two events. New events belong before them.
    EXPECT_TRUE(table.shaped(events.size() - 2, 0));
    EXPECT_TRUE(table.shaped(events.size() - 1, 0));
    EXPECT_FALSE(table.shaped(1, 0)) << "Łukasz Żak";
    EXPECT_EQ(table.last_event_text(), shell::last_event_text(events));

    // The order matters, because filters[5] and filters[6] are used by index further down. The
    // fifth entry asks for 1 January 2020 alone and so reaches the events with unreadable stamps,
    // 200 to 202.
    const EventFilters filters[] = {
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "wszyscy", 0, 2 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "Jan Kowalski", 0, 0 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "Łukasz Żak", 710, 2 },
        { { 11, 3, 2024 }, { 12, 3, 2024 }, "wszyscy", 0, 1 },
        { { 1, 1, 2020 }, { 1, 1, 2020 }, "", 0, 2 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, stored_text("Jan \xC5"), 0, 0 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, stored_text("\xEF\xBB\xBFJan Kowalski"), 0, 0 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "Nikt", 0, 2 },
        // Bounds no date picker gives: days and months past either end.
        { { 0, 3, 2024 }, { 32, 3, 2024 }, "wszyscy", 0, 2 },
        { { 11, 0, 2024 }, { 10, 13, 2024 }, "wszyscy", 0, 2 },
        { { 200, 2, 2024 }, { -5, 3, 2024 }, "wszyscy", 0, 2 },
        { { 12, 3, 2024 }, { 11, 3, 2024 }, "wszyscy", 0, 2 },
    };
    // Compares whole rows, not just ids. For the odd bounds no result is written down: whatever
    // build_event_rows makes of day 32 or month 13, select must make the same of it.
    for (const auto &f : filters) {
        shell::Rows picked;
        for (const auto i : table.select(f))
            picked.append(table.row(i));
        EXPECT_EQ(picked, shell::build_event_rows(events, f)) << f.worker_name.toStdString() << f.kind_index;
    }
    const auto picked_ids = [&](const EventFilters &f) {
        std::vector<std::int64_t> out;
        for (const auto i : table.select(f))
            out.push_back(table.row(i).at(5).toLongLong());
        return out;
    };
    // Both broken names are shown alike, so asking for one finds events 205 and 208, in list
    // order. The comparison with build_event_rows alone would also pass if both sides missed them.
    EXPECT_EQ(picked_ids(filters[5]), (std::vector<std::int64_t> { 205, 208 }));
    EXPECT_EQ(picked_ids(filters[6]), (std::vector<std::int64_t> { 209 }));
}

// A table of several parts (one a chunk of the list) picks as the list does:
// a part that keeps nothing, one that keeps all, a last part cut short.
TEST(EventTable, PicksAcrossPartsAreThoseOfTheEvents)
{
    // The size comes from the list itself, so the parts below line up with its chunks if
    // chunk_rows changes. Four full parts and 17 further rows give a fifth, short one.
    const int per_part = static_cast<int>(db::EventList::chunk_rows);
    std::vector<db::EventRecord> events;
    for (int i = 0; i < per_part * 4 + 17; ++i) {
        const int part = i / per_part;
        auto e = ev(1000 + i, "2024-03-" + std::to_string(10 + i % 7) + "T08:00:00Z", "RFID", "Start",
            i % 3 ? "Jan Kowalski" : "Anna Nowak", i % 5 ? 720 : 710);
        // Part 1 holds only system events, so kind 0 keeps nothing of it and kind 1 keeps it whole
        // and nothing else. Part 2 lies entirely on 12 March, so the filter for that single day
        // keeps all of it.
        if (part == 1) {
            e.event_type = "PowerON";
            e.event_marker = "NA";
        } else if (part == 2) {
            e.occurred_at = "2024-03-12T08:00:00Z";
        }
        events.push_back(e);
    }
    const shell::EventTable table(events);
    const EventFilters filters[] = {
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "wszyscy", 0, 2 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "wszyscy", 0, 0 },
        { { 12, 3, 2024 }, { 12, 3, 2024 }, "wszyscy", 0, 0 },
        { { 11, 3, 2024 }, { 14, 3, 2024 }, "Anna Nowak", 710, 2 },
        { { 1, 1, 2000 }, { 31, 12, 2099 }, "wszyscy", 0, 1 },
    };
    for (const auto &f : filters) {
        std::vector<std::int64_t> picked;
        for (const auto i : table.select(f))
            picked.push_back(events[i].id);
        EXPECT_EQ(picked, ids(shell::build_event_rows(events, f))) << f.worker_name.toStdString() << f.kind_index;
    }
}

// Tables made one after another from a list edited in between: each shows its
// own list, the earlier one whatever came after it, new texts and names
// included, and the tallies are those of the list shown last.
TEST(EventTableMaker, EachTableShowsItsListAndEarlierOnesStayAsTheyWere)
{
    db::EventList list;
    // Days run down from 29 March for the first hundred rows to 10 March for the last. Card and
    // worker ids repeat every five and three rows, so each tally gathers rows from all over the
    // list.
    for (int i = 0; i < 2000; ++i) {
        auto e = ev(i + 1,
            "2024-03-" + std::to_string(10 + (1999 - i) / 100) + "T0" + std::to_string(9 - i % 10) + ":00:00Z", "RFID",
            i % 2 ? "Stop" : "Start", i % 3 ? "Jan Kowalski" : "Łukasz Żak");
        e.card_id = i % 5;
        e.worker_id = i % 3;
        e.token = "04A1B2C3D" + std::to_string(i % 5);
        list.push_back(e);
    }
    const auto rows_of = [](const shell::EventTable &t) {
        shell::Rows rows;
        for (std::size_t i = 0; i < t.row_count(); ++i)
            rows.append(t.row(i));
        return rows;
    };
    const auto expected_rows = [](const db::EventList &events) {
        shell::Rows rows;
        for (const auto &e : events)
            rows.append(shell::event_row(e));
        return rows;
    };
    // Every cell drawn shaped or not as a table made anew draws it.
    const auto shaped_as = [](const shell::EventTable &t, const shell::EventTable &fresh) {
        // A failed ASSERT inside a lambda leaves only the lambda, not the test, and needs it to
        // return void.
        ASSERT_EQ(t.row_count(), fresh.row_count());
        for (std::size_t i = 0; i < t.row_count(); ++i) {
            for (int c = 0; c < 6; ++c)
                ASSERT_EQ(t.shaped(i, c), fresh.shaped(i, c)) << i << " " << c;
        }
    };
    shell::EventTableMaker maker;
    const auto first = maker.make(list);
    // Copied before the edits, so that the first table can later be checked against the list as it
    // was when the table was made.
    const db::EventList first_list = list;
    ASSERT_EQ(rows_of(*first), expected_rows(list));

    // A deleted row, a row of a new worker needing shaping on a new day, and a changed row.
    list.erase(1500);
    // The name is split into two literals because the "a" after \x87 is a hex digit and would be
    // read as part of the escape. The newcomer also needs a card id, since cards_of dereferences
    // it for every row.
    auto newcomer = ev(5000, "2024-04-01T08:00:00Z", "RFID", "Start",
        "Z\xCC\x87"
        "aneta Nowa");
    newcomer.card_id = 9;
    list.insert(0, newcomer);
    auto changed = list[700];
    changed.event_source = "DELETED";
    list.erase(700);
    list.insert(700, changed);
    const auto second = maker.make(list);

    EXPECT_EQ(rows_of(*first), expected_rows(first_list)) << "the table shown before is never changed";
    EXPECT_EQ(rows_of(*second), expected_rows(list));
    const shell::EventTable fresh(list);
    shaped_as(*second, fresh);
    EXPECT_EQ(second->last_event_text(), "2024-04-01 08:00");
    const EventFilters newcomer_only { { 1, 1, 2000 }, { 31, 12, 2099 },
        QString::fromUtf8("Z\xCC\x87"
                          "aneta Nowa"),
        0, 2 };
    // The new name is found at row 0 of the second table and nowhere in the first, which was made
    // before the name existed.
    EXPECT_EQ(second->select(newcomer_only), std::vector<std::uint32_t> { 0 });
    EXPECT_TRUE(first->select(newcomer_only).empty());

    // The maker's tallies as the rows of `events` count them.
    const auto cards_of = [](const db::EventList &events) {
        shell::CardTotals cards;
        for (const auto &e : events)
            ++cards[*e.card_id];
        return cards;
    };
    const auto workers_of = [](const db::EventList &events) {
        shell::WorkerPairTotals workers;
        for (const auto &e : events)
            ++workers[{ e.worker_id, e.named_worker_id }];
        return workers;
    };
    const shell::CardTotals cards = cards_of(list);
    EXPECT_EQ(maker.card_totals(), cards);
    EXPECT_EQ(maker.worker_totals(), workers_of(list));

    // A list read anew shares nothing and is made whole.
    const db::EventList reread(std::vector<db::EventRecord>(list.begin(), list.end()));
    const auto third = maker.make(reread);
    EXPECT_EQ(rows_of(*third), expected_rows(list));
    EXPECT_EQ(maker.card_totals(), cards);

    // A card's rows deleted from every chunk, the newest row with them, and in one chunk a row
    // changed as well: the parts left as they were less those rows show what a fresh table shows.
    db::EventList fewer = reread;
    // Goes from the end to the start because an erase moves only the rows behind it, so the
    // indexes still to visit stay right. It removes the 400 rows of card 2 and the newcomer at row
    // 0, leaving 1599.
    for (std::size_t i = fewer.size(); i-- > 0;)
        if (fewer[i].card_id == 2 || i == 0)
            fewer.erase(i);
    auto renamed = fewer[300];
    renamed.worker_name = "Ewa Maj";
    fewer.erase(300);
    fewer.insert(300, renamed);
    const auto fourth = maker.make(fewer);
    EXPECT_EQ(rows_of(*third), expected_rows(list)) << "the table shown before is never changed";
    EXPECT_EQ(rows_of(*fourth), expected_rows(fewer));
    const shell::EventTable fresh_fewer(fewer);
    shaped_as(*fourth, fresh_fewer);
    EXPECT_EQ(fourth->last_event_text(), fresh_fewer.last_event_text());
    // With the newcomer gone the newest stamp is 09:00 on 29 March, so a maker that carried the
    // old newest text over would fail here.
    EXPECT_NE(fourth->last_event_text(), "2024-04-01 08:00");
    EXPECT_EQ(maker.card_totals(), cards_of(fewer));
    EXPECT_EQ(maker.worker_totals(), workers_of(fewer));
    EXPECT_EQ(fourth->select(EventFilters { { 1, 1, 2000 }, { 31, 12, 2099 }, QStringLiteral("Ewa Maj"), 0, 2 }),
        std::vector<std::uint32_t> { 300 });
}

// The maker keeps no chunk of the lists it made tables from: the list's owner
// edits them in place and a reload writes over every one, and each table made
// after shows what one made anew shows.
TEST(EventTableMaker, HoldsNoChunkOfItsListsSoTheyAreEditedAndRewrittenInPlace)
{
    db::EventList list;
    for (int i = 0; i < 1000; ++i)
        list.push_back(ev(i + 1, "2024-03-" + std::to_string(28 - i / 40) + "T08:00:00Z", "RFID", "Start",
            i % 2 ? "Jan Kowalski" : "Ewa Maj"));
    const auto cells_of = [](const shell::EventTable &t) {
        shell::Rows rows;
        for (std::size_t i = 0; i < t.row_count(); ++i)
            rows.append(t.row(i));
        return rows;
    };
    shell::EventTableMaker maker;
    (void)maker.make(list);
    // Only the addresses are kept, to tell later whether a chunk was written in place or replaced
    // by a copy.
    std::vector<const db::EventList::Chunk *> was;
    for (std::size_t k = 0; k < list.chunk_count(); ++k)
        was.push_back(&list.chunk(k));

    // The higher index goes first, so that erasing row 10 cannot shift the row meant by 700.
    list.erase(700);
    list.erase(10);
    EXPECT_EQ(&list.chunk(0), was[0]) << "an erase writes in place";
    EXPECT_EQ(&list.chunk(5), was[5]);
    EXPECT_EQ(cells_of(*maker.make(list)), cells_of(shell::EventTable(list)));

    // A separate copy, because the list is overwritten while these rows are read. Leaving out the
    // first row moves each remaining one up a place, so the rewrite puts a different record into
    // every position.
    const std::vector<db::EventRecord> rows(list.begin() + 1, list.end());
    // The counter belongs to the class and not to this list, so only its growth across the rewrite
    // is compared.
    const std::uint64_t reused = db::EventList::chunks_reused();
    std::size_t next = 0;
    list.rewrite([&] { return next < rows.size(); }, [&](db::EventRecord &e) { e = rows[next++]; });
    EXPECT_EQ(db::EventList::chunks_reused() - reused, list.chunk_count()) << "every chunk written over";
    EXPECT_EQ(cells_of(*maker.make(list)), cells_of(shell::EventTable(list)));
}

// An empty list and one with only empty stamps both give a dash (U+2014). Otherwise the greatest
// stamp wins wherever it stands, here the middle one by a single second, and is cut to the minute.
TEST(LastEventText, NewestStampShortened)
{
    EXPECT_EQ(shell::last_event_text({}), QString(QChar(0x2014)));
    EXPECT_EQ(shell::last_event_text({ ev(1, ""), ev(2, "") }), QString(QChar(0x2014)));
    EXPECT_EQ(shell::last_event_text(
                  { ev(1, "2024-01-01T00:00:00Z"), ev(2, "2025-01-31T23:59:59Z"), ev(3, "2025-01-31T23:59:58Z") }),
        "2025-01-31 23:59");
    // Greatest by bytes: "2025-02-01" sorts after every 2025-01 stamp and is shown whole.
    EXPECT_EQ(shell::last_event_text({ ev(1, "2025-01-31T23:59:59Z"), ev(2, "2025-02-01") }), "2025-02-01");
}

} // namespace
