/*
 * Feeds a string list to views, one text per row under `display`.
 */
#include "text_list_model.h"

TextListModel::TextListModel(QObject *parent)
    : ListModelBase(parent)
{
}

TextListModel::TextListModel(QStringList items, QObject *parent)
    : ListModelBase(parent)
{
    set_items(std::move(items));
}

QVariant TextListModel::value(int row, int role) const
{
    // The row is not checked here, and at() requires one in range.
    return role == Qt::DisplayRole ? QVariant(items_.at(row)) : QVariant();
}

QHash<int, QByteArray> TextListModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" } };
}
