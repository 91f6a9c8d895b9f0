#pragma once
// What the window's list models share: rows refilled in place in one reset
// (bound views follow, the model object stays), a `count` for QML, and rows
// read safely out of range.

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <utility>

class ListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return count_; }
    bool has_row(int row) const { return row >= 0 && row < count_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return index.isValid() && has_row(index.row()) ? value(index.row(), role) : QVariant();
    }

signals:
    void count_changed();

protected:
    // What an existing row holds for `role`; nothing for a role the model has not.
    virtual QVariant value(int row, int role) const = 0;

    // Every role of one row by its name; empty when there is no such row.
    QVariantMap row_values(int row) const
    {
        QVariantMap values;
        if (!has_row(row))
            return values;
        const QHash<int, QByteArray> roles = roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            values.insert(QString::fromUtf8(it.value()), value(row, it.key()));
        return values;
    }

    template <typename Items> void refill(Items &field, Items items)
    {
        const int before = count_;
        beginResetModel();
        field = std::move(items);
        count_ = static_cast<int>(field.size());
        endResetModel();
        if (before != count_)
            emit count_changed();
    }

private:
    int count_ = 0;
};
