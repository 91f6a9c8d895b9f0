/*
 * Gives views an editable list of ints. Edits arrive by set_value or by setData, which ends in
 * set_value, so both share one row check and one change signal.
 */
#include "int_list_model.h"

IntListModel::IntListModel(QObject *parent)
    : ListModelBase(parent)
{
}

bool IntListModel::set_value(int row, int value)
{
    if (!has_row(row))
        return false;
    if (items_[row] != value) {
        items_[row] = value;
        const QModelIndex at = index(row);
        emit dataChanged(at, at, { Qt::DisplayRole, ValueRole });
    }
    // True for an equal value as well: writing 1 over 1 succeeds, but no dataChanged goes out.
    return true;
}

QVariant IntListModel::value(int row, int role) const
{
    return role == Qt::DisplayRole || role == ValueRole ? QVariant(items_.at(row)) : QVariant();
}

bool IntListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A value that cannot become an int is refused here, before toInt() could turn it into 0.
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
