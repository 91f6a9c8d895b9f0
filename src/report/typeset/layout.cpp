/*
 * Turns an evaluated document into pages of placed text, images, fills and strokes, measured in
 * points. layout_document runs the body through Layouter::flow, which yields a list of boxes,
 * grids and spaces, and hands that list to paginate, which makes the pages. Grids recurse: each
 * cell's body goes back through flow and is stacked into one box, so content inside a cell is not
 * broken. One Layouter serves the whole document, because its font metrics, its measuring device
 * and its two caches are shared by all nested calls.
 */
#include "report/typeset/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include <QFontMetricsF>
#include <QTextOption>
#include <fmt/format.h>

#include "report/typeset/paginate.h"
#include "report/typeset/value.h"

namespace typeset {
namespace {

using namespace detail;

// Gap between a line's baseline and the cap top of the next line, in ems: at 10 pt it is 6.5 pt.
constexpr double leading_em = 0.65;
// Stands for "no width limit" while measuring. Code tests for it with >=, and then skips alignment
// offsets and the shrinking of images.
constexpr double unbounded = 1e7;
// Sums and differences of widths may miss a measured width by a few ulps.
constexpr double width_tolerance = 1e-9;

// The text engine keeps a line's width in 64ths of a point and drops any rest, so a
// width a hair under a measured one would lose a whole step and wrap the text.
double on_text_grid(double width)
{
    // A width of 10.01 is 640.64 steps and becomes 641/64 = 10.015625. The small subtraction keeps
    // a width that already sits on the grid, give or take rounding noise, from being pushed up one
    // more step.
    return std::ceil(width * 64 - 1e-6) / 64;
}

// Inline content gathered until a block node ends it. `bold` holds one flag per QChar of `text`;
// paragraph() indexes both with the same position, so they must grow together.
struct Paragraph {
    QString text;
    std::vector<bool> bold;
};

// One piece of the vertical flow; `kind` tells which of `box`, `grid` and `space` carries the
// data. A grid keeps its rows apart here, so that layout_document can pass them on to paginate
// unmerged.
struct Block {
    enum class Kind { box, grid, space } kind = Kind::box;
    Placed box;
    GridRows grid;
    double space = 0;
    std::optional<HAlign> align; // horizontal placement of a box narrower than the flow
};

// Keeps references to the style and the stop callback, and caches by the address of content nodes.
// The style, the callback and the document must therefore stay alive and in place as long as the
// layouter is used.
class Layouter {
public:
    Layouter(const TextStyle &style, const Stopped &stopped)
        : style_(style)
        , stopped_(stopped)
        , device_(std::make_shared<QImage>(1, 1, QImage::Format_RGB32))
    {
        // 72 dots per inch: one device unit is one point.
        device_->setDotsPerMeterX(2835);
        device_->setDotsPerMeterY(2835);
        // The metrics come from the same device as the text layouts, so cap height and line widths
        // share one unit. 2835 dots per metre times 0.0254 gives the 72 dots per inch.
        const QFontMetricsF m(style_.font, device_.get());
        cap_ = m.capHeight();
        leading_ = leading_em * style_.size;
    }

    std::shared_ptr<QImage> device() const { return device_; }
    double em() const { return style_.size; }

