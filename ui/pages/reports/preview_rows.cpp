/*
 * Mirrors a replaceable source model as one lasting table model. set_source() turns a swap into
 * row removals, insertions and dataChanged where the column count allows, and into a reset
 * otherwise; follow_source() then relays what the new source announces. Cell values are read from
 * the source on demand, while rows_ and columns_ are kept here and move only at the matching step
 * of a change, so that views see counts that agree with the signals. Every begin call must
 * therefore be matched by its end call, with the counts updated in between.
 */
#include "preview_rows.h"

#include <algorithm>
#include <utility>

#include "table_model.h"

PreviewRows::PreviewRows(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PreviewRows::set_source(QAbstractItemModel *model)
{
    if (model == source_)
        return;
    // This drops the destroyed handler too, so deleting the replaced model later does not empty
    // the table.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    const int old_rows = rows_;
    const int new_rows = model ? model->rowCount() : 0;
    const int new_columns = model ? model->columnCount() : 0;
    // From 10 rows to 7, rows 7 to 9 are removed and then 0 to 6 announced as changed; from 7 rows
    // to 10, 0 to 6 are announced first and then 7 to 9 inserted.
    const int kept = std::min(old_rows, new_rows);
    if (new_columns != columns_) {
        // Other columns: nothing of the old layout is of use.
        beginResetModel();
        source_ = model;
        rows_ = new_rows;
        columns_ = new_columns;
        endResetModel();
    } else if (new_rows < old_rows) {
        // The tail goes while the kept rows still read the old model; then
        // they read the new one.
        beginRemoveRows({}, new_rows, old_rows - 1);
        rows_ = new_rows;
        endRemoveRows();
        source_ = model;
        changed(kept);
    } else {
        // The kept rows read the new model while the count is the old one;
        // then the tail comes.
        source_ = model;
        changed(kept);
        if (new_rows > old_rows) {
            beginInsertRows({}, old_rows, new_rows - 1);
            rows_ = new_rows;
            endInsertRows();
        }
    }
    if (source_)
        follow_source();
    // Sent only once the new source is in place and followed, so handlers read the finished state.
    if (old_rows != rows_)
        emit row_count_changed();
    emit source_changed();
}

void PreviewRows::changed(int rows)
{
    // With no rows or columns the corner indexes would be invalid, so nothing is announced.
    if (rows > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columns_ - 1));
}

