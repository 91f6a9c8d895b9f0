#include "text_list_model.h"

#include <utility>

TextListModel::TextListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

TextListModel::TextListModel(QStringList items, QObject *parent)
    : QAbstractListModel(parent)
    , items_(std::move(items))
{
}

void TextListModel::set_items(QStringList items)
{
    const int before = count();
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    if (before != count())
        emit count_changed();
}

QString TextListModel::get(int row) const
{
    return row >= 0 && row < count() ? items_.at(row) : QString();
}

int TextListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TextListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    return items_.at(index.row());
}

QHash<int, QByteArray> TextListModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" } };
}
