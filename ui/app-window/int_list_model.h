#pragma once
// Rows of ints (the report dialog's check flags); refilled in place by the
// logic, single rows written from QML.

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class IntListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    enum Role { ValueRole = Qt::UserRole + 1 };

    explicit IntListModel(QObject *parent = nullptr);

    void set_items(QList<int> items);
    const QList<int> &items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // The value of `row`, or 0 when there is no such row.
    Q_INVOKABLE int get(int row) const;
    // Writes one row; a row that does not exist is left alone (returns false).
    Q_INVOKABLE bool set_value(int row, int value);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void count_changed();

private:
    QList<int> items_;
};
