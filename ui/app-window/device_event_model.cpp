/*
 * Maps each stored event row to four text roles, two of which carry other names in QML than in the
 * record.
 */
#include "device_event_model.h"

DeviceEventModel::DeviceEventModel(QObject *parent)
    : ListModelBase(parent)
{
}

QVariant DeviceEventModel::value(int row, int role) const
{
    // row is unchecked: -1 would become a huge index.
    const tlg::DeviceEventRow &e = items_[static_cast<std::size_t>(row)];
    switch (role) {
    case OccurredAtRole:
        return QString::fromStdString(e.occurred_at);
    case EventMarkerRole:
        // The marker is the record's action, the type its kind.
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
