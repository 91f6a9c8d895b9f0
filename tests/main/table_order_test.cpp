#include <gtest/gtest.h>

#include "main/table_order.h"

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

const Rows workers = {
    { "adam Zieliński", "Kierowca", "B", "1" },
    { "Zenon Kowal", "Magazynier", "A", "2" },
    { "Łukasz Nowak", "Kierowca", "A", "3" },
    { "Zenon Kowal", "Kierowca", "B", "4" },
};

TEST(SortedRows, ByUtf8BytesAndStable)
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
        auto sorted = shell::sorted_rows(workers, Table::workers, c.column, c.ascending);
        ASSERT_TRUE(sorted) << c.what;
        EXPECT_EQ(col(*sorted, 3), c.order) << c.what;
    }
}

TEST(SortedRows, SuccessiveSortsBuildOnEachOther)
{
    auto by_dept = shell::sorted_rows(workers, Table::workers, 2, true);
    ASSERT_TRUE(by_dept);
    auto by_pos = shell::sorted_rows(*by_dept, Table::workers, 1, true);
    ASSERT_TRUE(by_pos);
    // Position first, department within one position.
    EXPECT_EQ(col(*by_pos, 3), (QStringList { "3", "1", "4", "2" }));
}

TEST(SortedRows, DateColumnsCompareFromTheirFirstDigit)
{
    const Rows events = {
        { "", "", "ŚR 2024-03-06 08:00", "", "", "1" },
        { "", "", "PN 2024-03-04 07:05", "", "", "2" },
        { "", "", "no digits", "", "", "3" },
        { "", "", "WT 2024-03-05 23:00", "", "", "4" },
        { "", "", "", "", "", "5" },
    };
    auto sorted = shell::sorted_rows(events, Table::events, 2, true);
    ASSERT_TRUE(sorted);
    EXPECT_EQ(col(*sorted, 5), (QStringList { "3", "5", "2", "4", "1" }));
    // Column 0 of the same table compares whole texts.
    const Rows report = { { "b", "ND 2024-03-10 08:00:00", "ND 2024-03-10 16:00:00", "08:00:00", "Work", "" },
        { "a", "SO 2024-03-09 08:00:00", "SO 2024-03-09 12:00:00", "04:00:00", "Work", "" } };
    for (int c : { 1, 2 }) {
        auto r = shell::sorted_rows(report, Table::report, c, true);
        ASSERT_TRUE(r);
        EXPECT_EQ(col(*r, 0), (QStringList { "a", "b" }));
    }
    auto by_weekday_text = shell::sorted_rows(events, Table::tokens, 2, true);
    ASSERT_TRUE(by_weekday_text);
    EXPECT_EQ(col(*by_weekday_text, 5).first(), "5");
}

TEST(SortedRows, MissingCellIsRefused)
{
    const Rows empty_row = { QStringList {} };
    auto r = shell::sorted_rows(empty_row, Table::workers, 0, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), shell::invalid_column_text);
    EXPECT_FALSE(shell::sorted_rows(workers, Table::workers, 4, true));
    EXPECT_FALSE(shell::sorted_rows(workers, Table::workers, -1, true));
    EXPECT_TRUE(shell::sorted_rows(Rows {}, Table::workers, 9, true)) << "no rows, nothing to compare";
}

TEST(RowFilter, FullUnicodeLowerCasing)
{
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

TEST(RowFilter, FilteredRowsKeepOrder)
{
    const auto kept = shell::filtered_rows(workers, QStringLiteral("KIEROWCA"));
    EXPECT_EQ(col(kept, 3), (QStringList { "1", "3", "4" }));
    EXPECT_EQ(shell::filtered_rows(workers, QString()), workers);
}

} // namespace
