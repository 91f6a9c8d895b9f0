#include "preview_rows.h"

PreviewRows::PreviewRows(QObject *parent)
    : QIdentityProxyModel(parent)
{
    connect(this, &QAbstractItemModel::modelReset, this, &PreviewRows::row_count_changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, &PreviewRows::row_count_changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &PreviewRows::row_count_changed);
}

void PreviewRows::set_source(QAbstractItemModel *model)
{
    if (model == sourceModel())
        return;
    // One reset: the view keeps its cells and fills them anew.
    setSourceModel(model);
    emit source_changed();
}

QString PreviewRows::cell(int row, int column) const
{
    const QModelIndex at = index(row, column);
    return at.isValid() ? at.data(Qt::DisplayRole).toString() : QString();
}
