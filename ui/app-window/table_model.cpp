/*
 * Serves table rows from one of two stores: lists of texts held here, or indexes into shared cells
 * that make their texts on demand. Whether cells_ is set decides which store the readers use, so a
 * change of content fills one and clears the other. Both replace() overloads work out the new
 * size, then let replace_in_steps() tell the views while a callback swaps the content in parts.
 * reorder() permutes the store in use without changing its size. Both end with rows_replaced(),
 * which refreshes the size and sort properties in QML.
 */
#include "table_model.h"

#include <algorithm>
#include <utility>

bool needs_shaping(QStringView text)
{
    // Walks UTF-16 units, not whole characters. An emoji's first surrogate, such as 0xD83D, lies
    // in none of the ranges below and so ends in the final return.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Control characters: the shaping engine draws them as boxes, as
        // the dialogs show them, where the fast path would drop them. A tab
        // is a blank and a line feed breaks the line on both paths.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u < 0xA0))
            return true;
        // Latin letters precomposed, digits, punctuation, spacing modifiers.
        if (u < 0x0300)
            continue;
        // Latin Extended Additional: precomposed letters too.
        if (u >= 0x1E00 && u <= 0x1EFF)
            continue;
        // Dashes, quotes, bullets, the ellipsis, primes; not the joiners,
        // the direction marks or the separators around them.
        if ((u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E))
            continue;
        // Currency signs.
        if (u >= 0x20A0 && u <= 0x20C0)
            continue;
        // The ranges above are a list of what the fast path may draw, so a character nobody
        // thought of gets shaping. A precomposed U+00E9 passes, but "e" followed by U+0301 ends
        // here.
        return true;
    }
    return false;
}

TableModel::TableModel(QObject *parent)
    : TableModel(QList<QStringList> { QStringList {} }, parent)
{
}

TableModel::TableModel(QList<QStringList> rows, QObject *parent)
    : TableModel(std::move(rows), -1, true, parent)
{
}

namespace {

int widest(const QList<QStringList> &rows)
{
    int columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, static_cast<int>(row.size()));
    return columns;
}

// needs_shaping of cell (r, c) at r * columns + c; empty when no cell needs it.
std::vector<bool> shaped_cells(const QList<QStringList> &rows, int columns)
{
    std::vector<bool> shaped;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (!needs_shaping(row.at(c)))
                continue;
            // Allocated at the first cell that needs shaping, so a plain table stores no flags.
            // The width must be the widest row's: with 3 columns, cell (2, 1) is flag 2 * 3 + 1 =
            // 7, and a smaller width would run into the next row's flags.
            if (shaped.empty())
                shaped.resize(static_cast<std::size_t>(rows.size()) * static_cast<std::size_t>(columns));
            shaped[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)]
                = true;
        }
    }
    return shaped;
}

} // namespace

TableModel::TableModel(QList<QStringList> rows, int sort_column, bool sort_ascending, QObject *parent)
    : QAbstractTableModel(parent)
    , rows_(std::move(rows))
    , sort_column_(sort_column < 0 ? -1 : sort_column)
    , sort_ascending_(sort_ascending)
{
    // The width has to be known first, since the flags are laid out by it.
    columns_ = widest(rows_);
    // Decided once per text here, not for every cell a view lays out.
    shaped_ = shaped_cells(rows_, columns_);
}

TableModel::TableModel(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown, QObject *parent)
    : QAbstractTableModel(parent)
{
    assign(std::move(cells), std::move(shown));
}

