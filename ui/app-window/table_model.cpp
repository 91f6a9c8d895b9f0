#include "table_model.h"

#include <algorithm>
#include <utility>

bool needs_shaping(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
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

TableModel::TableModel(QList<QStringList> rows, int sort_column, bool sort_ascending, QObject *parent)
    : QAbstractTableModel(parent)
    , rows_(std::move(rows))
    , sort_column_(sort_column < 0 ? -1 : sort_column)
    , sort_ascending_(sort_ascending)
{
    for (const QStringList &row : rows_)
        columns_ = std::max(columns_, static_cast<int>(row.size()));
    // Decided once per text here, not for every cell a view lays out.
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        const QStringList &row = rows_.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (!needs_shaping(row.at(c)))
                continue;
            if (shaped_.empty())
                shaped_.resize(static_cast<std::size_t>(rows_.size()) * static_cast<std::size_t>(columns_));
            shaped_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)]
                = true;
        }
    }
}

TableModel::TableModel(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown, QObject *parent)
    : QAbstractTableModel(parent)
{
    assign(std::move(cells), std::move(shown));
}

void TableModel::assign(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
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
    const std::size_t n = cells_->row_count();
    std::erase_if(shown_, [n](std::uint32_t i) { return i >= n; });
    columns_ = shown_.empty() ? 0 : cells_->column_count();
}

void TableModel::replace(std::shared_ptr<const TableCells> cells, std::vector<std::uint32_t> shown)
{
    if (cells) {
        const std::size_t n = cells->row_count();
        std::erase_if(shown, [n](std::uint32_t i) { return i >= n; });
    } else {
        shown.clear();
    }
    const int old_rows = row_count();
    const int new_rows = static_cast<int>(shown.size());
    const int new_columns = new_rows > 0 ? cells->column_count() : 0;
    if (new_columns != columns_) {
        beginResetModel();
        assign(std::move(cells), std::move(shown));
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
        if (cells_)
            shown_.resize(static_cast<std::size_t>(new_rows));
        else
            rows_.resize(new_rows);
        endRemoveRows();
        assign(std::move(cells), std::move(shown));
        if (new_rows > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(new_rows - 1, columns_ - 1));
    } else {
        // The kept rows take their new content while the count is the old
        // one; then the tail comes.
        std::vector<std::uint32_t> tail(shown.begin() + old_rows, shown.end());
        shown.resize(static_cast<std::size_t>(old_rows));
        assign(std::move(cells), std::move(shown));
        if (old_rows > 0 && columns_ > 0)
            emit dataChanged(index(0, 0), index(old_rows - 1, columns_ - 1));
        if (!tail.empty()) {
            beginInsertRows({}, old_rows, new_rows - 1);
            shown_.insert(shown_.end(), tail.begin(), tail.end());
            endInsertRows();
        }
    }
    emit rows_replaced();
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
    if (!has_row(row) || column < 0 || column >= columns_)
        return false;
    if (cells_)
        return cells_->shaped(shown_[static_cast<std::size_t>(row)], column);
    if (shaped_.empty())
        return false;
    return shaped_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_)
        + static_cast<std::size_t>(column)];
}

int TableModel::line_count(int row) const
{
    if (!has_row(row))
        return 0;
    qsizetype most = 0;
    for (int c = 0; c < columns_; ++c)
        most = std::max(most, cell(row, c).count(QLatin1Char('\n')));
    return static_cast<int>(most) + 1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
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
    return {};
}

QHash<int, QByteArray> TableModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" }, { ShapedRole, "shaped" } };
}
