#pragma once
// Rows of ints (the report dialog's check flags); refilled in place by the
// logic, single rows written from QML.

#include <QList>

#include "list_model_base.h"

class IntListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")

public:
    enum Role { ValueRole = Qt::UserRole + 1 };

    explicit IntListModel(QObject *parent = nullptr);

    void set_items(QList<int> items) { refill(items_, std::move(items)); }
    const QList<int> &items() const { return items_; }
    // The value of `row`, or 0 when there is no such row.
    Q_INVOKABLE int get(int row) const { return has_row(row) ? items_.at(row) : 0; }
    // Writes one row; a row that does not exist is left alone (returns false).
    Q_INVOKABLE bool set_value(int row, int value);

    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant value(int row, int role) const override;

private:
    QList<int> items_;
};
