// The list and table models: refilled in place (bound views follow), rows
// read safely out of range, check flags written per row.

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "device_entry_model.h"
#include "device_event_model.h"
#include "int_list_model.h"
#include "table_model.h"
#include "text_list_model.h"

namespace {

TEST(ListModels, RefillReplacesAllRowsInOneReset)
{
    TextListModel m;
    // Both spies are attached before the first fill, so they count the two refills together: two
    // resets, but one count change, since the rows go from 0 to 2 and then stay at 2.
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy count(&m, &TextListModel::count_changed);
    m.set_items({ "a", "b" });
    m.set_items({ "c", "d" });
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(count.count(), 1) << "the count changed once";
    EXPECT_EQ(m.items(), (QStringList { "c", "d" }));
    EXPECT_EQ(m.data(m.index(1), Qt::DisplayRole).toString(), "d");
    // Index 2 is the first one past two rows; it and -1 give a null string.
    EXPECT_EQ(m.get(2), QString());
    EXPECT_EQ(m.get(-1), QString());
    EXPECT_FALSE(m.data(m.index(0), Qt::EditRole).isValid());
}

TEST(ListModels, CheckFlagsAreWrittenPerRowAndOnlyForExistingRows)
{
    IntListModel m;
    m.set_items({ 0, 0, 0 });
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m.set_value(2, 1));
    // Writing the same value again still returns true: the result says that the row exists, not
    // that something changed.
    EXPECT_TRUE(m.set_value(2, 1));
    EXPECT_EQ(changed.count(), 1) << "an unchanged value is no change";
    EXPECT_FALSE(m.set_value(3, 1));
    EXPECT_FALSE(m.set_value(-1, 1));
    // The general setData path must reach the same storage as set_value; together they turn 0, 0,
    // 0 into 1, 0, 1.
    EXPECT_TRUE(m.setData(m.index(0), 1, IntListModel::ValueRole));
    EXPECT_EQ(m.items(), (QList<int> { 1, 0, 1 }));
    // A row that does not exist reads as 0, the same as an unset flag, so callers cannot tell the
    // two apart by get alone.
    EXPECT_EQ(m.get(5), 0);
    EXPECT_TRUE(m.flags(m.index(0)) & Qt::ItemIsEditable);
}

TEST(ListModels, RecordRowsExposeTheirFieldsByRole)
{
    DeviceEntryModel devices;
    devices.set_items({ { "Biuro", "AA:BB:CC", 720, 0 }, { "", "11:22", 710, 1 } });
    const QHash<int, QByteArray> roles = devices.roleNames();
    // Roles are looked up by name, as QML delegates do, so a renamed role breaks this test even
    // when its number stays the same.
    const auto value = [&](int row, const char *role) { return devices.data(devices.index(row), roles.key(role)); };
    EXPECT_EQ(value(0, "alias").toString(), "Biuro");
    EXPECT_EQ(value(0, "mac").toString(), "AA:BB:CC");
    EXPECT_EQ(value(1, "model_number").toInt(), 710);
    EXPECT_EQ(value(1, "connected").toInt(), 1);
    // get gives a whole row as a map keyed by role name, and an empty map past the end.
    EXPECT_EQ(devices.get(1).value("mac").toString(), "11:22");
    EXPECT_TRUE(devices.get(2).isEmpty());

    DeviceEventModel events;
    events.set_items({ { "2024-03-05T07:09:00Z", "Start", "RFID", "00000000AB" } });
    const QHash<int, QByteArray> eroles = events.roleNames();
    const auto ev = [&](const char *role) { return events.data(events.index(0), eroles.key(role)).toString(); };
    EXPECT_EQ(ev("occurred_at"), "2024-03-05T07:09:00Z");
    EXPECT_EQ(ev("event_marker"), "Start");
    EXPECT_EQ(ev("event_type"), "RFID");
    EXPECT_EQ(ev("token"), "00000000AB");
    EXPECT_EQ(events.items().size(), 1u);
}

