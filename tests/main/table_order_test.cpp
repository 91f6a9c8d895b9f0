/*
 * Checks how the shell sorts and filters its tables. sorted_order() works out a row order or
 * refuses, and the sorted() helpers hand that order to the model's reorder() and return the
 * resulting rows, so a test sees both steps together. The sorting cases name the expected rows by
 * one identifying cell, which col() picks out. Rows come as plain texts or from a shared event
 * table, and both must end in the same order. The filter cases cover lower-casing and letters
 * stored with combining marks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "main/table_order.h"
#include "text_search.h"

namespace {

using shell::Rows;
using shell::Table;

QStringList col(const Rows &rows, int c)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.at(c);
    return out;
}

// The rows of `model` after the handler's sort: the order the model is given.
tl::expected<Rows, QString> sorted(TableModel &model, Table table, int column, bool ascending)
{
    // A refusal is passed on as the error, and reorder() is not reached.
    const auto order = shell::sorted_order(model, table, column, ascending);
    if (!order)
        return tl::unexpected(order.error());
    // The column and direction go along with the order, and the model reports them later through
    // sort_column() and sort_ascending().
    EXPECT_TRUE(model.reorder(*order, column, ascending));
    return model.rows();
}
// The model lives only for this call, so the sort starts from the rows as given and the result is
// a copy.
tl::expected<Rows, QString> sorted(const Rows &rows, Table table, int column, bool ascending)
{
    TableModel model(rows);
    return sorted(model, table, column, ascending);
}

// Cell 3 numbers the rows in their starting order. The first three columns each hold repeated
// values, whose numbers show whether a sort is stable.
const Rows workers = {
    { "adam Zieliński", "Kierowca", "B", "1" },
    { "Zenon Kowal", "Magazynier", "A", "2" },
    { "Łukasz Nowak", "Kierowca", "A", "3" },
    { "Zenon Kowal", "Kierowca", "B", "4" },
};

// In UTF-8 "Z" is 5A, "a" is 61 and "Ł" starts with C5, which gives 2, 4, 1, 3. Descending is not
// that list reversed: the two rows of Zenon Kowal stay as 2, 4, so the result is 3, 1, 2, 4 and
// not 3, 1, 4, 2.
TEST(SortedOrder, ByUtf8BytesAndStable)
{
    struct Case {
        const char *what;
        int column;
        bool ascending;
        QStringList order; // cell 3 of each row
    } cases[] = {
        { "upper-case ASCII, then lower-case, then Polish letters", 0, true, { "2", "4", "1", "3" } },
        { "descending keeps equal rows in their order", 0, false, { "3", "1", "2", "4" } },
        { "equal positions keep their order", 1, true, { "1", "3", "4", "2" } },
    };
    for (const auto &c : cases) {
        auto rows = sorted(workers, Table::workers, c.column, c.ascending);
        ASSERT_TRUE(rows) << c.what;
        EXPECT_EQ(col(*rows, 3), c.order) << c.what;
    }
}

// Sorting by department gives 2, 3, 1, 4. The sort by position then keeps that order among the
// drivers, 3, 1, 4, and puts 2 last. Sorting the starting rows by position alone would give 1, 3,
// 4, 2.
TEST(SortedOrder, SuccessiveSortsBuildOnEachOther)
{
    TableModel model(workers);
    ASSERT_TRUE(sorted(model, Table::workers, 2, true));
    auto by_pos = sorted(model, Table::workers, 1, true);
    ASSERT_TRUE(by_pos);
    // Position first, department within one position.
    EXPECT_EQ(col(*by_pos, 3), (QStringList { "3", "1", "4", "2" }));
    EXPECT_EQ(model.sort_column(), 1);
}

// The weekday in front of a date is skipped. Texts without a digit come first and count as equal,
// so 3 stays before 5; compared as whole texts, the empty cell of row 5 would lead.
TEST(SortedOrder, DateColumnsCompareFromTheirFirstDigit)
{
    const Rows events = {
        { "", "", "ŚR 2024-03-06 08:00", "", "", "1" },
        { "", "", "PN 2024-03-04 07:05", "", "", "2" },
        { "", "", "no digits", "", "", "3" },
        { "", "", "WT 2024-03-05 23:00", "", "", "4" },
        { "", "", "", "", "", "5" },
    };
    auto rows = sorted(events, Table::events, 2, true);
    ASSERT_TRUE(rows);
    EXPECT_EQ(col(*rows, 5), (QStringList { "3", "5", "2", "4", "1" }));
    // Column 0 of the same table compares whole texts.
    const Rows report = { { "b", "ND 2024-03-10 08:00:00", "ND 2024-03-10 16:00:00", "08:00:00", "Work", "" },
        { "a", "SO 2024-03-09 08:00:00", "SO 2024-03-09 12:00:00", "04:00:00", "Work", "" } };
    // As whole texts "ND" sorts before "SO" and b would come first; from the first digit, 03-09
    // precedes 03-10 and a comes first.
    for (int c : { 1, 2 }) {
        auto r = sorted(report, Table::report, c, true);
        ASSERT_TRUE(r);
        EXPECT_EQ(col(*r, 0), (QStringList { "a", "b" }));
    }
    // The same column number in the tokens table is compared as whole text, so the empty cell now
    // comes before "no digits".
    auto by_weekday_text = sorted(events, Table::tokens, 2, true);
    ASSERT_TRUE(by_weekday_text);
    EXPECT_EQ(col(*by_weekday_text, 5).first(), "5");
}

// One row without the asked cell is enough to refuse the sort, as the second row of ragged shows
// for column 1. The workers have cells 0 to 3, so 4 and -1 are both out of range.
TEST(SortedOrder, MissingCellIsRefused)
{
    TableModel initial;
    const auto r = shell::sorted_order(initial, Table::workers, 0, true);
    ASSERT_FALSE(r) << "the initial table's one row has no cells";
    EXPECT_EQ(r.error(), shell::invalid_column_text);
    const Rows ragged = { { "a", "b" }, { "c" } };
    TableModel short_row(ragged);
    EXPECT_FALSE(shell::sorted_order(short_row, Table::workers, 1, true));
    TableModel model(workers);
    EXPECT_FALSE(shell::sorted_order(model, Table::workers, 4, true));
    EXPECT_FALSE(shell::sorted_order(model, Table::workers, -1, true));
    TableModel none(Rows {});
    EXPECT_TRUE(shell::sorted_order(none, Table::workers, 9, true)) << "no rows, nothing to compare";
}

// The result lists row indices, checked against std::stable_sort. Spread 3 leaves the keys 0, 1
// and 2 shifted up by 41 bits, so they have many ties and differ only in high bits. Spread 1000
// gives about five rows per key, and the last spread uses nearly the full 64-bit range. The fixed
// seed repeats the same keys in each run.
TEST(StableOrder, EqualKeysKeepTheirOrderBothWays)
{
    std::mt19937_64 random(7);
    for (const std::uint64_t spread : { std::uint64_t { 3 }, std::uint64_t { 1000 }, ~std::uint64_t { 0 } }) {
        std::vector<std::uint64_t> keys(5000);
        for (auto &k : keys)
            k = (random() % spread) << (spread == 3 ? 41 : 0);
        for (const bool ascending : { true, false }) {
            std::vector<std::uint32_t> expected(keys.size());
            std::iota(expected.begin(), expected.end(), 0U);
            // Descending swaps the operands instead of negating the result; equal keys then
            // compare as not less either way, which a stable sort needs to keep their order.
            std::stable_sort(expected.begin(), expected.end(),
                [&](std::uint32_t a, std::uint32_t b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
            EXPECT_EQ(shell::stable_order(keys, ascending), expected) << spread << " " << ascending;
        }
    }
    EXPECT_TRUE(shell::stable_order({}, true).empty());
}

db::EventRecord ev(std::int64_t id, std::string at, std::string worker, std::string token = "04A1B2C3D4",
    std::string marker = "Start", std::string source = "USB")
{
    db::EventRecord e;
    e.id = id;
    e.occurred_at = std::move(at);
    e.event_type = "RFID";
    e.event_marker = std::move(marker);
    e.worker_name = std::move(worker);
    e.token = std::move(token);
    e.model_number = 720;
    e.event_source = std::move(source);
    return e;
}

// Events whose cells rank in every way the shared texts allow: equal and
// distinct names, Polish and decomposed letters, days of every weekday with
// the same minutes, stamps kept whole (short, non-ASCII, no digits) among
// them, no card, every kind and origin.
std::vector<db::EventRecord> mixed_events()
{
    // The literal is split after \x87 because the "a" that follows is a hex digit and would be
    // read as part of the escape.
    const char *names[] = { "Zenon Kowal", "adam Nowak", "Łukasz Żak",
        "Z\xCC\x87"
        "aneta Kowalska",
        "", "Zenon Kowal" };
    const char *markers[] = { "Start", "Stop", "Break", "Remote" };
    const char *sources[] = { "USB", "APP", "DELETED", "" };
    std::vector<db::EventRecord> events;
    for (int i = 0; i < 60; ++i) {
        // Since 7 and 12 share no factor, the days run through 1 to 12. For i = 5 the day is 1 +
        // 35 % 12 = 12, the hour 08 and the minute 25, giving "2024-03-12T08:25:00Z". The stamps
        // repeat after twelve events, so each moment occurs five times and leaves ties.
        const int day = 1 + (i * 7) % 12;
        const std::string at = "2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T0"
            + std::to_string(i % 3 * 4) + ":" + std::to_string(10 + i % 4 * 15) + ":00Z";
        // Each fifth event has no card. The source changes only after three events, so it does not
        // run in step with the marker.
        events.push_back(ev(100 + i, at, names[i % 6], i % 5 ? "04A1B2C3D" + std::to_string(i % 4) : "", markers[i % 4],
            sources[(i / 3) % 4]));
    }
    // The two bytes of "Ś" are the tenth and eleventh of the stamp, so the ten bytes of a usual
    // date would end inside the letter.
    events.push_back(ev(300, "2024-03-1\xC5\x9ATz8:00:00Z", "Jan Nowak"));
    events.push_back(ev(301, "2024-03-05T08:0", "Jan Nowak"));
    events.push_back(ev(302, "2024-03-05", "Jan Nowak"));
    events.push_back(ev(303, "", "Jan Nowak"));
    events.push_back(ev(304, "no digits", "Jan Nowak"));
    return events;
}

// The shared texts give the order the cells' bytes give, for every column
// and both directions, successive sorts included; and where ranks cannot tell
// (a kept stamp that a day's text begins, a day without digits) the cells
// decide.
TEST(SortedOrder, SharedEventCellsSortAsTheirTexts)
{
    struct Fixture {
        const char *what;
        std::vector<db::EventRecord> events;
    };
    std::vector<Fixture> fixtures { { "mixed", mixed_events() } };
    auto with_prefix = mixed_events();
    // The second stamp is the beginning of the first, and in byte order the shorter text has to
    // sort first.
    with_prefix.push_back(ev(400, "2024-03-05 08", "Jan Nowak"));
    with_prefix.push_back(ev(401, "2024-03-05 0", "Jan Nowak"));
    fixtures.push_back({ "a kept stamp that a day's text begins", with_prefix });
    auto no_digit_day = mixed_events();
    // Ten letters stand in place of the date, so the first digit of these stamps belongs to the
    // hour, the only part where the two differ.
    no_digit_day.push_back(ev(402, "abcdefghijT07:58:00Z", "Jan Nowak"));
    no_digit_day.push_back(ev(403, "abcdefghijT06:58:00Z", "Jan Nowak"));
    fixtures.push_back({ "a day without digits", no_digit_day });

    for (const auto &fixture : fixtures) {
        SCOPED_TRACE(fixture.what);
        const auto table = std::make_shared<const shell::EventTable>(fixture.events);
        std::vector<std::uint32_t> shown(fixture.events.size());
        std::iota(shown.begin(), shown.end(), 0U);
        std::reverse(shown.begin(), shown.end()); // the newest first, as a snapshot gives them
        for (int column = 0; column < 6; ++column) {
            for (const bool ascending : { true, false }) {
                TableModel shared(table, shown);
                // The plain model copies the texts before any sort, so both models start from the
                // same order; otherwise ties could come out differently.
                TableModel plain(shared.rows());
                const auto a = sorted(shared, Table::events, column, ascending);
                const auto b = sorted(plain, Table::events, column, ascending);
                ASSERT_TRUE(a && b);
                EXPECT_EQ(*a, *b) << "column " << column << (ascending ? " ascending" : " descending");
                // A second sort builds on the first.
                const int then = (column + 3) % 6;
                // The second sort takes the column three further on, wrapping round, in the
                // opposite direction: 0 is followed by 3, and 4 by 1. Ties in it show the order
                // the first sort left.
                EXPECT_EQ(
                    *sorted(shared, Table::events, then, !ascending), *sorted(plain, Table::events, then, !ascending))
                    << "column " << column << " then " << then;
            }
        }
    }
}

// The dates run Monday 4, Tuesday 5, Wednesday 6 and Sunday 10 March. Events 2 and 4 share one
// moment, so they stay as 2, 4 in both directions, even though the second sort starts from the
// result of the first.
TEST(SortedOrder, EventDaysInOrderWhateverTheWeekday)
{
    const std::vector<db::EventRecord> events = { ev(1, "2024-03-06T08:00:00Z", "A B"),
        ev(2, "2024-03-04T07:05:00Z", "A B"), ev(3, "2024-03-05T23:00:00Z", "A B"),
        ev(4, "2024-03-04T07:05:00Z", "C D"), ev(5, "2024-03-10T00:00:00Z", "A B") };
    TableModel model(std::make_shared<const shell::EventTable>(events), { 0, 1, 2, 3, 4 });
    auto rows = sorted(model, Table::events, 2, true);
    ASSERT_TRUE(rows);
    EXPECT_EQ(col(*rows, 5), (QStringList { "2", "4", "3", "1", "5" }));
    rows = sorted(model, Table::events, 2, false);
    EXPECT_EQ(col(*rows, 5), (QStringList { "5", "1", "3", "2", "4" })) << "equal moments keep their order";
    EXPECT_TRUE(model.sort_column() == 2 && !model.sort_ascending());
}

TEST(RowFilter, FullUnicodeLowerCasing)
{
    // The filter is not trimmed, so "kowalski " with its trailing space finds nothing in a cell
    // that ends at the name. An empty filter matches even a row without cells. "iz" fails on the
    // dotted capital because the combining dot stands between the two letters.
    struct Case {
        QStringList row;
        const char *filter;
        bool matches;
    } cases[] = {
        { { "Joanna Nowak", "", "" }, "ANNA", true },
        { { "Jan", "", "ŁÓDŹ" }, "łódź", true },
        { { "Jan", "", "", "04A1B2C3D4\n04a1" }, "04a1b2", true },
        { { "Jan Kowalski" }, "kowalski ", false },
        { { "Jan Kowalski" }, "n k", true },
        { { "Jan Kowalski" }, "", true },
        { {}, "", true },
        { { "STRA\xC3\x9F"
            "E" },
            "\xE1\xBA\x9E", true }, // capital sharp s lowers to sharp s
        { { "\xC4\xB0zmir" }, "i\xCC\x87z", true }, // dotted capital I lowers to i + combining dot
        { { "\xC4\xB0zmir" }, "iz", false },
        { { "ΟΔΟΣ" }, "οδος", true }, // a final capital sigma takes the final form
        { { "ΟΔΟΣ ΑΒ" }, "ς α", true },
        { { "ΣΑ" }, "σα", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::row_matches_filter(c.row, QString::fromUtf8(c.filter)), c.matches)
            << c.row.join('|').toStdString() << " / " << c.filter;
}

// Canonically equal texts match, whichever way each side stores its letters.
TEST(RowFilter, LettersStoredOrTypedWithCombiningMarks)
{
    const QString zaneta = QString::fromUtf8("Z\xCC\x87"
                                             "aneta O\xCC\x81"
                                             "lszewska");
    // "ł" has no canonical decomposition, so it is stored as one letter even in this decomposed
    // name.
    const QString jozef = QString::fromUtf8("Jo\xCC\x81"
                                            "zef Z\xCC\x81"
                                            "dz\xCC\x81"
                                            "b\xC5\x82o");
    // Compared code point by code point, "a o" would be found in the stored form, where a plain
    // "o" comes before its accent. The expected false needs both sides brought to one form first.
    struct Case {
        QString cell;
        const char *filter;
        bool matches;
    } cases[] = {
        { zaneta, "Żaneta", true },
        { zaneta, "żaneta", true },
        { zaneta, "ŻANETA", true },
        { zaneta, "Ólszewska", true },
        { zaneta, "aneta", true },
        { zaneta, "a o", false }, // the accent is part of the letter, however stored
        { jozef, "Źdźbło", true },
        { jozef, "józef", true },
        { jozef, "JÓZEF ŹDŹBŁO", true },
        { jozef, "Jozef", false },
        { QStringLiteral("Żaneta Ólszewska"),
            "Z\xCC\x87"
            "aneta",
            true },
        { QStringLiteral("Żaneta Ólszewska"),
            "z\xCC\x87"
            "a",
            true },
        { QStringLiteral("Józef Źdźbło"), "O\xCC\x81", true },
        { QStringLiteral("Józef"), "jo", false },
    };
    // The first cell matches none of the filters, so the second cell decides each case.
    for (const auto &c : cases)
        EXPECT_EQ(shell::row_matches_filter({ QStringLiteral("04A1"), c.cell }, QString::fromUtf8(c.filter)), c.matches)
            << c.cell.toStdString() << " / " << c.filter;
    const Rows rows = { { zaneta, "Kierowca" }, { jozef, "Magazynier" }, { "Anna Nowak", "Kierowca" } };
    // The kept row comes back as it was stored, with its combining marks, and not in the form used
    // for searching.
    EXPECT_EQ(shell::filtered_rows(rows, QStringLiteral("żaneta")), Rows { rows[0] });
    EXPECT_EQ(search_form(zaneta), QStringLiteral("żaneta ólszewska")) << "one form for both";
}

// Rows 1, 3 and 4 hold the position in another case and keep their relative order. A null filter
// string keeps all rows.
TEST(RowFilter, FilteredRowsKeepOrder)
{
    const auto kept = shell::filtered_rows(workers, QStringLiteral("KIEROWCA"));
    EXPECT_EQ(col(kept, 3), (QStringList { "1", "3", "4" }));
    EXPECT_EQ(shell::filtered_rows(workers, QString()), workers);
}

} // namespace
