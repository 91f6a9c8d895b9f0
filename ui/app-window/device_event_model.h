/*
 * Keeps the rows in a vector and hands a refill to ListModelBase, while value() and roleNames()
 * tell the base what a row holds.
 */
#pragma once
// The events of the last download from a recorder; refilled in place.

#include <vector>

#include "common/device_event_row.h"
#include "list_model_base.h"

class DeviceEventModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")

public:
    enum Role { OccurredAtRole = Qt::UserRole + 1, EventMarkerRole, EventTypeRole, TokenRole };

    explicit DeviceEventModel(QObject *parent = nullptr);

    // Takes the vector by value, so a caller that moves it in avoids a copy.
    void set_items(std::vector<tlg::DeviceEventRow> items) { refill(items_, std::move(items)); }
    const std::vector<tlg::DeviceEventRow> &items() const { return items_; }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<tlg::DeviceEventRow> items_;
};
