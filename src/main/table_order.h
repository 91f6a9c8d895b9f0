#pragma once
// Sorting and filtering of the window's tables, done on the UI thread.

#include <QString>

#include <cstdint>
#include <vector>

#include <tl/expected.hpp>

#include "main/table_rows.h"

namespace shell {

enum class Table { workers, tokens, events, report };

inline constexpr const char *invalid_column_text = "Invalid column";

// The positions of `model`'s rows in the order of `column` (order[i] is the
// row that goes to position i), by the UTF-8 bytes of the cells, date columns
// from their first digit on; stable in both directions. For the events
// table the texts its rows share are ranked once each. Fails when a row has
// no such cell.
tl::expected<std::vector<std::uint32_t>, QString> sorted_order(
    const TableModel &model, Table table, int column, bool ascending);

// The positions 0..n-1 in the order of `keys` (stable: equal keys keep
// their order, in both directions).
std::vector<std::uint32_t> stable_order(std::vector<std::uint64_t> keys, bool ascending);

// Some cell contains the filter, both in search form (text_search.h): lowered
// with the full Unicode mapping and canonically composed.
bool row_matches_filter(const QStringList &row, const QString &filter);
Rows filtered_rows(const Rows &rows, const QString &filter);

} // namespace shell
