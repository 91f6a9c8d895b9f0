#pragma once
// The registered recorders as the devices page shows them; refilled in place.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "db/records.h"

class DeviceEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    enum Role { AliasRole = Qt::UserRole + 1, MacRole, ModelNumberRole, ConnectedRole };

    explicit DeviceEntryModel(QObject *parent = nullptr);

    void set_items(std::vector<db::DeviceEntry> items);
    const std::vector<db::DeviceEntry> &items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // One row as {alias, mac, model_number, connected}; empty when there is no such row.
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void count_changed();

private:
    std::vector<db::DeviceEntry> items_;
};
