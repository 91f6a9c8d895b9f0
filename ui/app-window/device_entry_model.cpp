/*
 * Turns the stored device records into the values QML delegates read; each role named in
 * roleNames() has its case in value().
 */
#include "device_entry_model.h"

DeviceEntryModel::DeviceEntryModel(QObject *parent)
    : ListModelBase(parent)
{
}

QVariant DeviceEntryModel::value(int row, int role) const
{
    // There is no range check: row must be below items_.size() and not negative, or the read is
    // undefined.
    const db::DeviceEntry &e = items_[static_cast<std::size_t>(row)];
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
