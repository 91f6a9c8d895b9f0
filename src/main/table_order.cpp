/*
 * Computes the order in which a table's rows are shown when sorted by a column, and filters rows
 * by text. sorted_order checks the column, then tries event_sort_keys, which packs each shown row
 * of an event table into one 64-bit integer for the radix sort in stable_order. Where no such
 * integers can be built, it compares the cells' UTF-8 bytes instead. Both paths keep tied rows in
 * their current order and return positions among the shown rows, not row numbers of the underlying
 * table.
 */
#include "main/table_order.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "text_search.h"

namespace shell {
namespace {

bool keyed_from_first_digit(Table table, int column)
{
    return (table == Table::events && column == 2) || (table == Table::report && (column == 1 || column == 2));
}

// With from_digit the text before the first ASCII digit is dropped, so "No 12/3" is keyed as
// "12/3"; a cell with no digit gets an empty key and sorts first when ascending. Digits still
// compare as text: "10" comes before "9".
QByteArray sort_key(const QString &cell, bool from_digit)
{
    QByteArray bytes = cell.toUtf8();
    if (from_digit) {
        const auto it = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c >= '0' && c <= '9'; });
        bytes = bytes.mid(it - bytes.cbegin());
    }
    return bytes;
}

int compare_bytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Plain char may be signed, which would put the bytes of non-ASCII letters before ASCII
        // ones.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A key per shown row of the events table whose order is the byte order of
// the rows' sort texts: the rank of the shared text the cell shows or starts
// with, then the minute that follows it in a date cell. None where that
// order cannot be told from the ranks: a text followed by a minute whose key
// is a beginning of another text's key, or that has no digit to start from.
std::optional<std::vector<std::uint64_t>> event_sort_keys(
    const EventTable &table, const std::vector<std::uint32_t> &shown, int column, bool from_digit)
{
    // Key layout from the top: 23 bits of rank, one flag bit (bit 40), 40 bits for the five bytes
    // of the minute.
    constexpr int minute_bits = 40;
    constexpr std::uint64_t has_minute = std::uint64_t { 1 } << minute_bits;
    const std::vector<QString> &texts = table.texts();
    enum : std::uint8_t { used = 1, before_minute = 2 };
    std::vector<std::uint8_t> marks(texts.size());
    std::vector<std::uint32_t> text_of; // of each shown row
    std::vector<std::string_view> minute_of;
    text_of.reserve(shown.size());
    minute_of.reserve(shown.size());
    for (const std::uint32_t row : shown) {
        const auto [text, minute] = table.sort_text(row, column);
        if (!text)
            return std::nullopt;
        text_of.push_back(*text);
        minute_of.push_back(minute);
        marks[*text] |= used | (minute.empty() ? 0 : before_minute);
    }
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t i = 0; i < marks.size(); ++i) {
        if (marks[i] & used)
            distinct.push_back(i);
    }
    // Ranks must stay below 2^23, or the shift by 41 would push their top bits out.
    if (distinct.size() >= (std::size_t { 1 } << (63 - minute_bits)))
        return std::nullopt;
    std::vector<QByteArray> keys(texts.size());
    for (const std::uint32_t i : distinct) {
        keys[i] = sort_key(texts[i], from_digit);
        // With no digit in the text, the cell's key would start inside the minute, which a rank
        // cannot express.
        if ((marks[i] & before_minute) && from_digit && keys[i].isEmpty())
            return std::nullopt;
    }
    std::sort(distinct.begin(), distinct.end(),
        [&](std::uint32_t a, std::uint32_t b) { return compare_bytes(keys[a], keys[b]) < 0; });
    std::vector<std::uint64_t> rank(texts.size());
    std::uint64_t next = 0;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        // Texts with equal keys share a rank, so their rows tie unless the minute separates them.
        if (k > 0 && keys[distinct[k]] != keys[distinct[k - 1]])
            ++next;
        rank[distinct[k]] = next;
        if (!(marks[distinct[k]] & before_minute))
            continue;
        // The minute decides only against texts of the same key.
        std::size_t after = k + 1;
        while (after < distinct.size() && keys[distinct[after]] == keys[distinct[k]])
            ++after;
        // Sorting puts any longer key that starts with this one directly after its equals, so one
        // look is enough. Example: "10" ranks before "10.5", yet "10" followed by "09:30" reads
        // "1009:30", which belongs after "10.5" because '.' is below '0'.
        if (after < distinct.size() && keys[distinct[after]].startsWith(keys[distinct[k]]))
            return std::nullopt;
    }
    std::vector<std::uint64_t> out;
    out.reserve(shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        std::uint64_t key = rank[text_of[k]] << (minute_bits + 1);
        // "HH:MM", its five bytes in their order below the flag.
        const std::string_view minute = minute_of[k];
        if (!minute.empty()) {
            // The flag places a row without a minute before those of the same rank that have one,
            // as a shorter text sorts before its continuation.
            key |= has_minute;
            std::uint64_t bytes = 0;
            for (const char c : minute)
                bytes = bytes << 8 | static_cast<unsigned char>(c);
            key |= bytes;
        }
        out.push_back(key);
    }
    return out;
}

} // namespace