TEST(ListModels, EveryListModelCountsForQmlAndReadsNothingPastItsRows)
{
    struct Case {
        const char *name;
        // Builds a model that holds two rows. The object passed in becomes its parent and frees it
        // at the end of each loop pass.
        std::function<ListModelBase *(QObject *)> two_rows;
    };
    const std::vector<Case> cases = {
        { "text",
            [](QObject *p) {
                return new TextListModel({ "a", "b" }, p);
            } },
        { "int",
            [](QObject *p) {
                auto *m = new IntListModel(p);
                m->set_items({ 1, 0 });
                return m;
            } },
        { "devices",
            [](QObject *p) {
                auto *m = new DeviceEntryModel(p);
                m->set_items({ { "Biuro", "AA", 720, 0 }, { "", "BB", 710, 1 } });
                return m;
            } },
        { "downloaded events",
            [](QObject *p) {
                auto *m = new DeviceEventModel(p);
                m->set_items({ { "2024-03-05T07:09:00Z", "Start", "RFID", "01" },
                    { "2024-03-05T15:00:00Z", "Stop", "RFID", "01" } });
                return m;
            } },
    };
    for (const Case &c : cases) {
        QObject owner;
        ListModelBase *m = c.two_rows(&owner);
        // Read through the meta-object by name, so it must be a declared property and not just a
        // C++ getter.
        EXPECT_EQ(m->property("count").toInt(), 2) << c.name << ": the count QML binds to";
        EXPECT_EQ(m->rowCount(), 2) << c.name;
        EXPECT_EQ(m->rowCount(m->index(0)), 0) << c.name << ": a list has no child rows";
        // The roles come from the model itself, so a role added later is checked here without
        // touching the test.
        const QList<int> roles = m->roleNames().keys();
        for (int role : roles) {
            EXPECT_TRUE(m->data(m->index(1), role).isValid()) << c.name << " role " << role;
            // With two rows, index(2) is already an invalid index, so data must cope with one of
            // those for every role.
            EXPECT_FALSE(m->data(m->index(2), role).isValid()) << c.name << ": past the last row";
        }
        EXPECT_FALSE(m->data(m->index(0), Qt::UserRole + 50).isValid()) << c.name << ": a role it has not";
    }
}

TEST(TableModels, RaggedRowsReadAsTextCells)
{
    TableModel t({ { "Jan", "Kowalski", "Magazyn" }, { "Anna" }, {} });
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 3) << "as wide as the widest row";
    EXPECT_EQ(t.cell(0, 2), "Magazyn");
    // The table is three columns wide, so (1, 2) lies within it, yet that row has a single cell;
    // the row's own length has to be checked as well as the column count.
    EXPECT_EQ(t.cell(1, 2), QString()) << "a short row has no such cell";
    EXPECT_EQ(t.data(t.index(1, 0), Qt::DisplayRole).toString(), "Anna");
    EXPECT_EQ(t.cell(5, 0), QString());
    EXPECT_EQ(t.row_cells(1), QStringList { "Anna" });
    EXPECT_TRUE(t.row_cells(-1).isEmpty());
    // The third row has no cells but still counts as a row: has_row goes by position, not by
    // content.
    EXPECT_TRUE(t.has_row(2));
    EXPECT_FALSE(t.has_row(3));

    TableModel initial;
    // A default-made model holds one row without cells. That differs from a model made from an
    // empty list, which has no rows at all.
    EXPECT_EQ(initial.rows(), QList<QStringList> { QStringList {} });
}