void PreviewRows::follow_source()
{
    QAbstractItemModel *s = source_;
    // The rows are the source's own, row for row: each change it announces
    // is passed on in the same steps. Children of its rows are not shown.
    connect(s, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            // The range is cut to the counts held here: with 10 rows, a change of rows 3 to 20 is
            // passed on as 3 to 9, and one starting at row 12 is dropped.
            const int last_row = std::min(to.row(), rows_ - 1);
            const int last_column = std::min(to.column(), columns_ - 1);
            if (!from.parent().isValid() && from.row() <= last_row && from.column() <= last_column)
                emit dataChanged(index(from.row(), from.column()), index(last_row, last_column), roles);
        });
    connect(
        s, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                beginInsertRows({}, first, last);
        });
    // Until this signal rows_ keeps the old count, as a begun insertion requires; take_count()
    // then updates it just before the end call.
    connect(s, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            take_count([this] { endInsertRows(); });
    });
    connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &parent, int first, int last) {
        if (!parent.isValid())
            beginRemoveRows({}, first, last);
    });
    connect(s, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            take_count([this] { endRemoveRows(); });
    });
    connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this,
        [this](const QModelIndex &from, int first, int last, const QModelIndex &to, int row) {
            // A move the source announced is one this model can make.
            moving_ = !from.isValid() && !to.isValid() && beginMoveRows({}, first, last, {}, row);
        });
    // beginMoveRows() refuses some moves, and an end call without an accepted begin would corrupt
    // the model's state, so the flag is checked and cleared together. A move leaves the counts
    // alone, hence no take_count().
    connect(s, &QAbstractItemModel::rowsMoved, this, [this] {
        if (std::exchange(moving_, false))
            endMoveRows();
    });
    connect(
        s, &QAbstractItemModel::columnsAboutToBeInserted, this, [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                beginInsertColumns({}, first, last);
        });
    connect(s, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            take_count([this] { endInsertColumns(); });
    });
    connect(
        s, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                beginRemoveColumns({}, first, last);
        });
    connect(s, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            take_count([this] { endRemoveColumns(); });
    });
    connect(s, &QAbstractItemModel::columnsAboutToBeMoved, this,
        [this](const QModelIndex &from, int first, int last, const QModelIndex &to, int column) {
            moving_ = !from.isValid() && !to.isValid() && beginMoveColumns({}, first, last, {}, column);
        });
    connect(s, &QAbstractItemModel::columnsMoved, this, [this] {
        if (std::exchange(moving_, false))
            endMoveColumns();
    });
    connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
        [this](const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint hint) {
            // Sent before the persistent indexes are listed, because views may create some in
            // answer and those must be carried over too.
            emit layoutAboutToBeChanged({}, hint);
            // Persistent indexes here go where the source moves its own.
            laid_out_.clear();
            // The first of the pair is a plain index, the old position to change from; the second
            // is persistent, so the source itself moves it during its change.
            for (const QModelIndex &here : persistentIndexList())
                laid_out_.append({ here, QPersistentModelIndex(source_->index(here.row(), here.column())) });
        });
    connect(s, &QAbstractItemModel::layoutChanged, this,
        [this](const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint hint) {
            // A layout change may also alter the counts, so they are read again before index() is
            // used below, which checks against them.
            const int old_rows = rows_;
            rows_ = source_->rowCount();
            columns_ = source_->columnCount();
            // If the source moves row 2 to row 5, the persistent index on row 2 here goes to row
            // 5; one whose source row is gone becomes invalid.
            for (const auto &[here, there] : std::as_const(laid_out_))
                changePersistentIndex(here, there.isValid() ? index(there.row(), there.column()) : QModelIndex());
            laid_out_.clear();
            emit layoutChanged({}, hint);
            if (rows_ != old_rows)
                emit row_count_changed();
        });
    connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The counts are taken before endResetModel(), whose listeners read them at once.
    connect(s, &QAbstractItemModel::modelReset, this, [this] { take_count([this] { endResetModel(); }); });
    // The logic deletes a model it replaced; one deleted without a
    // replacement leaves the table empty rather than reading freed rows
    // (source_ already reads null here).
    connect(s, &QObject::destroyed, this, [this] {
        // Noted before the count is cleared, so row_count_changed is sent only when there were
        // rows to lose.
        const bool had_rows = rows_ > 0;
        beginResetModel();
        rows_ = 0;
        columns_ = 0;
        endResetModel();
        if (had_rows)
            emit row_count_changed();
        emit source_changed();
    });
}

// Needs a live source_. The counts are set before `end` because the end call makes views ask for
// them, and row_count_changed follows it so that handlers find the step completed.
void PreviewRows::take_count(const std::function<void()> &end)
{
    const int old_rows = rows_;
    rows_ = source_->rowCount();
    columns_ = source_->columnCount();
    end();
    if (rows_ != old_rows)
        emit row_count_changed();
}

QString PreviewRows::cell(int row, int column) const
{
    // index() gives an invalid index for a cell out of range, data() answers that with an empty
    // variant, and the text is then empty.
    return data(index(row, column), Qt::DisplayRole).toString();
}

int PreviewRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int PreviewRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant PreviewRows::data(const QModelIndex &index, int role) const
{
    // The bounds are this model's own counts, which differ from the source's in the middle of a
    // swap: a longer new source is already read while rows_ is still the old count.
    if (!source_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return {};
    return source_->data(source_->index(index.row(), index.column()), role);
}

QHash<int, QByteArray> PreviewRows::roleNames() const
{
    // data() passes the role on unchanged, so these are the numbers the source itself is asked
    // with.
    return { { Qt::DisplayRole, "display" }, { TableModel::ShapedRole, "shaped" }, { TableModel::CellsRole, "cells" },
        { TableModel::ShapedCellsRole, "shaped_cells" } };
}
