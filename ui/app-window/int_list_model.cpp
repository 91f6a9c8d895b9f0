#include "int_list_model.h"

#include <utility>

IntListModel::IntListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void IntListModel::set_items(QList<int> items)
{
    const int before = count();
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    if (before != count())
        emit count_changed();
}

int IntListModel::get(int row) const
{
    return row >= 0 && row < count() ? items_.at(row) : 0;
}

bool IntListModel::set_value(int row, int value)
{
    if (row < 0 || row >= count())
        return false;
    if (items_[row] != value) {
        items_[row] = value;
        const QModelIndex at = index(row);
        emit dataChanged(at, at, { Qt::DisplayRole, ValueRole });
    }
    return true;
}

int IntListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant IntListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != ValueRole))
        return {};
    return items_.at(index.row());
}

bool IntListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != ValueRole) || !value.canConvert<int>())
        return false;
    return set_value(index.row(), value.toInt());
}

Qt::ItemFlags IntListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QHash<int, QByteArray> IntListModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" }, { ValueRole, "value" } };
}
