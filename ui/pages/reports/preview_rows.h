#pragma once
// The preview table's model: one object for the page's whole life that
// shows whichever rows model ReportsData holds now. The logic replaces that
// model with every preview and every sort; a table given a new model object
// destroys and rebuilds every cell it shows, while a model that resets in
// place lets it reuse them, which is what keeps a new preview within a frame.

#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PreviewRows : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(int row_count READ row_count NOTIFY row_count_changed)

public:
    explicit PreviewRows(QObject *parent = nullptr);

    QAbstractItemModel *source() const { return sourceModel(); }
    void set_source(QAbstractItemModel *model);
    int row_count() const { return rowCount(); }
    // The text of one cell; empty when there is no such cell.
    Q_INVOKABLE QString cell(int row, int column) const;
    Q_INVOKABLE bool has_row(int row) const { return row >= 0 && row < rowCount(); }

signals:
    void source_changed();
    void row_count_changed();
};
