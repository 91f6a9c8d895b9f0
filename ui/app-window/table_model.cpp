#include "table_model.h"

#include <algorithm>
#include <utility>

TableModel::TableModel(QObject *parent)
    : TableModel(QList<QStringList> { QStringList {} }, parent)
{
}

TableModel::TableModel(QList<QStringList> rows, QObject *parent)
    : TableModel(std::move(rows), -1, true, parent)
{
}

TableModel::TableModel(QList<QStringList> rows, int sort_column, bool sort_ascending, QObject *parent)
    : QAbstractTableModel(parent)
    , rows_(std::move(rows))
    , sort_column_(sort_column < 0 ? -1 : sort_column)
    , sort_ascending_(sort_ascending)
{
    for (const QStringList &row : rows_)
        columns_ = std::max(columns_, static_cast<int>(row.size()));
}

QStringList TableModel::row_cells(int row) const
{
    return has_row(row) ? rows_.at(row) : QStringList {};
}

QString TableModel::cell(int row, int column) const
{
    if (!has_row(row) || column < 0 || column >= rows_.at(row).size())
        return {};
    return rows_.at(row).at(column);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : row_count();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return cell(index.row(), index.column());
}

QHash<int, QByteArray> TableModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" } };
}
