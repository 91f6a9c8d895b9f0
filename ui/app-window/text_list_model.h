#pragma once
// Rows of text behind the pickers; refilled in place, never replaced.

#include <QStringList>

#include "list_model_base.h"

class TextListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created with the UI globals")

public:
    explicit TextListModel(QObject *parent = nullptr);
    TextListModel(QStringList items, QObject *parent = nullptr);

    void set_items(QStringList items) { refill(items_, std::move(items)); }
    const QStringList &items() const { return items_; }
    // The text of `row`, or an empty text when there is no such row.
    Q_INVOKABLE QString get(int row) const { return has_row(row) ? items_.at(row) : QString(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant value(int row, int role) const override;

private:
    QStringList items_;
};