void TableModel::assign(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
{
    if (cells) {
        const std::size_t n = cells->row_count();
        // Keeps the order of what remains: with 3 rows, {2, 5, 0} becomes {2, 0}.
        std::erase_if(shown, [n](std::uint32_t i) { return i >= n; });
    }
    hold(std::move(cells), std::move(shown));
}

void TableModel::hold(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
{
    rows_.clear();
    shaped_.clear();
    sort_column_ = -1;
    sort_ascending_ = true;
    cells_ = std::move(cells);
    shown_ = std::move(shown);
    columns_ = 0;
    if (!cells_) {
        shown_.clear();
        return;
    }
    // No shown rows means no columns. replace() computes its new column count by the same rule,
    // and the two must agree for replace_in_steps() to compare them.
    columns_ = shown_.empty() ? 0 : cells_->column_count();
}

// Growing from 3 rows to 5 calls take(3), reports rows 0 to 2 as changed, then calls take(5)
// inside the insertion of rows 3 to 4. Shrinking from 5 to 3 removes rows 3 to 4 first and calls
// take(3) once.
void TableModel::replace_in_steps(int new_rows, int new_columns, const std::function<void(int)> &take)
{
    const int old_rows = row_count();
    // Row steps cannot express a change of width, so this case falls back to a reset. Emptying a
    // table that had columns comes here too, as its new width is 0.
    if (new_columns != columns_) {
        beginResetModel();
        take(new_rows);
        endResetModel();
        emit rows_replaced();
        return;
    }
    // Views, proxies and persistent indexes see one change at a time: rows
    // keep their content while rows are removed or inserted beside them.
    if (new_rows < old_rows) {
        // The tail goes while the kept rows still read as before; then they
        // take their new content.
        beginRemoveRows({}, new_rows, old_rows - 1);
        // Trims the old store directly instead of calling take(), which would bring in the new
        // content before the removal has been announced.
        if (cells_) {
            shown_.resize(static_cast<std::size_t>(new_rows));
        } else {
            rows_.resize(new_rows);
            if (!shaped_.empty())
                shaped_.resize(static_cast<std::size_t>(new_rows) * static_cast<std::size_t>(columns_));
        }
        endRemoveRows();
        take(new_rows);
        if (new_rows > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(new_rows - 1, columns_ - 1));
    } else {
        // The kept rows take their new content while the count is the old
        // one; then the tail comes.
        take(old_rows);
        if (old_rows > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(old_rows - 1, columns_ - 1));
        if (new_rows > old_rows) {
            beginInsertRows({}, old_rows, new_rows - 1);
            take(new_rows);
            endInsertRows();
        }
    }
    emit rows_replaced();
}

void TableModel::replace(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
{
    // Filtering comes before counting, so the announced row count matches what is held in the end.
    if (cells) {
        const std::size_t n = cells->row_count();
        std::erase_if(shown, [n](std::uint32_t i) { return i >= n; });
    } else {
        shown.clear();
    }
    const int new_rows = static_cast<int>(shown.size());
    // Null cells are not dereferenced here: their index list was cleared above, so new_rows is 0.
    const int new_columns = new_rows > 0 ? cells->column_count() : 0;
    // A large table's indexes are moved in, not copied: rows added after the
    // kept ones are set aside for their own step and appended then.
    std::vector<std::uint32_t> added;
    replace_in_steps(new_rows, new_columns, [&](int n) {
        const auto rows = static_cast<std::size_t>(n);
        // First call when growing: for 3 of 5 rows, the last 2 indexes go to `added` and the first
        // 3 are moved into the model. `shown` is empty after that move, so the second call takes
        // the next branch and appends the 2.
        if (rows < shown.size()) {
            added.assign(shown.begin() + n, shown.end());
            shown.resize(rows);
            hold(cells, std::move(shown));
        } else if (!added.empty()) {
            shown_.insert(shown_.end(), added.begin(), added.end());
            added.clear();
        } else {
            hold(cells, std::move(shown));
        }
    });
}

void TableModel::replace(QList<QStringList> rows, int sort_column, bool sort_ascending)
{
    const int new_columns = widest(rows);
    // Worked out once for all the new rows. The flags lie row by row, so the first n * new_columns
    // of them belong to the first n rows, whichever n a step asks for.
    const std::vector<bool> shaped = shaped_cells(rows, new_columns);
    replace_in_steps(static_cast<int>(rows.size()), new_columns, [&](int n) {
        cells_.reset();
        shown_.clear();
        // A copy of the first n rows, not a move, because growing calls this twice and needs
        // `rows` intact the second time.
        rows_ = rows.mid(0, n);
        columns_ = new_columns;
        shaped_.clear();
        if (!shaped.empty())
            shaped_.assign(shaped.begin(), shaped.begin() + static_cast<std::ptrdiff_t>(n) * new_columns);
        sort_column_ = sort_column < 0 ? -1 : sort_column;
        sort_ascending_ = sort_ascending;
    });
}

bool TableModel::reorder(const std::vector<std::uint32_t> &order, int sort_column, bool sort_ascending)
{
    const auto n = static_cast<std::size_t>(row_count());
    if (order.size() != n)
        return false;
    // With exactly n entries, all in range and none repeated, `order` must be a permutation. The
    // check finishes before anything is changed, so a refusal leaves the model as it was.
    std::vector<bool> seen(n);
    for (const std::uint32_t i : order) {
        if (i >= n || seen[i])
            return false;
        seen[i] = true;
    }
    if (cells_) {
        std::vector<std::uint32_t> shown(n);
        for (std::size_t i = 0; i < n; ++i)
            shown[i] = shown_[order[i]];
        shown_ = std::move(shown);
    } else {
        QList<QStringList> rows;
        rows.reserve(static_cast<qsizetype>(n));
        // Moving out of rows_ works because each index occurs once in `order`.
        for (const std::uint32_t i : order)
            rows.append(std::move(rows_[i]));
        rows_ = std::move(rows);
        if (!shaped_.empty()) {
            const auto width = static_cast<std::size_t>(columns_);
            std::vector<bool> shaped(shaped_.size());
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t c = 0; c < width; ++c)
                    shaped[i * width + c] = shaped_[order[i] * width + c];
            }
            shaped_ = std::move(shaped);
        }
    }
    sort_column_ = sort_column < 0 ? -1 : sort_column;
    sort_ascending_ = sort_ascending;
    // The size stays the same, so a data change is enough. A persistent index keeps its row number
    // and then reads whichever row has moved there.
    if (n > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(n) - 1, columns_ - 1));
    emit rows_replaced();
    return true;
}

