// The preview table's model follows whichever rows model it is given, and
// every change that model announces, within the model contract: a model
// tester (which stops the process at the first broken promise) watches it
// throughout.

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "preview_rows.h"
#include "table_model.h"

namespace {

// `n` rows of three cells "<tag><row>", "<tag><row>b", "<tag><row>c": every
// row reads differently from the same row of another tag.
QList<QStringList> tagged(const char *tag, int n)
{
    QList<QStringList> rows;
    for (int r = 0; r < n; ++r) {
        const QString cell = QStringLiteral("%1%2").arg(QLatin1String(tag)).arg(r);
        rows.append({ cell, cell + "b", cell + "c" });
    }
    return rows;
}

QList<QStringList> shown(const QAbstractItemModel &m)
{
    QList<QStringList> rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m.columnCount(); ++c)
            row.append(m.index(r, c).data().toString());
        rows.append(row);
    }
    return rows;
}

// A new preview (a new rows model) of another length is told as rows that
// went or came and rows that changed, never while the kept rows read
// otherwise; only other columns reset the view.
TEST(PreviewRows, ANewPreviewKeepsTheModelContract)
{
    struct Shape {
        const char *name;
        int from, to;
        bool reset;
    } shapes[] = {
        { "grows", 2, 5, false },
        { "shrinks", 5, 2, false },
        { "one row left", 3, 1, false },
        { "as many", 3, 3, false },
        { "empties", 3, 0, true },
        { "from empty", 0, 4, true },
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TableModel first(tagged("a", shape.from));
        TableModel second(tagged("b", shape.to));
        PreviewRows preview;
        preview.set_source(&first);
        QAbstractItemModelTester tester(&preview, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy reset(&preview, &QAbstractItemModel::modelReset);
        QSignalSpy count(&preview, &PreviewRows::row_count_changed);
        QSignalSpy source(&preview, &PreviewRows::source_changed);
        QSignalSpy changed(&preview, &QAbstractItemModel::dataChanged);
        const QPersistentModelIndex top = preview.index(0, 1);

        preview.set_source(&second);

        EXPECT_EQ(shown(preview), second.rows());
        EXPECT_EQ(preview.row_count(), shape.to);
        EXPECT_EQ(reset.count(), shape.reset ? 1 : 0);
        EXPECT_EQ(count.count(), shape.from == shape.to ? 0 : 1);
        EXPECT_EQ(source.count(), 1);
        if (!shape.reset) {
            EXPECT_EQ(top, preview.index(0, 1)) << "the first row stays where it was";
            EXPECT_EQ(top.data().toString(), "b0b");
            // The view refills the kept rows it shows.
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), preview.index(0, 0));
            EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), preview.index(std::min(shape.from, shape.to) - 1, 2));
        }
    }
}

// What the rows model does in place (a sort, its rows replaced by more or
// fewer, other columns) reaches the preview as it happened.
TEST(PreviewRows, FollowsItsRowsChangedInPlace)
{
    TableModel rows(tagged("a", 3));
    PreviewRows preview;
    preview.set_source(&rows);
    QAbstractItemModelTester tester(&preview, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&preview, &QAbstractItemModel::modelReset);
    QSignalSpy count(&preview, &PreviewRows::row_count_changed);
    QSignalSpy source(&preview, &PreviewRows::source_changed);
    const QPersistentModelIndex top = preview.index(0, 0);

    ASSERT_TRUE(rows.reorder({ 2, 0, 1 }, 0, false));
    EXPECT_EQ(shown(preview), rows.rows()) << "sorted";
    rows.replace(tagged("b", 6));
    EXPECT_EQ(shown(preview), rows.rows()) << "more rows";
    rows.replace(tagged("c", 2));
    EXPECT_EQ(shown(preview), rows.rows()) << "fewer rows";
    EXPECT_EQ(top, preview.index(0, 0));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(count.count(), 2);
    // The table draws each row from its rows' roles, passed on as they are.
    const QModelIndex second = preview.index(1, 2);
    EXPECT_EQ(preview.roleNames(), rows.roleNames());
    EXPECT_EQ(second.data(TableModel::CellsRole).toStringList(), rows.row_cells(1));
    EXPECT_EQ(second.data(TableModel::ShapedCellsRole).value<QList<bool>>(), (QList<bool> { false, false, false }));

    rows.replace({ { "x" }, { "y" }, { "z" } });
    EXPECT_EQ(shown(preview), rows.rows()) << "other columns";
    EXPECT_EQ(reset.count(), 1);
    rows.replace({});
    EXPECT_EQ(preview.row_count(), 0) << "none";
    EXPECT_EQ(count.count(), 4);
    EXPECT_EQ(source.count(), 0) << "still the same rows model";
}

// Rows inserted, removed and moved anywhere, a layout change (a sort that
// moves persistent indexes), columns inserted and removed, a reset.
TEST(PreviewRows, PassesOnEveryChangeASourceAnnounces)
{
    QStringListModel list({ "d", "a", "c", "b" });
    PreviewRows preview;
    preview.set_source(&list);
    QAbstractItemModelTester tester(&preview, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto texts = [&] {
        QStringList out;
        for (int r = 0; r < preview.rowCount(); ++r)
            out.append(preview.cell(r, 0));
        return out;
    };
    const QPersistentModelIndex a = preview.index(1, 0);

    ASSERT_TRUE(list.insertRows(1, 2));
    list.setData(list.index(1), "e");
    list.setData(list.index(2), "f");
    EXPECT_EQ(texts(), QStringList({ "d", "e", "f", "a", "c", "b" }));
    ASSERT_TRUE(list.removeRows(0, 2));
    EXPECT_EQ(texts(), QStringList({ "f", "a", "c", "b" }));
    ASSERT_TRUE(list.moveRows({}, 0, 1, {}, 4));
    EXPECT_EQ(texts(), QStringList({ "a", "c", "b", "f" }));
    EXPECT_EQ(a.row(), 0) << "moved with its row";
    list.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(texts(), QStringList({ "f", "c", "b", "a" }));
    EXPECT_EQ(a.row(), 3) << "sorted with its row";
    EXPECT_EQ(a.data().toString(), "a");
    list.setStringList({ "g" });
    EXPECT_EQ(texts(), QStringList({ "g" }));

    QStandardItemModel grid(2, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c)
            grid.setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    }
    preview.set_source(&grid);
    ASSERT_TRUE(grid.insertColumn(1));
    grid.setItem(0, 1, new QStandardItem("new"));
    EXPECT_EQ(preview.columnCount(), 3);
    EXPECT_EQ(preview.cell(0, 1), "new");
    EXPECT_EQ(preview.cell(0, 2), "0,1");
    ASSERT_TRUE(grid.removeColumns(0, 2));
    EXPECT_EQ(shown(preview), (QList<QStringList> { { "0,1" }, { "1,1" } }));
}

// The logic deletes a rows model it replaced; one deleted while still shown
// leaves the preview empty rather than reading freed rows.
TEST(PreviewRows, ADeletedSourceLeavesNoRows)
{
    auto rows = std::make_unique<TableModel>(tagged("a", 3));
    PreviewRows preview;
    preview.set_source(rows.get());
    QAbstractItemModelTester tester(&preview, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy count(&preview, &PreviewRows::row_count_changed);
    rows.reset();
    EXPECT_EQ(preview.source(), nullptr);
    EXPECT_EQ(preview.rowCount(), 0);
    EXPECT_EQ(preview.columnCount(), 0);
    EXPECT_EQ(count.count(), 1);
}

} // namespace
