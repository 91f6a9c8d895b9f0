#include "device_event_model.h"

#include <utility>

DeviceEventModel::DeviceEventModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void DeviceEventModel::set_items(std::vector<tlg::DeviceEventRow> items)
{
    const int before = count();
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    if (before != count())
        emit count_changed();
}

int DeviceEventModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DeviceEventModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const tlg::DeviceEventRow &e = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case OccurredAtRole:
        return QString::fromStdString(e.occurred_at);
    case EventMarkerRole:
        return QString::fromStdString(e.action);
    case EventTypeRole:
        return QString::fromStdString(e.kind);
    case TokenRole:
        return QString::fromStdString(e.token);
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceEventModel::roleNames() const
{
    return { { OccurredAtRole, "occurred_at" }, { EventMarkerRole, "event_marker" }, { EventTypeRole, "event_type" },
        { TokenRole, "token" } };
}
