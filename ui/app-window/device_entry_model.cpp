#include "device_entry_model.h"

#include <utility>

DeviceEntryModel::DeviceEntryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void DeviceEntryModel::set_items(std::vector<db::DeviceEntry> items)
{
    const int before = count();
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    if (before != count())
        emit count_changed();
}

QVariantMap DeviceEntryModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const db::DeviceEntry &e = items_[static_cast<std::size_t>(row)];
    return { { QStringLiteral("alias"), QString::fromStdString(e.alias) },
        { QStringLiteral("mac"), QString::fromStdString(e.mac) }, { QStringLiteral("model_number"), e.model_number },
        { QStringLiteral("connected"), e.connected } };
}

int DeviceEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DeviceEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const db::DeviceEntry &e = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case AliasRole:
        return QString::fromStdString(e.alias);
    case MacRole:
        return QString::fromStdString(e.mac);
    case ModelNumberRole:
        return e.model_number;
    case ConnectedRole:
        return e.connected;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceEntryModel::roleNames() const
{
    return { { AliasRole, "alias" }, { MacRole, "mac" }, { ModelNumberRole, "model_number" },
        { ConnectedRole, "connected" } };
}
