#pragma once
// The events of the last download from a recorder; refilled in place.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "common/device_event_row.h"

class DeviceEventModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    enum Role { OccurredAtRole = Qt::UserRole + 1, EventMarkerRole, EventTypeRole, TokenRole };

    explicit DeviceEventModel(QObject *parent = nullptr);

    void set_items(std::vector<tlg::DeviceEventRow> items);
    const std::vector<tlg::DeviceEventRow> &items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void count_changed();

private:
    std::vector<tlg::DeviceEventRow> items_;
};