// The fast path draws precomposed Latin text right; anything else is shaped.
TEST(TableModels, TextThatNeedsTheShapingEngineIsToldApart)
{
    // The line is drawn by form, not by language: Ż as one code point stays on the fast path,
    // while Z followed by U+0307 does not. Newline and tab are the control characters that pass
    // here; the other C0 and C1 ones do not.
    struct Case {
        const char *what;
        QString text;
        bool shaped;
    } cases[] = {
        { "precomposed Polish", QStringLiteral("Łukasz Żółć-Źrebiec, Gdańsk"), false },
        { "digits, punctuation, symbols", QStringLiteral("04A1B2C3D4 — 12,5 % „tak” … 3 €"), false },
        { "a day cell", QStringLiteral("ŚR 2026-12-02 08:00"), false },
        { "lines of tokens", QStringLiteral("04A1B2C3D4\n04A1B2C3D5"), false },
        { "empty", QString(), false },
        { "Vietnamese precomposed", QStringLiteral("Nguyễn Thị"), false },
        { "a combining dot", QStringLiteral("Z\u0307aneta"), true },
        { "a combining acute", QStringLiteral("O\u0301la"), true },
        { "Arabic", QStringLiteral("محمد عبدالله"), true },
        { "Hebrew", QStringLiteral("דוד"), true },
        { "Devanagari", QStringLiteral("हिन्दी"), true },
        { "Cyrillic", QStringLiteral("Иван"), true },
        { "an emoji", QStringLiteral("Anna 👍"), true },
        { "a zero-width joiner", QStringLiteral("a\u200Db"), true },
        { "a direction mark", QStringLiteral("a\u200Fb"), true },
        { "a C0 control character", QStringLiteral("Anna\u0001"), true },
        { "an escape", QStringLiteral("\u001B[0m"), true },
        { "a C1 next line", QStringLiteral("Anna\u0085Nowak"), true },
        { "a C1 control character", QStringLiteral("\u009F"), true },
        { "a tab", QStringLiteral("Anna\tNowak"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(needs_shaping(c.text), c.shaped) << c.what;

    // Only (0, 1) and (1, 0) hold text that needs shaping, so a flag read from a wrong row or
    // column shows up.
    TableModel t({ { "Jan", "Z\u0307aneta" }, { "محمد" }, {} });
    EXPECT_FALSE(t.shaped(0, 0));
    EXPECT_TRUE(t.shaped(0, 1));
    EXPECT_TRUE(t.data(t.index(1, 0), TableModel::ShapedRole).toBool());
    // Cells that do not exist count as not shaped, whether the row is short, the row is missing or
    // the column is negative.
    EXPECT_FALSE(t.shaped(1, 1)) << "a short row has no such cell";
    EXPECT_FALSE(t.shaped(3, 0));
    EXPECT_FALSE(t.shaped(0, -1));
    EXPECT_EQ(t.roleNames().value(TableModel::ShapedRole), "shaped");
    EXPECT_FALSE(TableModel(QList<QStringList> { { "Jan", "Anna" } }).shaped(0, 1));
}

// Cells "r<row>c<column>" of a grid shared by the models that show some of its rows.
class Grid final : public TableCells {
public:
    // Four rows, numbered 0 to 3: the 9 used in the tests below is out of range on purpose.
    std::size_t row_count() const override { return 4; }
    int column_count() const override { return 3; }
    QString cell(std::size_t row, int column) const override { return QStringLiteral("r%1c%2").arg(row).arg(column); }
};

TEST(TableModels, SharedCellsShowTheChosenRowsInTheirOrder)
{
    const auto grid = std::make_shared<const Grid>();
    // The list maps shown rows to grid rows. 9 is dropped and 1 appears twice, so shown rows 0, 1,
    // 2 read grid rows 3, 1, 1.
    TableModel t(grid, { 3, 1, 9, 1 });
    EXPECT_EQ(t.row_count(), 3) << "a row the cells do not have is left out";
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_EQ(t.rows(),
        (QList<QStringList> { { "r3c0", "r3c1", "r3c2" }, { "r1c0", "r1c1", "r1c2" }, { "r1c0", "r1c1", "r1c2" } }));
    EXPECT_EQ(t.data(t.index(1, 2), Qt::DisplayRole).toString(), "r1c2");
    EXPECT_FALSE(t.shaped(1, 2));
    // Bounds are those of the shown rows, not of the grid: row 3 exists in the grid but not among
    // the three shown.
    EXPECT_EQ(t.cell(0, 3), QString());
    EXPECT_EQ(t.cell(3, 0), QString());
    EXPECT_EQ(t.cell(0, -1), QString());
    EXPECT_TRUE(t.row_cells(3).isEmpty());
    EXPECT_FALSE(t.has_row(3));

    TableModel none(grid, {});
    EXPECT_EQ(none.row_count(), 0);
    // The grid still has three columns, but with no rows chosen the model reports none. Going to
    // or from an empty table is therefore a change of columns.
    EXPECT_EQ(none.columnCount(), 0) << "no row, no cells";
    // Null cells count as a table without rows, so the chosen row 0 is left out like any other row
    // out of range.
    TableModel nothing(nullptr, { 0 });
    EXPECT_EQ(nothing.row_count(), 0);
}

// Rows replaced in place tell the views what went, came and changed; only a
// change of columns resets the model.
TEST(TableModels, ReplacedRowsAreRemovedAddedAndChangedNotReset)
{
    const auto grid = std::make_shared<const Grid>();
    TableModel t;
    QSignalSpy reset(&t, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&t, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);
    QSignalSpy replaced(&t, &TableModel::rows_replaced);

    // The default model has no columns, so this first fill changes their number from 0 to 3 and
    // has to reset.
    t.replace(grid, { 0, 1, 2 });
    EXPECT_EQ(reset.count(), 1) << "from no cells to three columns";
    EXPECT_EQ(t.rows().size(), 3);

    struct Step {
        std::vector<std::uint32_t> shown;
        // First and last rows the signals must name, -1 for no signal. changed_rows is the smaller
        // of the old and new row counts: from 3 rows to { 3, 2 } row 2 is removed and 2 rows
        // change; on to four rows, 2 to 3 are inserted and again 2 change.
        int removed_first, removed_last, inserted_first, inserted_last, changed_rows;
    } steps[] = {
        { { 3, 2 }, 2, 2, -1, -1, 2 },
        { { 1, 0, 3, 2 }, -1, -1, 2, 3, 2 },
        { { 2, 2, 2, 9 }, 3, 3, -1, -1, 3 },
        { { 0, 1, 2 }, -1, -1, -1, -1, 3 },
    };
    for (const auto &step : steps) {
        // These three are counted per step; reset and replaced are left to add up over the whole
        // test.
        removed.clear();
        inserted.clear();
        changed.clear();
        t.replace(grid, step.shown);
        ASSERT_EQ(removed.count(), step.removed_first < 0 ? 0 : 1);
        if (step.removed_first >= 0) {
            // rowsRemoved and rowsInserted carry the parent first, so the first and last row are
            // arguments 1 and 2.
            EXPECT_EQ(removed.at(0).at(1).toInt(), step.removed_first);
            EXPECT_EQ(removed.at(0).at(2).toInt(), step.removed_last);
        }
        ASSERT_EQ(inserted.count(), step.inserted_first < 0 ? 0 : 1);
        if (step.inserted_first >= 0) {
            EXPECT_EQ(inserted.at(0).at(1).toInt(), step.inserted_first);
            EXPECT_EQ(inserted.at(0).at(2).toInt(), step.inserted_last);
        }
        ASSERT_EQ(changed.count(), 1);
        // One signal covers the whole block of kept rows, so its bottom right corner is the last
        // kept row in the last of the three columns.
        EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), t.index(step.changed_rows - 1, 2));
        QList<QStringList> expected;
        for (const auto i : step.shown) {
            // Expected rows are read from the grid itself, leaving out indices it does not have: {
            // 2, 2, 2, 9 } gives three rows.
            if (i < grid->row_count())
                expected.append({ grid->cell(i, 0), grid->cell(i, 1), grid->cell(i, 2) });
        }
        EXPECT_EQ(t.rows(), expected);
    }
    // Still the one from the first fill: no step changed the number of columns.
    EXPECT_EQ(reset.count(), 1);

    t.replace(grid, {});
    EXPECT_EQ(reset.count(), 2) << "no rows, no columns";
    EXPECT_EQ(t.row_count(), 0);
    // One for the first fill, four for the steps and one for the emptying: rows_replaced comes
    // once for each call, with or without a reset.
    EXPECT_EQ(replaced.count(), 6);
}

// `count` rows of cells "<tag>r<row>c<column>": a new snapshot's table, whose
// every row reads differently from the same row of another tag's.
class Tagged final : public TableCells {
public:
    Tagged(QString tag, std::size_t count)
        : tag_(std::move(tag))
        , count_(count)
    {
    }
    std::size_t row_count() const override { return count_; }
    int column_count() const override { return 3; }
    QString cell(std::size_t row, int column) const override
    {
        // Chained arg calls fill the lowest marker left, so a tag must not contain a percent
        // marker of its own.
        return QStringLiteral("%1r%2c%3").arg(tag_).arg(row).arg(column);
    }

private:
    QString tag_;
    std::size_t count_;
};

// A view that draws a row as one item reads the row's cells and each one's
// shaping flag from any cell of the row, under the roles' names.
TEST(TableModels, ARowReadsItsCellsAndTheirFlagsAsRoles)
{
    // The tag begins every cell, and its combining dot makes each of them need shaping.
    const auto names = std::make_shared<const Tagged>(QStringLiteral("Z\u0307"), 3);
    TableModel lists({ { "Jan", "Z\u0307aneta", "Magazyn" }, { "محمد" }, {} });
    TableModel shared(std::make_shared<const Grid>(), { 2, 0 });
    TableModel shaped(names, { 1 });
    struct Case {
        const char *what;
        const TableModel *model;
        // The column only picks the index to ask through; the answer must be the whole row
        // whichever one it is.
        int row, column;
        QStringList cells;
        QList<bool> flags;
    } cases[] = {
        { "rows as lists", &lists, 0, 0, { "Jan", "Z\u0307aneta", "Magazyn" }, { false, true, false } },
        { "read at another column", &lists, 0, 2, { "Jan", "Z\u0307aneta", "Magazyn" }, { false, true, false } },
        { "a short row", &lists, 1, 0, { "محمد" }, { true } },
        { "a row without cells", &lists, 2, 0, {}, {} },
        { "shared cells", &shared, 0, 1, { "r2c0", "r2c1", "r2c2" }, { false, false, false } },
        { "shared cells that need shaping", &shaped, 0, 0, { "Z\u0307r1c0", "Z\u0307r1c1", "Z\u0307r1c2" },
            { true, true, true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is three wide, so index(2, 0) is valid even though that row has no cells, and
        // both roles answer with empty lists.
        const QModelIndex at = c.model->index(c.row, c.column);
        EXPECT_EQ(c.model->data(at, TableModel::CellsRole).toStringList(), c.cells);
        EXPECT_EQ(c.model->data(at, TableModel::ShapedCellsRole).value<QList<bool>>(), c.flags);
    }
    EXPECT_EQ(lists.roleNames().value(TableModel::CellsRole), "cells");
    EXPECT_EQ(lists.roleNames().value(TableModel::ShapedCellsRole), "shaped_cells");
    // An invalid variant also converts to an empty list, so a missing row is told from an empty
    // one by isValid.
    EXPECT_FALSE(lists.data(lists.index(3, 0), TableModel::CellsRole).isValid());
}

// Whatever replace does, a model tester (which stops the process at the first
// broken promise) and a persistent index follow it: no row changes while rows
// beside it are removed or inserted.
TEST(TableModels, ReplaceKeepsTheModelContractForEveryShape)
{
    // The same row number reads differently in a and b, so switching tables changes the text even
    // where the indices stay the same.
    const auto a = std::make_shared<const Tagged>(QStringLiteral("a"), 8);
    const auto b = std::make_shared<const Tagged>(QStringLiteral("b"), 8);
    struct Shape {
        const char *name;
        std::shared_ptr<const Tagged> from_cells;
        std::vector<std::uint32_t> from;
        std::shared_ptr<const Tagged> to_cells;
        std::vector<std::uint32_t> to;
    } shapes[] = {
        { "more rows", a, { 0, 1 }, b, { 0, 1, 2, 3, 4 } },
        { "fewer rows", a, { 0, 1, 2, 3, 4 }, b, { 0, 1 } },
        { "one row left", a, { 0, 1, 2 }, b, { 5 } },
        { "the same number", a, { 0, 1, 2 }, b, { 0, 1, 2 } },
        { "none", a, { 0, 1, 2 }, b, {} },
        { "from none", a, {}, b, { 0, 1 } },
        { "all different, more", a, { 0, 1, 2 }, a, { 7, 6, 5, 4, 3 } },
        { "all different, fewer", a, { 7, 6, 5, 4, 3 }, a, { 0, 1 } },
        { "all different, as many", a, { 0, 1, 2 }, a, { 5, 4, 3 } },
        { "out of range left out", a, { 0, 1, 2 }, b, { 9, 3, 8, 4 } },
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TableModel t(shape.from_cells, shape.from);
        // The tester listens to the model's signals, so it has to be attached before replace to
        // see each step as it happens.
        QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int old_rows = t.row_count();
        QList<QStringList> expected;
        for (const auto i : shape.to) {
            if (i < shape.to_cells->row_count())
                expected.append({ shape.to_cells->cell(i, 0), shape.to_cells->cell(i, 1), shape.to_cells->cell(i, 2) });
        }
        // A persistent index on the first row stays there while that row is
        // kept; one on the last row goes when that row is removed.
        const QPersistentModelIndex first = t.index(0, 1);
        // For "from none" old_rows is 0, which makes this an invalid index; the checks below skip
        // that case.
        const QPersistentModelIndex last = t.index(old_rows - 1, 2);

        t.replace(shape.to_cells, shape.to);

        EXPECT_EQ(t.rows(), expected);
        const int new_rows = static_cast<int>(expected.size());
        // When either side is empty the columns change and the model resets, so the indexes are
        // followed only between two filled tables.
        if (old_rows > 0 && new_rows > 0) {
            EXPECT_EQ(first, t.index(0, 1));
            // The index keeps its place but reads the new text: replace rewrites kept rows and
            // does not move them.
            EXPECT_EQ(first.data().toString(), expected.front().at(1));
            // Rows come and go at the end only. From 2 to 5 rows the index stays on row 1; from 5
            // to 2 its row 4 is removed and it turns invalid. In the last shape 9 and 8 are
            // dropped, so 3 rows become 2.
            if (new_rows >= old_rows)
                EXPECT_EQ(last, t.index(old_rows - 1, 2));
            else
                EXPECT_FALSE(last.isValid());
        }
    }
}

// A sort reorders the rows where they stand: every row changed, none
// removed, added or reset; each row's shaping flags go with it; anything but
// a permutation of the rows changes nothing.
TEST(TableModels, ReorderedRowsChangeInPlaceWithTheirFlags)
{
    const QList<QStringList> rows = { { "Jan", "Z\u0307a" }, { "محمد", "b" }, { "Anna", "c" } };
    TableModel plain(rows);
    const auto grid = std::make_shared<const Grid>();
    TableModel shared(grid, { 3, 1, 0 });
    // Rows held as lists and rows shared from a grid must behave alike, so both go through the
    // same checks against their own earlier contents.
    for (TableModel *t : { &plain, &shared }) {
        QAbstractItemModelTester tester(t, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy reset(t, &QAbstractItemModel::modelReset);
        QSignalSpy removed(t, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(t, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(t, &QAbstractItemModel::dataChanged);
        QSignalSpy replaced(t, &TableModel::rows_replaced);
        const QList<QStringList> before = t->rows();

        // In turn: too short, a row named twice, a row that does not exist, and one entry too
        // many.
        for (const std::vector<std::uint32_t> &wrong :
            std::vector<std::vector<std::uint32_t>> { { 0, 1 }, { 0, 1, 1 }, { 0, 1, 3 }, { 0, 1, 2, 0 } })
            EXPECT_FALSE(t->reorder(wrong, 0, true));
        EXPECT_EQ(t->rows(), before);
        // The refused calls passed column 0; the model must still state no sort, which is -1.
        EXPECT_EQ(t->sort_column(), -1);
        EXPECT_EQ(changed.count() + replaced.count(), 0);

        // Each entry names the old row that moves to that position: { 2, 0, 1 } puts the old last
        // row first and moves the other two down.
        ASSERT_TRUE(t->reorder({ 2, 0, 1 }, 1, false));
        EXPECT_EQ(t->rows(), (QList<QStringList> { before[2], before[0], before[1] }));
        EXPECT_EQ(t->sort_column(), 1);
        EXPECT_FALSE(t->sort_ascending());
        EXPECT_EQ(reset.count() + removed.count() + inserted.count(), 0);
        // A single signal spans the table from its first cell to its last, so views redraw every
        // row once.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), t->index(0, 0));
        EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), t->index(2, t->columnCount() - 1));
        EXPECT_EQ(replaced.count(), 1);
        for (int r = 0; r < 3; ++r) {
            // Flags are compared with a fresh look at the text now in each cell, so any that
            // stayed at the old position would differ.
            for (int c = 0; c < t->columnCount(); ++c)
                EXPECT_EQ(t->shaped(r, c), needs_shaping(t->cell(r, c))) << r << "," << c;
        }
    }
    // Old row 0 is now row 1 and old row 1 is now row 2, so the flags move from (0, 1) and (1, 0)
    // to these two cells.
    EXPECT_TRUE(plain.shaped(1, 1)) << "the combining dot went with its row";
    EXPECT_TRUE(plain.shaped(2, 0));
    TableModel none(QList<QStringList> {});
    // With no rows the empty order is a full permutation, so it is accepted and the sort is
    // recorded.
    EXPECT_TRUE(none.reorder({}, 0, true));
    EXPECT_EQ(none.sort_column(), 0);
}

// Rows held as lists are replaced in the steps shared cells are, and state
// the order they are given in; other columns reset the model.
TEST(TableModels, ListRowsReplacedInPlace)
{
    // Makes two-column rows: the tag with the row number, then text that needs shaping on odd rows
    // only. Neighbouring rows thus differ in their flags, and one left on the wrong row is
    // noticed.
    const auto rows_of = [](const char *tag, int n) {
        QList<QStringList> rows;
        for (int r = 0; r < n; ++r)
            rows.append({ QStringLiteral("%1%2").arg(QLatin1String(tag)).arg(r), r % 2 ? "Z\u0307a" : "a" });
        return rows;
    };
    struct Shape {
        const char *name;
        QList<QStringList> from, to;
        // True where the number of columns differs: 2 to 0, 0 to 2 and 2 to 1. A change in the
        // number of rows alone must not reset.
        bool reset;
    } shapes[] = {
        { "more rows", rows_of("a", 2), rows_of("b", 5), false },
        { "fewer rows", rows_of("a", 5), rows_of("b", 2), false },
        { "as many", rows_of("a", 3), rows_of("b", 3), false },
        { "none", rows_of("a", 3), {}, true },
        { "from none", {}, rows_of("b", 2), true },
        { "other columns", rows_of("a", 3), { { "x" }, { "y" } }, true },
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TableModel t(shape.from);
        QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy reset(&t, &QAbstractItemModel::modelReset);
        QSignalSpy replaced(&t, &TableModel::rows_replaced);
        const QPersistentModelIndex first = t.index(0, 1);
        // The new rows come with the order they are in, here column 1 descending, and the model
        // must report that after a reset too.
        t.replace(shape.to, 1, false);
        EXPECT_EQ(t.rows(), shape.to);
        EXPECT_EQ(reset.count(), shape.reset ? 1 : 0);
        EXPECT_EQ(replaced.count(), 1);
        EXPECT_EQ(t.sort_column(), 1);
        EXPECT_FALSE(t.sort_ascending());
        // A reset drops persistent indexes, so the first one is followed only where rows were
        // replaced in place.
        if (!shape.reset) {
            EXPECT_EQ(first, t.index(0, 1));
        }
        for (int r = 0; r < t.row_count(); ++r) {
            for (int c = 0; c < t.columnCount(); ++c)
                EXPECT_EQ(t.shaped(r, c), needs_shaping(t.cell(r, c))) << r << "," << c;
        }
    }
    TableModel t(rows_of("a", 2), 0, true);
    // The model was made with a sort on column 0; leaving the sort out of replace must clear it
    // instead of keeping the old one.
    t.replace(rows_of("b", 2));
    EXPECT_EQ(t.sort_column(), -1) << "rows in the order given state no sort";
}

} // namespace
