#pragma once
// The preview table's model: one object for the page's whole life that
// shows whichever rows model ReportsData holds now. The logic replaces that
// model with every preview and every sort. Told of a new model object, or of
// a reset, the table destroys and rebuilds every cell it shows; told instead
// which rows came or went and that the rest changed, it keeps its cells and
// fills them anew, which is what keeps a new preview within a frame. A sort
// reorders the rows model in place, which tells of changed rows: those
// changes are passed on as they come.

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PreviewRows : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(int row_count READ row_count NOTIFY row_count_changed)

public:
    explicit PreviewRows(QObject *parent = nullptr);

    QAbstractItemModel *source() const { return source_; }
    void set_source(QAbstractItemModel *model);
    int row_count() const { return rows_; }
    // The text of one cell; empty when there is no such cell.
    Q_INVOKABLE QString cell(int row, int column) const;
    Q_INVOKABLE bool has_row(int row) const { return row >= 0 && row < rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void source_changed();
    void row_count_changed();

private:
    QPointer<QAbstractItemModel> source_;
    int rows_ = 0;
    int columns_ = 0;
};
