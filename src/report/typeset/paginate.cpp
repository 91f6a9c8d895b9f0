/*
 * Lays a flat list of blocks out as pages of positioned items. paginate() passes each block to one
 * Paginator, which moves a vertical cursor down the last page, opens a new page when the next
 * piece does not fit, and shifts items into page coordinates. Overlay items such as grid lines are
 * held back and merged just before a page is left, so finish() has to come last to flush the final
 * page.
 */
#include "report/typeset/paginate.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "report/typeset/value.h"

namespace typeset::detail {
namespace {

// Sums of heights and widths may exceed an exact fit by rounding alone.
constexpr double slack = 1e-6;

class Paginator {
public:
    Paginator(const PageSetup &setup, double em)
        : setup_(setup)
        , em_(em)
    {
        // Lengths in em resolve here once. The content box is at least 1 in each direction, so
        // oversized margins give a tiny box in which content is refused, not a negative size.
        left_ = setup.margin.left.resolve(em);
        top_ = setup.margin.top.resolve(em);
        height_ = std::max(1.0, setup.height - top_ - setup.margin.bottom.resolve(em));
        width_ = std::max(1.0, setup.width - left_ - setup.margin.right.resolve(em));
        // put() and flush_overlay() work on pages_.back(), so a page must exist from the start; an
        // empty block list therefore yields one empty page.
        pages_.emplace_back();
    }

    double width() const { return width_; }

    void space(double amount)
    {
        // Space ahead of a page's first content is dropped; consecutive spaces add up until the
        // next block.
        if (has_content_)
            pending_ += amount;
    }

    void box(const Placed &b, double x)
    {
        // The gap counts against the room left, and new_page() discards it again. With a height of
        // 100, y_ at 70, a gap of 10 and a box of 25, the end at 105 sends the box to the top of
        // the next page.
        gap();
        if (y_ + b.height > height_ && has_content_)
            new_page();
        // On a fresh page y_ is 0, so this refuses only a box taller than the whole content box.
        if (y_ + b.height > height_ + slack)
            throw CompileError("a block is taller than a page");
        put(b, x);
    }

    void grid(const GridRows &g, double x)
    {
        gap();
        double header_h = 0;
        for (const auto &r : g.header_rows)
            header_h += r.height;
        // Headers followed by no row would be of little use, so the break is decided on the header
        // heights plus the first row, gutters not counted.
        const double first = g.rows.empty() ? 0 : g.rows.front().height;
        if (y_ + header_h + first > height_ && has_content_)
            new_page();
        // Gutters go only between header rows here; the row loop adds the one below the last
        // header.
        auto headers = [&] {
            bool first_row = true;
            for (const auto &r : g.header_rows) {
                if (!first_row)
                    y_ += g.row_gutter;
                first_row = false;
                put(r, x);
            }
            if (y_ > height_ + slack)
                throw CompileError("the header rows of a table are taller than a page");
        };
        // Whether the table starts at the top of its page: a new page cannot give a row more room.
        bool at_top = !has_content_;
        headers();
        int on_page = 0;
        for (const auto &r : g.rows) {
            // Where the row would end, with the gutter before it. It reads y_ and on_page afresh,
            // so the second call below sees the state after a page break.
            auto bottom = [&] {
                const bool follows = on_page > 0 || !g.header_rows.empty();
                return y_ + (follows ? g.row_gutter : 0) + r.height;
            };
            // With a height of 100, a header of 10, rows of 40 and no gutter, two rows end at 90;
            // the third would end at 130, so it goes below a repeated header and ends at 50.
            if (bottom() > height_) {
                // Rows never split: the row moves to a new page, below the repeated headers.
                if (on_page > 0 || !at_top) {
                    new_page();
                    headers();
                    on_page = 0;
                    at_top = true;
                }
                if (bottom() > height_ + slack)
                    throw CompileError("a table row and the table's header rows are taller than a page");
            }
            if (on_page > 0 || !g.header_rows.empty())
                y_ += g.row_gutter;
            put(r, x);
            ++on_page;
        }
    }

    std::vector<Page> finish()
    {
        flush_overlay();
        return std::move(pages_);
    }

private:
    void gap()
    {
        // A negative sum of spaces counts as 0 and so cannot pull a block back over the one before
        // it.
        if (has_content_)
            y_ += std::max(pending_, 0.0) + (after_block_ ? block_spacing_em * em_ : 0);
        pending_ = 0;
    }

