#pragma once
// Laid-out boxes shared by the layout of content and the flow onto pages.

#include <vector>

#include "report/typeset/layout.h"

namespace typeset::detail {

inline constexpr double block_spacing_em = 1.2;

// A box laid out at (0, 0); strokes are drawn after every fill of a page.
struct Placed {
    std::vector<Item> items;
    std::vector<Item> overlay;
    double width = 0;
    double height = 0;
};

inline void shift_into(std::vector<Item> &out, const std::vector<Item> &in, QPointF by)
{
    for (const auto &item : in) {
        std::visit(
            [&](auto copy) {
                using T = decltype(copy);
                if constexpr (std::is_same_v<T, TextItem>)
                    copy.origin += by;
                else if constexpr (std::is_same_v<T, StrokeItem>)
                    copy.line.translate(by);
                else
                    copy.rect.translate(by);
                out.push_back(std::move(copy));
            },
            item);
    }
}

inline void place_into(Placed &into, const Placed &box, QPointF at)
{
    shift_into(into.items, box.items, at);
    shift_into(into.overlay, box.overlay, at);
}

struct GridRows {
    std::vector<Placed> header_rows;
    std::vector<Placed> rows;
    double row_gutter = 0;
    double width = 0;
};

} // namespace typeset::detail
