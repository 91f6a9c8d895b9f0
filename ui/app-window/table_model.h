#pragma once
// Rows of a table (workers, tokens, events, report preview): each row an
// ordered list of text cells, the position of a cell being its column. The
// global that shows a table replaces it whole, or (the large events table)
// has its rows replaced in place, so that the view keeps its delegates.
//
// A model also states the order its rows stand in: sorted by a column (the
// sort handler's result, or a filtered subset of it), or the order they were
// given in (a snapshot, a refresh, a filter that fetched rows anew, rows
// replaced in place). The table's sort mark shows this and nothing else, so
// whatever puts rows in another order clears the mark by that alone. Code
// that changes how rows reach a table keeps this true: rows in any order but
// the sorted one state no sort column.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Whether `text` needs the shaping engine to be drawn right: anything but
// precomposed Latin letters, digits, punctuation and a few symbols (a
// combining mark, a script that joins or reorders its letters, an emoji, a
// control character but a tab or a line feed).
// The rest is drawn on a fast path that only loses kerning.
bool needs_shaping(QStringView text);

// Rows whose cells are made when asked for, held once and shared, never
// changed, by every model that shows some of them: a large table then costs
// one index per shown row, not a list of texts.
class TableCells {
public:
    virtual ~TableCells() = default;
    virtual std::size_t row_count() const = 0;
    virtual int column_count() const = 0;
    // Cell `column` of row `row`, both in range.
    virtual QString cell(std::size_t row, int column) const = 0;
    // needs_shaping() of that cell; rows that decide it once override this.
    virtual bool shaped(std::size_t row, int column) const { return needs_shaping(cell(row, column)); }
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the logic")
    Q_PROPERTY(int row_count READ row_count NOTIFY rows_replaced)
    Q_PROPERTY(int column_count READ column_count NOTIFY rows_replaced)
    // The column the rows are sorted by, -1 when they stand in the order
    // they were given in; and the direction of that sort.
    Q_PROPERTY(int sort_column READ sort_column NOTIFY rows_replaced)
    Q_PROPERTY(bool sort_ascending READ sort_ascending NOTIFY rows_replaced)

public:
    // The initial content of every table: one row without cells.
    explicit TableModel(QObject *parent = nullptr);
    explicit TableModel(QList<QStringList> rows, QObject *parent = nullptr);
    // Rows that stand sorted by `sort_column` in that direction.
    TableModel(QList<QStringList> rows, int sort_column, bool sort_ascending, QObject *parent = nullptr);
    // Rows `shown` of `cells`, in that order; indexes out of range are left out.
    TableModel(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown, QObject *parent = nullptr);

    // All rows replaced by rows `shown` of `cells`, this model kept: views
    // are told of removed, added and changed rows, not of a reset (which
    // makes a table view build every delegate anew). Each step is one change
    // a proxy or a persistent index can follow: rows past the kept ones are
    // removed or added alone, and the kept rows change in a step of their
    // own (before rows are added, after rows are removed). The new rows
    // stand in the order given, so the model no longer states a sort.
    void replace(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown);
    // All rows replaced by `rows` in the same steps, this model kept; they
    // stand sorted by `sort_column` in that direction (-1: as given).
    void replace(QList<QStringList> rows, int sort_column = -1, bool sort_ascending = true);
    // The same rows put in another order, this model kept: row i becomes the
    // row now at `order[i]`. Anything but a permutation of the rows is
    // refused (false) and changes nothing. Views are told that every row
    // changed, not of a reset, so they keep their delegates and their place;
    // each row's shaping flags go with it. The rows then stand sorted by
    // `sort_column` in that direction.
    bool reorder(const std::vector<std::uint32_t> &order, int sort_column, bool sort_ascending);

    // The shared cells shown (none for rows held as lists), and which of
    // their rows stand at each position.
    const std::shared_ptr<const TableCells> &shared_cells() const { return cells_; }
    const std::vector<std::uint32_t> &shown_rows() const { return shown_; }
    // How many cells row `row` has; 0 when there is no such row.
    int cell_count(int row) const;

    // Every row with its cells (made now for rows taken from shared cells).
    QList<QStringList> rows() const;
    int row_count() const;
    // The widest row's number of cells.
    int column_count() const { return columns_; }
    int sort_column() const { return sort_column_; }
    bool sort_ascending() const { return sort_ascending_; }
    // The cells of `row`; empty when there is no such row.
    Q_INVOKABLE QStringList row_cells(int row) const;
    // One cell; empty when the row or the cell does not exist.
    Q_INVOKABLE QString cell(int row, int column) const;
    // Whether that cell's text needs shaping (needs_shaping), decided when the
    // rows are made; false when the cell does not exist.
    bool shaped(int row, int column) const;
    // shaped() of each cell of `row`; empty when there is no such row.
    QList<bool> row_shaped(int row) const;
    // The most lines a cell of `row` has (1 for a row of one-line cells, 0
    // when there is no such row); a row is drawn as tall as that.
    Q_INVOKABLE int line_count(int row) const;
    // True when `row` is a row of this model.
    Q_INVOKABLE bool has_row(int row) const { return row >= 0 && row < row_count(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The roles a table reads: a cell's text and whether it needs shaping;
    // and a row's cells (a QStringList) with each one's shaping flag (a
    // QList<bool>), for a view that draws a row as one item.
    enum Role { ShapedRole = Qt::UserRole + 1, CellsRole, ShapedCellsRole };

signals:
    // After replace().
    void rows_replaced();

private:
    // Rows `shown` of `cells`; assign() leaves out indexes out of range,
    // hold() takes indexes already known to be in range.
    void assign(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown);
    void hold(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown);
    // The replacement steps for `new_rows` rows of `new_columns` cells;
    // `take(n)` makes this model hold the first n of them.
    void replace_in_steps(int new_rows, int new_columns, const std::function<void(int)> &take);
    QList<QStringList> rows_;
    // For rows_: needs_shaping of cell (r, c) at r * columns_ + c; empty when
    // no cell needs it.
    std::vector<bool> shaped_;
    std::shared_ptr<const TableCells> cells_;
    std::vector<std::uint32_t> shown_;
    int columns_ = 0;
    int sort_column_ = -1;
    bool sort_ascending_ = true;
};