std::vector<std::uint32_t> stable_order(std::vector<std::uint64_t> keys, bool ascending)
{
    const std::size_t n = keys.size();
    if (!ascending) {
        // Complementing the keys reverses their order but leaves ties in place; reversing the
        // finished order would flip them.
        for (auto &k : keys)
            k = ~k;
    }
    std::uint64_t any = 0, all = ~std::uint64_t { 0 };
    for (const auto k : keys) {
        any |= k;
        all &= k;
    }
    // A bit is set here only if it differs between at least two keys.
    const std::uint64_t varying = any ^ all;
    std::vector<std::uint32_t> order(n), next(n);
    std::iota(order.begin(), order.end(), 0U);
    // Least significant byte first, each pass stable; bytes equal in every
    // key are skipped.
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0)
            continue;
        // Counts go one slot up, so after the partial sum start[b] is the first output position
        // for byte b.
        std::array<std::uint32_t, 257> start {};
        for (const auto i : order)
            ++start[((keys[i] >> shift) & 0xFF) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const auto i : order)
            next[start[(keys[i] >> shift) & 0xFF]++] = i;
        order.swap(next);
    }
    return order;
}

tl::expected<std::vector<std::uint32_t>, QString> sorted_order(
    const TableModel &model, Table table, int column, bool ascending)
{
    const int n = model.row_count();
    // Rows may differ in cell count, so each is checked; with no rows, any column passes and the
    // order is empty.
    for (int r = 0; r < n; ++r) {
        if (column < 0 || column >= model.cell_count(r))
            return tl::unexpected(QString::fromLatin1(invalid_column_text));
    }
    const bool from_digit = keyed_from_first_digit(table, column);
    if (const auto events = std::dynamic_pointer_cast<const EventTable>(model.shared_cells())) {
        if (auto keys = event_sort_keys(*events, model.shown_rows(), column, from_digit))
            return stable_order(std::move(*keys), ascending);
    }
    std::vector<QByteArray> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        keys.push_back(sort_key(model.cell(r, column), from_digit));
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Descending swaps the operands rather than negating the result, which would make equal
        // keys compare as less and break the strict ordering std::stable_sort requires.
        return ascending ? compare_bytes(keys[a], keys[b]) < 0 : compare_bytes(keys[b], keys[a]) < 0;
    });
    return order;
}

namespace {

// `wanted` in search form.
bool some_cell_contains(const QStringList &row, const QString &wanted)
{
    return std::any_of(row.cbegin(), row.cend(), [&](const QString &c) { return search_form(c).contains(wanted); });
}

} // namespace

bool row_matches_filter(const QStringList &row, const QString &filter)
{
    return filter.isEmpty() || some_cell_contains(row, search_form(filter));
}

Rows filtered_rows(const Rows &rows, const QString &filter)
{
    if (filter.isEmpty())
        return rows;
    // Converted once here, whereas row_matches_filter converts the filter on every call.
    const QString wanted = search_form(filter);
    Rows out;
    for (const auto &row : rows) {
        if (some_cell_contains(row, wanted))
            out.append(row);
    }
    return out;
}

} // namespace shell