int TableModel::cell_count(int row) const
{
    if (!has_row(row))
        return 0;
    // Rows held as lists may be shorter than columns_; rows from shared cells all have the full
    // width.
    return cells_ ? columns_ : static_cast<int>(rows_.at(row).size());
}

QList<QStringList> TableModel::rows() const
{
    if (!cells_)
        return rows_;
    QList<QStringList> out;
    out.reserve(static_cast<qsizetype>(shown_.size()));
    for (int r = 0; r < row_count(); ++r)
        out.append(row_cells(r));
    return out;
}

int TableModel::row_count() const
{
    return static_cast<int>(cells_ ? shown_.size() : static_cast<std::size_t>(rows_.size()));
}

QStringList TableModel::row_cells(int row) const
{
    if (!has_row(row))
        return {};
    if (!cells_)
        return rows_.at(row);
    QStringList out;
    out.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        out.append(cells_->cell(shown_[static_cast<std::size_t>(row)], c));
    return out;
}

QString TableModel::cell(int row, int column) const
{
    if (!has_row(row) || column < 0)
        return {};
    if (cells_)
        return column < columns_ ? cells_->cell(shown_[static_cast<std::size_t>(row)], column) : QString();
    if (column >= rows_.at(row).size())
        return {};
    return rows_.at(row).at(column);
}

bool TableModel::shaped(int row, int column) const
{
    // Checks against the widest row, not this row's own length. The missing cells of a short row
    // have a slot in the flags that was left false.
    if (!has_row(row) || column < 0 || column >= columns_)
        return false;
    if (cells_)
        return cells_->shaped(shown_[static_cast<std::size_t>(row)], column);
    if (shaped_.empty())
        return false;
    return shaped_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_)
        + static_cast<std::size_t>(column)];
}

QList<bool> TableModel::row_shaped(int row) const
{
    // Uses the row's own cell count, so the flags match row_cells() in length.
    const int n = cell_count(row);
    QList<bool> out;
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out.append(shaped(row, c));
    return out;
}

int TableModel::line_count(int row) const
{
    if (!has_row(row))
        return 0;
    // Takes the cell with the most line feeds, not their sum: "a\nb\nc" beside "x\ny" gives 2 + 1
    // = 3 lines. For shared cells this makes each text of the row anew.
    qsizetype most = 0;
    for (int c = 0; c < columns_; ++c)
        most = std::max(most, cell(row, c).count(QLatin1Char('\n')));
    return static_cast<int>(most) + 1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so Qt expects 0 under a valid parent.
    return parent.isValid() ? 0 : row_count();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == ShapedRole)
        return shaped(index.row(), index.column());
    // The two row roles ignore the column: an index anywhere in the row gives the whole row.
    if (role == CellsRole)
        return row_cells(index.row());
    if (role == ShapedCellsRole)
        return QVariant::fromValue(row_shaped(index.row()));
    return {};
}

QHash<int, QByteArray> TableModel::roleNames() const
{
    // Delegates read the roles by these names, so renaming one means changing the QML that uses
    // it.
    return { { Qt::DisplayRole, "display" }, { ShapedRole, "shaped" }, { CellsRole, "cells" },
        { ShapedCellsRole, "shaped_cells" } };
}
