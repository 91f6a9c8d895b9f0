/*
 * Turns dotted version texts into lists of numbers and compares them from the left. Pieces are
 * checked one by one, and unusable ones are left out of the list.
 */
#include "update/version.h"

#include <algorithm>
#include <optional>

namespace update {
namespace {

std::optional<std::uint32_t> read_piece(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after every digit, so `value` stays far below the 64-bit limit however long the
        // piece is. 4294967295 is accepted, 4294967296 is dropped.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::vector<std::uint32_t> parse_version(std::string_view text)
{
    std::vector<std::uint32_t> out;
    for (;;) {
        const auto dot = text.find('.');
        // A dropped piece leaves no gap: "1.x.2" gives 1, 2. Without a further dot, substr takes
        // the whole rest.
        if (const auto n = read_piece(text.substr(0, dot)))
            out.push_back(*n);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

bool is_newer_version(std::string_view offered, std::string_view current)
{
    const auto r = parse_version(offered);
    const auto l = parse_version(current);
    const auto common = std::min(r.size(), l.size());
    // Numbers, not text, are compared, so 4.0.10 is newer than 4.0.9.
    for (std::size_t i = 0; i < common; ++i)
        if (r[i] != l[i])
            return r[i] > l[i];
    return r.size() > l.size();
}

} // namespace update
