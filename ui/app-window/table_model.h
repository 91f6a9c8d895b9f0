#pragma once
// Rows of a table (workers, tokens, events, report preview): each row an
// ordered list of text cells, the position of a cell being its column. A
// table model never changes after construction; the global that shows it
// replaces it whole.
//
// A model also states the order its rows stand in: sorted by a column (the
// sort handler's result, or a filtered subset of it), or the order they were
// given in (a snapshot, a refresh, a filter that fetched rows anew). The
// table's sort mark shows this and nothing else, so whatever puts rows in
// another order clears the mark by that alone. Code that changes how rows
// reach a table keeps this true: rows in any order but the sorted one state
// no sort column.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class TableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the logic")
    Q_PROPERTY(int row_count READ row_count CONSTANT)
    Q_PROPERTY(int column_count READ column_count CONSTANT)
    // The column the rows are sorted by, -1 when they stand in the order
    // they were given in; and the direction of that sort.
    Q_PROPERTY(int sort_column READ sort_column CONSTANT)
    Q_PROPERTY(bool sort_ascending READ sort_ascending CONSTANT)

public:
    // The initial content of every table: one row without cells.
    explicit TableModel(QObject *parent = nullptr);
    explicit TableModel(QList<QStringList> rows, QObject *parent = nullptr);
    // Rows that stand sorted by `sort_column` in that direction.
    TableModel(QList<QStringList> rows, int sort_column, bool sort_ascending, QObject *parent = nullptr);

    const QList<QStringList> &rows() const { return rows_; }
    int row_count() const { return static_cast<int>(rows_.size()); }
    // The widest row's number of cells.
    int column_count() const { return columns_; }
    int sort_column() const { return sort_column_; }
    bool sort_ascending() const { return sort_ascending_; }
    // The cells of `row`; empty when there is no such row.
    Q_INVOKABLE QStringList row_cells(int row) const;
    // One cell; empty when the row or the cell does not exist.
    Q_INVOKABLE QString cell(int row, int column) const;
    // True when `row` is a row of this model.
    Q_INVOKABLE bool has_row(int row) const { return row >= 0 && row < row_count(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QStringList> rows_;
    int columns_ = 0;
    int sort_column_ = -1;
    bool sort_ascending_ = true;
};
