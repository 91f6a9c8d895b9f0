#include "main/table_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace shell {
namespace {

bool keyed_from_first_digit(Table table, int column)
{
    return (table == Table::events && column == 2) || (table == Table::report && (column == 1 || column == 2));
}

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
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool is_cased(char32_t c)
{
    return QChar::isUpper(c) || QChar::isLower(c) || QChar::isTitleCase(c);
}

bool is_case_ignorable(char32_t c)
{
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Other_Format
        || cat == QChar::Letter_Modifier || cat == QChar::Symbol_Modifier || c == U'\'' || c == U'.' || c == U':'
        || c == 0x2019;
}

} // namespace

QString full_lower(const QString &text)
{
    constexpr char16_t capital_sigma = 0x03A3;
    if (!text.contains(QChar(capital_sigma)))
        return text.toLower();
    // QString::toLower has no context; a capital sigma that ends a word takes the final form.
    const QList<uint> cps = text.toUcs4();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (c != capital_sigma) {
            out += QString::fromUcs4(&c, 1).toLower();
            continue;
        }
        qsizetype b = i - 1;
        while (b >= 0 && is_case_ignorable(cps[b]))
            --b;
        qsizetype a = i + 1;
        while (a < cps.size() && is_case_ignorable(cps[a]))
            ++a;
        const bool final_form = b >= 0 && is_cased(cps[b]) && !(a < cps.size() && is_cased(cps[a]));
        out += QChar(final_form ? char16_t(0x03C2) : char16_t(0x03C3));
    }
    return out;
}

tl::expected<Rows, QString> sorted_rows(const Rows &rows, Table table, int column, bool ascending)
{
    const bool from_digit = keyed_from_first_digit(table, column);
    std::vector<QByteArray> keys;
    keys.reserve(static_cast<std::size_t>(rows.size()));
    for (const auto &row : rows) {
        if (column < 0 || column >= row.size())
            return tl::unexpected(QString::fromLatin1(invalid_column_text));
        keys.push_back(sort_key(row.at(column), from_digit));
    }
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto &ka = keys[static_cast<std::size_t>(a)];
        const auto &kb = keys[static_cast<std::size_t>(b)];
        return ascending ? compare_bytes(ka, kb) < 0 : compare_bytes(kb, ka) < 0;
    });
    Rows out;
    out.reserve(rows.size());
    for (auto i : order)
        out.append(rows.at(i));
    return out;
}

bool row_matches_filter(const QStringList &row, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    const QString wanted = full_lower(filter);
    return std::any_of(
        row.cbegin(), row.cend(), [&](const QString &cell) { return full_lower(cell).contains(wanted); });
}

Rows filtered_rows(const Rows &rows, const QString &filter)
{
    if (filter.isEmpty())
        return rows;
    const QString wanted = full_lower(filter);
    Rows out;
    for (const auto &row : rows) {
        if (std::any_of(row.cbegin(), row.cend(), [&](const QString &c) { return full_lower(c).contains(wanted); }))
            out.append(row);
    }
    return out;
}

} // namespace shell