    // Nothing is ever placed outside the page: content that cannot be laid out fails the compile.
    void put(const Placed &b, double x)
    {
        // x is measured from the content box, so the left margin is left out of the width check
        // and added only afterwards.
        if (x + b.width > width_ + slack)
            throw CompileError("content is wider than the page");
        const QPointF at(left_ + x, top_ + y_);
        shift_into(pages_.back().items, b.items, at);
        shift_into(overlay_, b.overlay, at);
        y_ += b.height;
        has_content_ = true;
        after_block_ = true;
    }

    // Neighbouring cells share their edges: each stretch of a grid line is drawn once.
    void flush_overlay()
    {
        auto &items = pages_.back().items;
        struct Key {
            bool vertical;
            long long at;
            double thickness;
            int r, g, b;
            auto operator<=>(const Key &) const = default;
        };
        // Positions are keyed in thousandths, so edges at 100.0001 and 100.0004 fall on the same
        // line; strokes of different thickness or colour stay apart.
        std::map<Key, std::vector<std::pair<double, double>>> lines;
        for (auto &item : overlay_) {
            const auto *s = std::get_if<StrokeItem>(&item);
            if (!s) {
                items.push_back(std::move(item));
                continue;
            }
            const QLineF &l = s->line;
            const bool vertical = std::abs(l.x1() - l.x2()) < 1e-6;
            const bool horizontal = std::abs(l.y1() - l.y2()) < 1e-6;
            if (!vertical && !horizontal) {
                items.push_back(std::move(item));
                continue;
            }
            const double at = vertical ? l.x1() : l.y1();
            const double a = vertical ? std::min(l.y1(), l.y2()) : std::min(l.x1(), l.x2());
            const double b = vertical ? std::max(l.y1(), l.y2()) : std::max(l.x1(), l.x2());
            const Key key { vertical, std::llround(at * 1000), s->stroke.thickness, s->stroke.color.r,
                s->stroke.color.g, s->stroke.color.b };
            lines[key].emplace_back(a, b);
        }
        for (auto &[key, spans] : lines) {
            std::sort(spans.begin(), spans.end());
            const double at = static_cast<double>(key.at) / 1000;
            const Stroke stroke { key.thickness, { key.r, key.g, key.b } };
            auto put_line = [&](double a, double b) {
                items.push_back(StrokeItem { key.vertical ? QLineF(at, a, at, b) : QLineF(a, at, b, at), stroke });
            };
            // Sorted spans that touch or overlap are joined: 0-50, 50-100 and 120-150 become 0-100
            // and 120-150.
            double a = spans.front().first, b = spans.front().second;
            for (const auto &[x, y] : spans) {
                if (x > b + 1e-6) {
                    put_line(a, b);
                    a = x;
                }
                // b needs no reset when a new stretch starts, since y is at least x, which already
                // lies beyond the old b.
                b = std::max(b, y);
            }
            put_line(a, b);
        }
        overlay_.clear();
    }

    void new_page()
    {
        // Must run before the new page is added, because it writes to pages_.back().
        flush_overlay();
        pages_.emplace_back();
        y_ = 0;
        has_content_ = false;
        after_block_ = false;
        pending_ = 0;
    }

    // Held by reference: the setup has to outlive the paginator.
    const PageSetup &setup_;
    double em_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    double y_ = 0;
    double pending_ = 0;
    bool has_content_ = false;
    bool after_block_ = false;
    std::vector<Page> pages_;
    std::vector<Item> overlay_;
};

} // namespace

double content_width(const PageSetup &setup, double em)
{
    // Same formula as width_ in Paginator; the two must stay equal, or content laid out to this
    // width could fail the check in put().
    return std::max(1.0, setup.width - setup.margin.left.resolve(em) - setup.margin.right.resolve(em));
}

std::vector<Page> paginate(const PageSetup &setup, double em, const std::vector<FlowBlock> &blocks)
{
    Paginator pages(setup, em);
    for (const auto &b : blocks) {
        // The pointer that matches the kind must be set, as it is dereferenced unchecked.
        if (b.kind == FlowBlock::Kind::space)
            pages.space(b.space);
        else if (b.kind == FlowBlock::Kind::box)
            pages.box(*b.box, b.x);
        else
            pages.grid(*b.grid, b.x);
    }
    return pages.finish();
}

} // namespace typeset::detail
