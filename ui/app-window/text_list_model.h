#pragma once
// Rows of text behind the pickers; refilled in place, never replaced.

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class TextListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    explicit TextListModel(QObject *parent = nullptr);
    TextListModel(QStringList items, QObject *parent = nullptr);

    void set_items(QStringList items);
    const QStringList &items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // The text of `row`, or an empty text when there is no such row.
    Q_INVOKABLE QString get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void count_changed();

private:
    QStringList items_;
};
