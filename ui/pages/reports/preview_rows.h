#pragma once
// The preview table's model: one object for the page's whole life that
// shows whichever rows model ReportsData holds now. The logic replaces that
// model with every preview. Told of a new model object, or of a reset, the
// table destroys and rebuilds every cell it shows; told instead which rows
// came or went and that the rest changed, it keeps its cells and fills them
// anew, which is what keeps a new preview within a frame. A model of the same
// columns is taken on in those steps, each keeping the model contract (no
// kept row reads otherwise while rows go or come beside it). Whatever the
// rows model itself announces (a sort reorders it in place) is passed on as
// it comes, in the same steps.

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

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
    // dataChanged of the first `rows` rows, every column.
    void changed(int rows);
    void follow_source();
    // The source's counts taken on, then `end` (the end of the step that
    // changed them).
    void take_count(const std::function<void()> &end);

    QPointer<QAbstractItemModel> source_;
    int rows_ = 0;
    int columns_ = 0;
    // A move of the source's that this model announced too.
    bool moving_ = false;
    // Over a layout change: each persistent index here, and the source's
    // index it stands for.
    QList<QPair<QModelIndex, QPersistentModelIndex>> laid_out_;
};
