#pragma once
// The registered recorders as the devices page shows them; refilled in place.

#include <vector>

#include "db/records.h"
#include "list_model_base.h"

class DeviceEntryModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")

public:
    enum Role { AliasRole = Qt::UserRole + 1, MacRole, ModelNumberRole, ConnectedRole };

    explicit DeviceEntryModel(QObject *parent = nullptr);

    void set_items(std::vector<db::DeviceEntry> items) { refill(items_, std::move(items)); }
    const std::vector<db::DeviceEntry> &items() const { return items_; }
    // One row as {alias, mac, model_number, connected}; empty when there is no such row.
    Q_INVOKABLE QVariantMap get(int row) const { return row_values(row); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<db::DeviceEntry> items_;
};
