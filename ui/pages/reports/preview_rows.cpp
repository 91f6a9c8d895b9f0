#include "preview_rows.h"

#include <algorithm>

#include "table_model.h"

PreviewRows::PreviewRows(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PreviewRows::set_source(QAbstractItemModel *model)
{
    if (model == source_)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    const int old_rows = rows_;
    const int new_rows = model ? model->rowCount() : 0;
    const int new_columns = model ? model->columnCount() : 0;
    if (new_columns != columns_) {
        // Other columns: nothing of the old layout is of use.
        beginResetModel();
        source_ = model;
        rows_ = new_rows;
        columns_ = new_columns;
        endResetModel();
    } else {
        if (new_rows < old_rows) {
            beginRemoveRows({}, new_rows, old_rows - 1);
            source_ = model;
            rows_ = new_rows;
            endRemoveRows();
        } else if (new_rows > old_rows) {
            beginInsertRows({}, old_rows, new_rows - 1);
            source_ = model;
            rows_ = new_rows;
            endInsertRows();
        }
        source_ = model;
        const int kept = std::min(old_rows, new_rows);
        if (kept > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(kept - 1, columns_ - 1));
    }
    // The logic deletes a model it replaced; one deleted without a
    // replacement leaves the table empty rather than reading freed rows.
    if (source_) {
        connect(source_, &QObject::destroyed, this, [this] { set_source(nullptr); });
        connect(source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                const int last_row = std::min(to.row(), rows_ - 1);
                const int last_column = std::min(to.column(), columns_ - 1);
                if (from.row() <= last_row && from.column() <= last_column)
                    emit dataChanged(index(from.row(), from.column()), index(last_row, last_column), roles);
            });
    }
    if (old_rows != rows_)
        emit row_count_changed();
    emit source_changed();
}

QString PreviewRows::cell(int row, int column) const
{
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
    if (!source_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return {};
    return source_->data(source_->index(index.row(), index.column()), role);
}

QHash<int, QByteArray> PreviewRows::roleNames() const
{
    return { { Qt::DisplayRole, "display" }, { TableModel::ShapedRole, "shaped" } };
}
