#pragma once
// Sorting and filtering of the window's tables, done on the UI thread.

#include <QString>

#include <tl/expected.hpp>

#include "main/table_rows.h"

namespace shell {

enum class Table { workers, tokens, events, report };

inline constexpr const char *invalid_column_text = "Invalid column";

// The rows in the order of `column`, by the UTF-8 bytes of the cells (date
// columns from their first digit on); stable in both directions. Fails when a
// row has no such cell, leaving nothing changed.
tl::expected<Rows, QString> sorted_rows(const Rows &rows, Table table, int column, bool ascending);

// Full Unicode lower-casing, the final sigma included.
QString full_lower(const QString &text);
// Some cell, lower-cased with the full Unicode mapping, contains the lower-cased filter.
bool row_matches_filter(const QStringList &row, const QString &filter);
Rows filtered_rows(const Rows &rows, const QString &filter);

} // namespace shell