    // The blocks of `content` at `width`; ratios resolve against `base`.
    std::vector<Block> flow(const Content &content, double width, double base, std::optional<HAlign> align)
    {
        // Inline nodes collect in `para`, and any other node first closes the paragraph. Block
        // order thus follows document order, and a paragraph break needs no block of its own.
        std::vector<Block> blocks;
        Paragraph para;
        auto end_paragraph = [&] {
            if (auto box = paragraph(para, width, align))
                blocks.push_back(Block { Block::Kind::box, std::move(*box), {}, 0, align });
            // Reset even when no box came out, or the leftovers of a blank paragraph would run
            // into the next one.
            para = {};
        };
        for (const auto &node : content) {
            if (is_inline(node)) {
                add_inline(para, node, false);
                continue;
            }
            end_paragraph();
            if (std::holds_alternative<ParBreak>(node))
                continue;
            if (const auto *v = std::get_if<VSpace>(&node)) {
                blocks.push_back(Block { Block::Kind::space, {}, {}, v->amount.resolve(em()), {} });
            } else if (const auto *a = std::get_if<AlignNode>(&node)) {
                // The inner horizontal alignment wins; a node that sets only the vertical one
                // keeps what surrounds it. The inner blocks join this list directly, so they
                // remain separate blocks.
                auto inner = flow(*a->body, width, base, a->align.h ? a->align.h : align);
                blocks.insert(
                    blocks.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
            } else if (const auto *img = std::get_if<ImageNode>(&node)) {
                blocks.push_back(Block { Block::Kind::box, image(*img, width, base), {}, 0, align });
            } else if (const auto *g = std::get_if<GridNode>(&node)) {
                // The grid gets `width` rather than `base`, and works out the base for its cells
                // itself.
                blocks.push_back(Block { Block::Kind::grid, {}, grid(*g, width), 0, align });
            } else if (const auto *c = std::get_if<CellNode>(&node)) {
                auto inner = flow(*c->body, width, base, align);
                blocks.insert(
                    blocks.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
            } else if (std::holds_alternative<HeaderNode>(node)) {
                throw CompileError("a header can only stand in a grid or table");
            }
        }
        // Text at the end of the content has no block node after it to close it.
        end_paragraph();
        return blocks;
    }

    // The blocks stacked into one box (cell content: nothing breaks).
    Placed stack(const Content &content, double width, double base, std::optional<HAlign> align)
    {
        Placed out;
        double y = 0;
        bool any = false;
        // Explicit space waits here until a block follows. Several spaces in a row add up, they
        // come on top of the regular block spacing, and space after the last block does not count
        // towards the height.
        double pending = 0;
        for (auto &b : flow(content, width, base, align)) {
            if (b.kind == Block::Kind::space) {
                pending += b.space;
                continue;
            }
            if (any)
                y += block_spacing_em * em();
            y += pending;
            pending = 0;
            if (b.kind == Block::Kind::box) {
                place_into(out, b.box, { offset(b.align, width, b.box.width), y });
                y += b.box.height;
                out.width = std::max(out.width, b.box.width);
            } else {
                const double x = offset(b.align, width, b.grid.width);
                bool first = true;
                // Header rows come first, then the body, with a gutter between any two rows but
                // none before the first. Nothing breaks inside a cell, so a header appears just
                // once here.
                for (auto *rows : { &b.grid.header_rows, &b.grid.rows })
                    for (auto &r : *rows) {
                        if (!first)
                            y += b.grid.row_gutter;
                        first = false;
                        place_into(out, r, { x, y });
                        y += r.height;
                    }
                out.width = std::max(out.width, b.grid.width);
            }
            any = true;
        }
        out.height = y;
        return out;
    }

    // The widest the content gets when nothing wraps it.
    double natural_width(const Content &content, double base)
    {
        Placed p = stack(content, unbounded, base, std::nullopt);
        const double w = p.width;
        // Kept for fitted(), which finds it only when asked with the same content object and
        // exactly the same base.
        measured_[{ &content, base }] = std::move(p);
        return w;
    }

    // Content that fits unwrapped keeps the layout its measurement made.
    Placed fitted(const Content &content, double width, double base, std::optional<HAlign> align)
    {
        // The measurement ran without an alignment and so placed lines from the left. Centred or
        // right-aligned cells need the real width and are laid out again.
        if (!align || *align == HAlign::left || *align == HAlign::start) {
            const auto found = measured_.find({ &content, base });
            if (found != measured_.end() && found->second.width <= width + width_tolerance)
                return found->second;
        }
        return stack(content, width, base, align);
    }

    GridRows grid(const GridNode &g, double width);

private:
    static bool is_inline(const Node &n)
    {
        return std::holds_alternative<Text>(n) || std::holds_alternative<Space>(n)
            || std::holds_alternative<LineBreak>(n) || std::holds_alternative<Strong>(n);
    }

    // Calls itself for strong text with `bold` set, so nested strong nodes flatten into one run of
    // text and flags.
    static void add_inline(Paragraph &p, const Node &n, bool bold)
    {
        auto add = [&](const QString &s) {
            p.text += s;
            p.bold.insert(p.bold.end(), static_cast<std::size_t>(s.size()), bold);
        };
        if (const auto *t = std::get_if<Text>(&n)) {
            add(QString::fromStdString(t->text));
        } else if (std::holds_alternative<Space>(n)) {
            // Looks at the text gathered so far, not at the previous node, so spaces also collapse
            // across the edge of strong text: "a", space, strong(space, "b") gives "a b".
            if (!p.text.isEmpty() && p.text.back() != QLatin1Char(' '))
                add(QStringLiteral(" "));
        } else if (std::holds_alternative<LineBreak>(n) || std::holds_alternative<ParBreak>(n)) {
            // A line separator breaks the line within the same text layout. Paragraph breaks get
            // here only from inside strong text, as flow() handles the others itself.
            add(QString(QChar::LineSeparator));
        } else if (const auto *s = std::get_if<Strong>(&n)) {
            for (const auto &inner : *s->body) {
                if (is_inline(inner) || std::holds_alternative<ParBreak>(inner))
                    add_inline(p, inner, true);
                else
                    throw CompileError("strong text can only hold text");
            }
        }
    }

    // In a width of 100, a box of 40 starts at 30 when centred and at 60 when right-aligned. One
    // of 120 starts at 0, since a negative offset would push it out on the left.
    static double offset(std::optional<HAlign> a, double width, double inner)
    {
        if (!a || width >= unbounded)
            return 0;
        switch (*a) {
        case HAlign::center:
            return std::max(0.0, (width - inner) / 2);
        case HAlign::right:
        case HAlign::end:
            return std::max(0.0, width - inner);
        default:
            return 0;
        }
    }

    // Lays out one paragraph, or returns nothing when no text is left after trimming, which is why
    // blank paragraphs produce no block and no spacing.
    std::optional<Placed> paragraph(const Paragraph &raw, double width, std::optional<HAlign> align)
    {
        // Blanks at the ends of the paragraph and of each forced line go.
        QString text;
        std::vector<bool> bold;
        for (qsizetype i = 0; i < raw.text.size(); ++i) {
            const QChar c = raw.text[i];
            if (c == QLatin1Char(' ')) {
                const bool at_start = text.isEmpty() || text.back() == QChar::LineSeparator;
                const bool at_end = i + 1 >= raw.text.size() || raw.text[i + 1] == QChar::LineSeparator;
                if (at_start || at_end)
                    continue;
            }
            // Text and flag are copied together, so dropping a blank cannot shift the bold ranges.
            text += c;
            bold.push_back(raw.bold[static_cast<std::size_t>(i)]);
        }
        if (text.isEmpty())
            return std::nullopt;

        // A table repeats the same cell texts (times, sums, blanks) many
        // times: each text is laid out once per width and alignment, and
        // its lines shared by every cell that shows it.
        QString key = QString::number(text.size()) + QLatin1Char(':') + text;
        // The leading length marks where the text ends and the flags begin: "a" with flag 0 starts
        // "1:a0", while the text "a0" starts "2:a0". Seventeen digits tell any two different
        // doubles apart, and alignment is stored plus one so that 0 can mean none. The style is
        // left out because a layouter has only one.
        key.reserve(2 * text.size() + 32);
        for (const bool b : bold)
            key += b ? QLatin1Char('1') : QLatin1Char('0');
        key += QString::number(width, 'g', 17) + QLatin1Char(':')
            + QString::number(align ? static_cast<int>(*align) + 1 : 0);
        if (const auto found = paragraphs_.find(key); found != paragraphs_.end())
            return found->second;

        auto layout = std::make_shared<QTextLayout>(text, style_.font, device_.get());
        QList<QTextLayout::FormatRange> formats;
        // Merges equal neighbouring flags into ranges: flags 0, 1, 1, 0 give a single bold range
        // with start 1 and length 2.
        for (std::size_t i = 0; i < bold.size();) {
            std::size_t j = i;
            while (j < bold.size() && bold[j] == bold[i])
                ++j;
            if (bold[i]) {
                QTextLayout::FormatRange r;
                r.start = static_cast<int>(i);
                r.length = static_cast<int>(j - i);
                r.format.setFontWeight(QFont::Bold);
                formats.push_back(r);
            }
            i = j;
        }
        layout->setFormats(formats);
        QTextOption option;
        // Breaks between words where possible, but splits a word that is too long for the line
        // instead of letting it overflow.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Qt::Alignment a = Qt::AlignLeft;
        if (align == HAlign::center)
            a = Qt::AlignHCenter;
        else if (align == HAlign::right || align == HAlign::end)
            a = Qt::AlignRight;
        option.setAlignment(a);
        layout->setTextOption(option);

        Placed box;
        double natural = 0;
        int n = 0;
        layout->beginLayout();
        while (true) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // At least one point, so that text in a column squeezed to zero still gets a usable
            // line width.
            line.setLineWidth(width >= unbounded ? unbounded : on_text_grid(std::max(1.0, width)));
            // Lines are spaced by cap height, not by the font's own line height. With a cap height
            // of 7 and leading of 6.5 the baselines fall at 7, 20.5 and 34.
            const double baseline = cap_ + n * (cap_ + leading_);
            // Qt positions a line by its top edge, so the ascent is taken off to land the baseline
            // where it was computed.
            line.setPosition(QPointF(0, baseline - line.ascent()));
            natural = std::max(natural, line.naturalTextWidth());
            ++n;
        }
        layout->endLayout();
        // Runs from the cap top of the first line to the last baseline: three lines in the example
        // above give 21 + 13 = 34. Descenders of the last line hang below the box.
        box.height = n * cap_ + std::max(0, n - 1) * leading_;
        box.width = width >= unbounded ? natural : std::min(width, natural);
        if (width < unbounded && align && *align != HAlign::left && *align != HAlign::start)
            box.width = width; // the lines are placed inside the full width
        box.items.push_back(TextItem { std::move(layout), QPointF(0, 0) });
        // The stored copy and the returned box point to the same text layout, so it must not be
        // changed after this.
        paragraphs_.emplace(std::move(key), box);
        return box;
    }

    Placed image(const ImageNode &img, double width, double base)
    {
        // Pixels per point from the image's own resolution: 3780 dots per metre give about 1.33,
        // so 400 pixels become about 300 pt. Without a resolution, one pixel counts as one point.
        const double px_per_pt = img.image->dotsPerMeterX() > 0 ? img.image->dotsPerMeterX() * 0.0254 / 72.0 : 1.0;
        const double nat_w = img.image->width() / px_per_pt;
        const double nat_h = img.image->height() / px_per_pt;
        auto resolve = [&](const Sizing &s, double relative_to) -> std::optional<double> {
            switch (s.kind) {
            case Sizing::Kind::length:
                return s.length.resolve(em());
            case Sizing::Kind::ratio:
                return s.ratio * relative_to;
            default:
                return std::nullopt;
            }
        };
        auto w = resolve(img.width, base);
        auto h = resolve(img.height, base);
        // With neither side given the natural size is used. With one given, the other follows the
        // proportions: a 200 by 100 image set to width 50 gets height 25. The zero checks avoid
        // dividing by an empty side.
        if (!w && !h) {
            w = nat_w;
            h = nat_h;
        } else if (!h) {
            h = nat_w > 0 ? *w * nat_h / nat_w : 0;
        } else if (!w) {
            w = nat_h > 0 ? *h * nat_w / nat_h : 0;
        }
        // Shrinks an image that is too wide and keeps its proportions: 400 by 200 in a width of
        // 100 becomes 100 by 50. The height must be scaled first, while the old width is still
        // there to divide by.
        if (width<unbounded && * w> width) {
            *h *= width / *w;
            *w = width;
        }
        Placed box;
        box.width = *w;
        box.height = *h;
        box.items.push_back(ImageItem { QRectF(0, 0, *w, *h), img.image });
        return box;
    }

    // Between cells: a long table is given up within a cell's layout.
    void check_stop() const
    {
        // The callback may be empty, and then layout runs to its end. Otherwise the exception
        // leaves through all nested grids at once.
        if (stopped_ && stopped_())
            throw CompileError("typesetting stopped");
    }

    const TextStyle &style_;
    const Stopped &stopped_;
    std::shared_ptr<QImage> device_;
    // Keyed by the address of the content, not by its text, together with the base its ratios were
    // resolved against.
    std::map<std::pair<const Content *, double>, Placed> measured_;
    std::unordered_map<QString, Placed> paragraphs_;
    double cap_ = 0;
    double leading_ = 0;
};

// A cell with its assigned place. Row and column count from 0, header rows included, and `cell`
// points into the grid node.
struct GridCell {
    const CellNode *cell;
    int row, col, span;
};

// Works in four steps: assign cells to rows and columns, settle the column widths, lay out each
// cell at its final width, then build one box per row. Heights come last because they depend on
// how the text wraps.
GridRows Layouter::grid(const GridNode &g, double width)
{
    const int ncols = static_cast<int>(g.columns.size());
    std::vector<GridCell> cells;
    int row = 0, col = 0;
    int header_rows = 0;
    auto put = [&](const CellNode &c) {
        if (c.colspan > ncols)
            throw CompileError(fmt::format("a cell spans {} columns of a grid of {}", c.colspan, ncols));
        // A cell that no longer fits moves to the next row and leaves a hole: in three columns,
        // two cells of span 2 take rows 0 and 1, and column 2 stays empty in both.
        if (col + c.colspan > ncols) {
            ++row;
            col = 0;
        }
        cells.push_back({ &c, row, col, c.colspan });
        col += c.colspan;
        // Moves on as soon as a row is full, so `row` counts finished rows and a nonzero `col`
        // means one is still open. The code below relies on both.
        if (col == ncols) {
            ++row;
            col = 0;
        }
    };
    for (const auto &h : g.headers) {
        for (const auto &c : h.cells)
            put(c);
        // Closes a partly filled header row, so that the next header or the body starts on a row
        // of its own.
        if (col != 0) {
            ++row;
            col = 0;
        }
    }
    header_rows = row;
    for (const auto &c : g.cells)
        put(c);
    const int nrows = row + (col != 0 ? 1 : 0);

    auto inset_of = [&](const GridCell &c) { return c.cell->inset ? *c.cell->inset : g.inset; };
    const double gutter = g.column_gutter.resolve(em());
    // Gutters come off first, and ratio columns take their share of what remains: a width of 500
    // with three columns and a gutter of 10 leaves 480.
    const double avail = std::max(0.0, width - gutter * (ncols - 1));

    // Column widths: fixed and ratio first, then auto by content, then fractions share the rest.
    std::vector<double> widths(static_cast<std::size_t>(ncols), 0.0);
    double fixed = 0, fr_total = 0;
    std::vector<int> autos;
    for (int i = 0; i < ncols; ++i) {
        const Track &t = g.columns[static_cast<std::size_t>(i)];
        if (t.kind == Track::Kind::length)
            widths[static_cast<std::size_t>(i)] = t.length.resolve(em());
        else if (t.kind == Track::Kind::ratio)
            widths[static_cast<std::size_t>(i)] = t.value * avail;
        else if (t.kind == Track::Kind::fraction)
            fr_total += t.value;
        else
            autos.push_back(i);
        // Automatic and fraction columns still stand at 0 here, so only length and ratio columns
        // add to the sum.
        fixed += widths[static_cast<std::size_t>(i)];
    }
    for (const auto &c : cells) {
        // Cells spanning several columns do not widen an automatic column; they take the width the
        // single cells lead to.
        if (c.span != 1 || g.columns[static_cast<std::size_t>(c.col)].kind != Track::Kind::automatic)
            continue;
        const Sides in = inset_of(c);
        const double w = natural_width(*c.cell->body, avail) + in.left.resolve(em()) + in.right.resolve(em());
        auto &slot = widths[static_cast<std::size_t>(c.col)];
        // Rounded up to a hundredth, never below what the content measured.
        slot = std::max({ slot, w, std::ceil(w * 100) / 100 });
    }
    double auto_sum = 0;
    for (int i : autos)
        auto_sum += widths[static_cast<std::size_t>(i)];
    const double room = std::max(0.0, avail - fixed);
    if (auto_sum > room && !autos.empty()) {
        // Too wide: columns below a fair share keep their width, the others share what is left.
        std::vector<int> big = autos;
        double left = room;
        bool changed = true;
        while (changed && !big.empty()) {
            changed = false;
            // The share stays the same for a whole pass and is recomputed for the next. With 300
            // for columns of 40, 200 and 220, the first pass has a share of 100 and settles the
            // 40; the second has 260 / 2 = 130, settles none, and both wide columns get 130.
            const double fair = left / static_cast<double>(big.size());
            for (auto it = big.begin(); it != big.end();) {
                if (widths[static_cast<std::size_t>(*it)] <= fair) {
                    left -= widths[static_cast<std::size_t>(*it)];
                    it = big.erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
        for (int i : big)
            widths[static_cast<std::size_t>(i)]
                = big.empty() ? 0 : std::max(0.0, left / static_cast<double>(big.size()));
        // The automatic columns now use up all the room, which leaves zero for fraction columns.
        auto_sum = room;
    }
    const double rest = std::max(0.0, room - auto_sum);
    for (int i = 0; i < ncols; ++i) {
        const Track &t = g.columns[static_cast<std::size_t>(i)];
        // Shares the rest by weight: 90 pt over 1fr and 2fr gives 30 and 60.
        if (t.kind == Track::Kind::fraction)
            widths[static_cast<std::size_t>(i)] = fr_total > 0 ? rest * t.value / fr_total : 0;
    }
    // Left edges of the columns, with the total width as the extra last entry. Widths of 50 and 70
    // with a gutter of 10 give 0, 60 and 130.
    std::vector<double> xs(static_cast<std::size_t>(ncols) + 1, 0.0);
    for (int i = 0; i < ncols; ++i)
        xs[static_cast<std::size_t>(i) + 1]
            = xs[static_cast<std::size_t>(i)] + widths[static_cast<std::size_t>(i)] + (i + 1 < ncols ? gutter : 0);

    GridRows out;
    out.width = xs.back();
    out.row_gutter = g.row_gutter.resolve(em());

    // A cell laid out but not yet placed vertically, since that needs the height of the whole row.
    struct Laid {
        const GridCell *cell;
        Placed content;
        Sides inset;
        double x, w;
    };
    std::vector<std::vector<Laid>> rows(static_cast<std::size_t>(nrows));
    for (const auto &c : cells) {
        const double x = xs[static_cast<std::size_t>(c.col)];
        // From the column widths themselves: a difference of positions can come out a hair narrower.
        double w = gutter * (c.span - 1);
        for (int k = c.col; k < c.col + c.span; ++k)
            w += widths[static_cast<std::size_t>(k)];
        const Sides in = inset_of(c);
        const double inner = std::max(0.0, w - in.left.resolve(em()) - in.right.resolve(em()));
        // Horizontal and vertical alignment fall back to the grid separately, so a cell may
        // override just one of them.
        const Alignment a { c.cell->align && c.cell->align->h ? c.cell->align->h : g.align.h,
            c.cell->align && c.cell->align->v ? c.cell->align->v : g.align.v };
        // Cells that were measured for an automatic column must pass the same base as then,
        // `avail`, or fitted() would not find their layout.
        const bool in_auto = c.span == 1 && g.columns[static_cast<std::size_t>(c.col)].kind == Track::Kind::automatic;
        check_stop();
        Placed content = fitted(*c.cell->body, inner, in_auto ? avail : inner, a.h);
        rows[static_cast<std::size_t>(c.row)].push_back({ &c, std::move(content), in, x, w });
    }
    for (int r = 0; r < nrows; ++r) {
        auto &laid = rows[static_cast<std::size_t>(r)];
        double h = 0;
        for (const auto &l : laid)
            h = std::max(h, l.content.height + l.inset.top.resolve(em()) + l.inset.bottom.resolve(em()));
        // Coordinates in a row box start at the row's own top, so the row can later be placed at
        // any height.
        Placed rowbox;
        rowbox.width = out.width;
        rowbox.height = h;
        for (const auto &l : laid) {
            const QRectF rect(l.x, 0, l.w, h);
            const auto fill = l.cell->cell->fill ? l.cell->cell->fill : g.fill;
            if (fill)
                rowbox.items.push_back(FillItem { rect, *fill });
            const double top = l.inset.top.resolve(em());
            const double bottom = l.inset.bottom.resolve(em());
            const auto valign = l.cell->cell->align && l.cell->cell->align->v ? l.cell->cell->align->v : g.align.v;
            double y = top;
            // In a row 40 high with insets of 5 and content 10 high, the content starts at 15 when
            // centred, at 25 when at the bottom and at 5 otherwise.
            if (valign == VAlign::horizon)
                y = top + (h - top - bottom - l.content.height) / 2;
            else if (valign == VAlign::bottom)
                y = h - bottom - l.content.height;
            place_into(rowbox, l.content, { l.x + l.inset.left.resolve(em()), y });
            if (g.stroke) {
                const Stroke s = *g.stroke;
                // Each cell records all four of its edges, so without gutters neighbours both add
                // the line they share. Strokes go to the overlay, apart from the fills and content
                // in `items`.
                rowbox.overlay.push_back(StrokeItem { QLineF(rect.topLeft(), rect.topRight()), s });
                rowbox.overlay.push_back(StrokeItem { QLineF(rect.bottomLeft(), rect.bottomRight()), s });
                rowbox.overlay.push_back(StrokeItem { QLineF(rect.topLeft(), rect.bottomLeft()), s });
                rowbox.overlay.push_back(StrokeItem { QLineF(rect.topRight(), rect.bottomRight()), s });
            }
        }
        (r < header_rows ? out.header_rows : out.rows).push_back(std::move(rowbox));
    }
    bool repeat = !g.headers.empty();
    for (const auto &h : g.headers)
        repeat = repeat && h.repeat;
    // A single header that does not repeat makes all of them ordinary rows. They go to the front
    // in their old order, so the table looks the same where it starts.
    if (!repeat && !out.header_rows.empty()) {
        out.rows.insert(out.rows.begin(), std::make_move_iterator(out.header_rows.begin()),
            std::make_move_iterator(out.header_rows.end()));
        out.header_rows.clear();
    }
    return out;
}

} // namespace

// Lays out the body at the page's content width, which is also the base for its ratios, and
// paginates the result. A CompileError from a misplaced node or from the stop callback passes
// through to the caller.
PagedDocument layout_document(const Document &doc, const TextStyle &style, const Stopped &stopped)
{
    Layouter layouter(style, stopped);
    const double width = content_width(doc.page, style.size);
    const auto blocks = layouter.flow(doc.body, width, width, std::nullopt);
    // These entries only point into `blocks`, which must stay unchanged until paginate has
    // returned.
    std::vector<FlowBlock> flow;
    for (const auto &b : blocks) {
        auto x_of = [&](double inner) {
            if (!b.align || *b.align == HAlign::left || *b.align == HAlign::start)
                return 0.0;
            return *b.align == HAlign::center ? std::max(0.0, (width - inner) / 2) : std::max(0.0, width - inner);
        };
        if (b.kind == Block::Kind::space)
            flow.push_back({ FlowBlock::Kind::space, nullptr, nullptr, b.space, 0 });
        else if (b.kind == Block::Kind::box)
            flow.push_back({ FlowBlock::Kind::box, &b.box, nullptr, 0, x_of(b.box.width) });
        else
            flow.push_back({ FlowBlock::Kind::grid, nullptr, &b.grid, 0, x_of(b.grid.width) });
    }
    PagedDocument out;
    out.width = doc.page.width;
    out.height = doc.page.height;
    out.pages = paginate(doc.page, style.size, flow);
    // Shared ownership lets the device the text was measured on outlive the layouter, which ends
    // with this function.
    out.measure_device = layouter.device();
    return out;
}

} // namespace typeset
