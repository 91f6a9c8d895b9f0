/*
 * Turns evaluated script values into layout nodes and page settings: this is the set of functions
 * and names that a script can use. Each builder wraps its Args in a Taker, pulls out and converts
 * what it knows, calls finish() so that leftovers become errors, and returns a colour or content
 * holding one node. The to_* helpers do the conversions and throw CompileError with the callee's
 * name on a wrong type. standard_library() hands out the shared table of functions and globals,
 * while apply_set_rule() works apart from it and writes straight into the page settings of the
 * EvalContext.
 */
#include <cmath>
#include <filesystem>
#include <set>

#include <QByteArray>
#include <QImage>
#include <fmt/format.h>

#include "report/typeset/value.h"

namespace typeset {

// Scans the items in order, so the first entry with the key wins. The result points into this
// dictionary and must not outlive it; a missing key gives nullptr.
const Value *Dict::find(const std::string &key) const
{
    for (const auto &[k, v] : items)
        if (k == key)
            return &v;
    return nullptr;
}

// The variant's index picks the name, so the table must list the names in the same order as the
// alternatives of Value. A new alternative needs its name at the same position, or error messages
// name the wrong type and the last index reads past the table.
std::string type_name(const Value &v)
{
    static const char *names[] = { "none", "auto", "boolean", "integer", "float", "length", "ratio", "fraction",
        "string", "color", "alignment", "content", "array", "dictionary", "function" };
    return names[v.index()];
}

// Content is returned as the same shared pointer, not a copy of the nodes. A string becomes one
// Text node, an integer such as 42 the Text "42", and none an empty Content rather than a null
// pointer, so callers can dereference the result. All other types, floats and booleans included,
// throw with `what` as the prefix.
ContentPtr as_content(const Value &v, const std::string &what)
{
    if (const auto *c = std::get_if<ContentPtr>(&v))
        return *c;
    if (const auto *s = std::get_if<std::string>(&v))
        return std::make_shared<Content>(Content { Text { *s } });
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return std::make_shared<Content>(Content { Text { std::to_string(*i) } });
    if (std::holds_alternative<None>(v))
        return std::make_shared<Content>();
    throw CompileError(fmt::format("{}: expected content, found {}", what, type_name(v)));
}

namespace {

// Takes the arguments of one call and refuses any it did not take.
class Taker {
public:
    // Holds a reference and takes named arguments out of the caller's Args, so those Args must
    // outlive the Taker and are changed by it.
    Taker(Args &a)
        : a_(a)
    {
    }
    // Moves the value out and erases the entry, which is how finish() can tell what nobody asked
    // for. Only the first match is taken: if a name was given twice, the second stays behind and
    // finish() refuses it.
    std::optional<Value> named(const std::string &key)
    {
        for (auto it = a_.named.begin(); it != a_.named.end(); ++it) {
            if (it->first == key) {
                Value v = std::move(it->second);
                a_.named.erase(it);
                return v;
            }
        }
        return std::nullopt;
    }
    // Positional arguments stay in the vector and only next_ advances, so the value handed out is
    // a copy.
    std::optional<Value> positional()
    {
        if (next_ >= a_.positional.size())
            return std::nullopt;
        return a_.positional[next_++];
    }
    Value required(const std::string &what)
    {
        auto v = positional();
        if (!v)
            throw CompileError(fmt::format("{}: missing argument: {}", a_.callee, what));
        return *v;
    }
    // Takes whatever positional() has not yet handed out, possibly nothing, and moves next_ to the
    // end so that finish() accepts the call. Fixed arguments have to be taken before this.
    std::vector<Value> rest()
    {
        std::vector<Value> out(a_.positional.begin() + static_cast<std::ptrdiff_t>(next_), a_.positional.end());
        next_ = a_.positional.size();
        return out;
    }
    // Has to come after the last named(), positional() or rest(), since everything still untaken
    // counts as an error here. Unknown names are reported before surplus positional arguments, and
    // only the first of them is named.
    void finish()
    {
        if (!a_.named.empty())
            throw CompileError(fmt::format("{}: unexpected argument: {}", a_.callee, a_.named.front().first));
        if (next_ < a_.positional.size())
            throw CompileError(fmt::format("{}: unexpected argument", a_.callee));
    }
    const std::string &callee() const { return a_.callee; }

private:
    Args &a_;
    // Index of the first positional argument not yet taken.
    std::size_t next_ = 0;
};

// Never returns, which lets the converters end with a call to it instead of a return value.
[[noreturn]] void wrong(const std::string &callee, const std::string &param, const Value &v)
{
    throw CompileError(fmt::format("{}: {} cannot be {}", callee, param, type_name(v)));
}

Length to_length(const std::string &callee, const std::string &param, const Value &v)
{
    if (const auto *l = std::get_if<Length>(&v))
        return *l;
    // A bare 0 needs no unit and gives the zero length; any other integer, such as 5, is refused
    // because its unit would be unknown.
    if (const auto *i = std::get_if<std::int64_t>(&v); i && *i == 0)
        return {};
    wrong(callee, param, v);
}

Color to_color(const std::string &callee, const std::string &param, const Value &v)
{
    if (const auto *c = std::get_if<Color>(&v))
        return *c;
    wrong(callee, param, v);
}

// An empty optional means "no fill" and comes from none; anything else has to be a colour.
std::optional<Color> to_fill(const std::string &callee, const Value &v)
{
    if (std::holds_alternative<None>(v))
        return std::nullopt;
    return to_color(callee, "fill", v);
}

Alignment to_alignment(const std::string &callee, const Value &v)
{
    if (const auto *a = std::get_if<Alignment>(&v))
        return *a;
    wrong(callee, "align", v);
}

// Accepts one length for all four sides or a dictionary of sides. Keys the dictionary lacks leave
// the defaults of Sides in the result, which a caller cannot tell from given values;
// apply_set_rule() therefore looks at the keys again.
Sides to_sides(const std::string &callee, const std::string &param, const Value &v)
{
    if (const auto *d = std::get_if<DictPtr>(&v)) {
        Sides s;
        for (const auto &[k, val] : (*d)->items) {
            // Converted before the key is looked at, so a bad value under an unknown key is
            // reported as a bad value.
            const Length l = to_length(callee, param, val);
            if (k == "left")
                s.left = l;
            else if (k == "right")
                s.right = l;
            else if (k == "top")
                s.top = l;
            else if (k == "bottom")
                s.bottom = l;
            else if (k == "x")
                s.left = s.right = l;
            else if (k == "y")
                s.top = s.bottom = l;
            else if (k == "rest")
                s.left = s.right = s.top = s.bottom = l;
            else
                throw CompileError(fmt::format("{}: unexpected key \"{}\" in {}", callee, k, param));
        }
        return s;
    }
    const Length l = to_length(callee, param, v);
    return Sides { l, l, l, l };
}

// An untouched Track is an auto track, which is why Auto returns at once. Integers are refused
// here, even 0; a column count is handled by to_tracks() before it gets this far.
Track to_track(const std::string &callee, const Value &v)
{
    Track t;
    if (std::holds_alternative<Auto>(v))
        return t;
    if (const auto *l = std::get_if<Length>(&v)) {
        t.kind = Track::Kind::length;
        t.length = *l;
    } else if (const auto *r = std::get_if<Ratio>(&v)) {
        t.kind = Track::Kind::ratio;
        t.value = r->value;
    } else if (const auto *f = std::get_if<Fraction>(&v)) {
        t.kind = Track::Kind::fraction;
        t.value = f->value;
    } else {
        wrong(callee, "columns", v);
    }
    return t;
}

// Reads three forms: a count, an array with one entry per column, or one track for a single
// column. The integer 3 gives three auto tracks, while an array of a length and a fraction gives
// two columns of those kinds. The result is never empty.
std::vector<Track> to_tracks(const std::string &callee, const Value &v)
{
    if (const auto *n = std::get_if<std::int64_t>(&v)) {
        // The bounds are checked before the cast to size_t, where a negative count would turn into
        // a huge one.
        if (*n < 1 || *n > 1000)
            throw CompileError(fmt::format("{}: columns must be between 1 and 1000", callee));
        return std::vector<Track>(static_cast<std::size_t>(*n));
    }
    if (const auto *a = std::get_if<ArrayPtr>(&v)) {
        std::vector<Track> out;
        for (const auto &item : (*a)->items)
            out.push_back(to_track(callee, item));
        if (out.empty())
            throw CompileError(fmt::format("{}: columns must not be empty", callee));
        return out;
    }
    return { to_track(callee, v) };
}

// Follows to_track() without the fraction case: auto keeps the default Sizing, and a length or a
// ratio sets the matching field along with its kind.
Sizing to_sizing(const std::string &callee, const std::string &param, const Value &v)
{
    Sizing s;
    if (std::holds_alternative<Auto>(v))
        return s;
    if (const auto *l = std::get_if<Length>(&v)) {
        s.kind = Sizing::Kind::length;
        s.length = *l;
    } else if (const auto *r = std::get_if<Ratio>(&v)) {
        s.kind = Sizing::Kind::ratio;
        s.ratio = r->value;
    } else {
        wrong(callee, param, v);
    }
    return s;
}

struct CellValue {
    CellNode cell;
};

// A lone cell keeps its own colspan, fill, inset and alignment. Any other value becomes the body
// of a cell with default settings, and that includes content in which a cell stands next to other
// nodes, even a space.
CellNode to_cell(const Value &v, const std::string &callee)
{
    // A cell element travels as content holding exactly that cell.
    if (const auto *c = std::get_if<ContentPtr>(&v); c && (*c)->size() == 1)
        if (const auto *cell = std::get_if<CellNode>(&(*c)->front()))
            return *cell;
    CellNode cell;
    cell.body = as_content(v, callee);
    return cell;
}

// Wraps a node the way to_cell() and make_grid() expect to find cells and headers: as content of
// exactly one node.
ContentPtr single(Node n)
{
    return std::make_shared<Content>(Content { std::move(n) });
}

Value make_cell(Args &args, EvalContext &)
{
    Taker t(args);
    CellNode c;
    c.body = as_content(t.required("body"), t.callee());
    // The optional fields of the node are assigned only when the argument was given, so an absent
    // one keeps the default of CellNode.
    if (auto v = t.named("colspan")) {
        const auto *n = std::get_if<std::int64_t>(&*v);
        if (!n || *n < 1)
            throw CompileError(fmt::format("{}: colspan must be a positive integer", t.callee()));
        c.colspan = static_cast<int>(*n);
    }
    // A rowspan of 1 is accepted and then dropped, as it changes nothing; any other value stops
    // the compilation.
    if (auto v = t.named("rowspan")) {
        const auto *n = std::get_if<std::int64_t>(&*v);
        if (!n || *n != 1)
            throw CompileError(fmt::format("{}: only a rowspan of 1 is supported", t.callee()));
    }
    if (auto v = t.named("fill"))
        c.fill = to_fill(t.callee(), *v);
    if (auto v = t.named("inset"))
        c.inset = to_sides(t.callee(), "inset", *v);
    if (auto v = t.named("align"))
        c.align = to_alignment(t.callee(), *v);
    t.finish();
    return single(std::move(c));
}

// Builds the header from all positional arguments, each passed through to_cell(), so plain content
// and explicit cells can be mixed.
Value make_header(Args &args, EvalContext &)
{
    Taker t(args);
    HeaderNode h;
    if (auto v = t.named("repeat")) {
        const auto *b = std::get_if<bool>(&*v);
        if (!b)
            wrong(t.callee(), "repeat", *v);
        h.repeat = *b;
    }
    for (const auto &v : t.rest())
        h.cells.push_back(to_cell(v, t.callee()));
    t.finish();
    return single(std::move(h));
}

// Serves both grid and table; the flag sets is_table and the starting style. Named arguments are
// read after those defaults, so whatever the script gives replaces them.
Value make_grid(Args &args, EvalContext &, bool table)
{
    Taker t(args);
    GridNode g;
    g.is_table = table;
    if (table) {
        const Length five { 5, 0 };
        g.inset = Sides { five, five, five, five };
        g.stroke = Stroke {};
    }
    // Without a columns argument the grid has a single auto column.
    g.columns = { Track {} };
    if (auto v = t.named("columns"))
        g.columns = to_tracks(t.callee(), *v);
    // The common gutter is read first so that column-gutter and row-gutter can override it for one
    // direction, whatever order the script wrote them in.
    if (auto v = t.named("gutter"))
        g.column_gutter = g.row_gutter = to_length(t.callee(), "gutter", *v);
    if (auto v = t.named("column-gutter"))
        g.column_gutter = to_length(t.callee(), "column-gutter", *v);
    if (auto v = t.named("row-gutter"))
        g.row_gutter = to_length(t.callee(), "row-gutter", *v);
    if (auto v = t.named("inset"))
        g.inset = to_sides(t.callee(), "inset", *v);
    if (auto v = t.named("fill"))
        g.fill = to_fill(t.callee(), *v);
    if (auto v = t.named("align"))
        g.align = to_alignment(t.callee(), *v);
    // none removes the stroke, even the one a table starts with. A length sets the thickness and
    // keeps the default colour, a colour sets the colour at thickness 1.
    if (auto v = t.named("stroke")) {
        if (std::holds_alternative<None>(*v))
            g.stroke.reset();
        else if (const auto *l = std::get_if<Length>(&*v))
            g.stroke = Stroke { l->pt, {} };
        else if (const auto *c = std::get_if<Color>(&*v))
            g.stroke = Stroke { 1, *c };
        else
            wrong(t.callee(), "stroke", *v);
    }
    // Headers are told from cells by their node type and go into a list of their own. Several may
    // follow one another, but none may come after the first cell. The size check also keeps
    // front() from being called on empty content.
    for (const auto &v : t.rest()) {
        if (const auto *c = std::get_if<ContentPtr>(&v); c && (*c)->size() == 1) {
            if (const auto *h = std::get_if<HeaderNode>(&(*c)->front())) {
                if (!g.cells.empty())
                    throw CompileError(fmt::format("{}: a header must come before the cells", t.callee()));
                g.headers.push_back(*h);
                continue;
            }
        }
        g.cells.push_back(to_cell(v, t.callee()));
    }
    t.finish();
    return single(std::move(g));
}

// Grey has equal parts of red, green and blue. An integer is used as it is, and a ratio is scaled
// and rounded: 50% is held as 0.5, 0.5 * 255 is 127.5, and lround gives 128.
Value make_luma(Args &args, EvalContext &)
{
    Taker t(args);
    const Value v = t.required("gray");
    t.finish();
    int g = 0;
    if (const auto *i = std::get_if<std::int64_t>(&v)) {
        if (*i < 0 || *i > 255)
            throw CompileError("luma: number must be between 0 and 255");
        g = static_cast<int>(*i);
    } else if (const auto *r = std::get_if<Ratio>(&v)) {
        if (r->value < 0 || r->value > 1)
            throw CompileError("luma: ratio must be between 0% and 100%");
        g = static_cast<int>(std::lround(r->value * 255));
    } else {
        wrong("luma", "gray", v);
    }
    return Color { g, g, g };
}

// Takes either one hex string or three integers; the type of the first argument decides which form
// is meant.
Value make_rgb(Args &args, EvalContext &)
{
    Taker t(args);
    const Value first = t.required("red");
    if (const auto *s = std::get_if<std::string>(&first)) {
        t.finish();
        const QColor c(QString::fromStdString(*s));
        // QColor also understands colour names such as "red", so the leading # is demanded
        // separately to admit hex notation only.
        if (s->empty() || s->front() != '#' || !c.isValid())
            throw CompileError("rgb: invalid hex string");
        return Color { c.red(), c.green(), c.blue() };
    }
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The first component was already taken to find out the form, so only the second and third
        // are pulled from the arguments.
        const Value v = i == 0 ? first : t.required("component");
        const auto *n = std::get_if<std::int64_t>(&v);
        if (!n || *n < 0 || *n > 255)
            throw CompileError("rgb: components must be integers between 0 and 255");
        parts[i] = static_cast<int>(*n);
    }
    t.finish();
    return Color { parts[0], parts[1], parts[2] };
}

Value make_v(Args &args, EvalContext &)
{
    Taker t(args);
    const Value v = t.required("amount");
    t.finish();
    return single(VSpace { to_length("v", "amount", v) });
}

// The alignment has to be taken before the body, since both are positional and required() hands
// them out in order.
Value make_align(Args &args, EvalContext &)
{
    Taker t(args);
    const Alignment a = to_alignment("align", t.required("alignment"));
    const ContentPtr body = as_content(t.required("body"), "align");
    t.finish();
    return single(AlignNode { a, body });
}

Value make_strong(Args &args, EvalContext &)
{
    Taker t(args);
    const ContentPtr body = as_content(t.required("body"), "strong");
    t.finish();
    return single(Strong { body });
}

// Relative to the file that names it; absolute paths start at the root.
std::string join_vpath(const std::string &current, const std::string &path)
{
    // Works on the text of the paths alone and never touches the disk. From "/a/main", "img/x.png"
    // gives "/a/img/x.png" and "../x.png" gives "/x.png"; normalising drops any further ".." at
    // the root. "/x.png" stays as it is.
    std::filesystem::path base = std::filesystem::path(current).parent_path();
    std::filesystem::path p = !path.empty() && path.front() == '/' ? std::filesystem::path(path) : base / path;
    return p.lexically_normal().generic_string();
}

// Reads and decodes the image while the script is evaluated, so a missing or broken file is a
// compile error and the node carries finished pixels. The arguments are checked in full before the
// file is asked for.
Value make_image(Args &args, EvalContext &ctx)
{
    Taker t(args);
    const Value path = t.required("path");
    const auto *s = std::get_if<std::string>(&path);
    if (!s)
        wrong("image", "path", path);
    ImageNode img;
    if (auto v = t.named("width"))
        img.width = to_sizing("image", "width", *v);
    if (auto v = t.named("height"))
        img.height = to_sizing("image", "height", *v);
    t.finish();
    // The path is looked up in the package of the file being evaluated, so a package's own code
    // finds the images next to it.
    FileId id { ctx.current.package, join_vpath(ctx.current.vpath, *s) };
    auto bytes = ctx.env.file(id);
    if (!bytes)
        throw CompileError("image: " + bytes.error().message());
    auto image = std::make_shared<QImage>();
    // fromRawData does not copy: the QByteArray only points at the bytes, so `bytes` has to stay
    // alive until decoding is done. The decoded QImage has its own memory.
    if (!image->loadFromData(QByteArray::fromRawData((*bytes)->data(), static_cast<qsizetype>((*bytes)->size())))
        || image->isNull())
        throw CompileError("image: failed to decode image " + *s);
    img.image = std::move(image);
    return single(std::move(img));
}

// Functions are keyed by their full dotted name. Only the plain names get a global Func value;
// "grid.cell" and the like exist in functions alone. "page" is the reverse, a global without a
// function, because its settings go through apply_set_rule().
Library build_library()
{
    Library lib;
    lib.functions["grid"] = [](Args &a, EvalContext &c) { return make_grid(a, c, false); };
    lib.functions["table"] = [](Args &a, EvalContext &c) { return make_grid(a, c, true); };
    lib.functions["grid.cell"] = make_cell;
    lib.functions["table.cell"] = make_cell;
    lib.functions["grid.header"] = make_header;
    lib.functions["table.header"] = make_header;
    lib.functions["luma"] = make_luma;
    lib.functions["rgb"] = make_rgb;
    lib.functions["v"] = make_v;
    lib.functions["align"] = make_align;
    lib.functions["strong"] = make_strong;
    lib.functions["image"] = make_image;
    for (const char *f : { "grid", "table", "luma", "rgb", "v", "align", "strong", "image", "page" })
        lib.globals[f] = Func { f };
    // Each of these sets one axis and leaves the other empty.
    lib.globals["left"] = Alignment { HAlign::left, {} };
    lib.globals["center"] = Alignment { HAlign::center, {} };
    lib.globals["right"] = Alignment { HAlign::right, {} };
    lib.globals["start"] = Alignment { HAlign::start, {} };
    lib.globals["end"] = Alignment { HAlign::end, {} };
    lib.globals["top"] = Alignment { {}, VAlign::top };
    lib.globals["horizon"] = Alignment { {}, VAlign::horizon };
    lib.globals["bottom"] = Alignment { {}, VAlign::bottom };
    return lib;
}

// Portrait sizes in millimetres, turned into points by apply_set_rule().
struct Paper {
    const char *name;
    double width_mm, height_mm;
};
constexpr Paper papers[] = { { "a3", 297, 420 }, { "a4", 210, 297 }, { "a5", 148, 210 }, { "us-letter", 215.9, 279.4 },
    { "us-legal", 215.9, 355.6 } };

} // namespace

// Built on the first call and kept until the program ends, so the reference may be held. C++
// guarantees that concurrent first calls build it only once.
const Library &standard_library()
{
    static const Library lib = build_library();
    return lib;
}

// Changes the page settings in ctx for the whole document. It therefore has to run before any
// content, which it checks through content_started, a flag the markup parser sets.
void apply_set_rule(const std::string &callee, Args &args, EvalContext &ctx)
{
    if (callee != "page")
        throw CompileError(fmt::format("set {}: not supported", callee));
    if (ctx.content_started)
        throw CompileError("set page: must come before any content");
    Taker t(args);
    // Points per millimetre: an inch is 72 points or 25.4 mm. A4 comes to about 595.3 by 841.9
    // points.
    constexpr double mm = 72.0 / 25.4;
    if (auto v = t.named("paper")) {
        const auto *s = std::get_if<std::string>(&*v);
        if (!s)
            wrong("page", "paper", *v);
        const Paper *found = nullptr;
        for (const auto &p : papers)
            if (*s == p.name)
                found = &p;
        if (!found)
            throw CompileError(fmt::format("page: unknown paper \"{}\"", *s));
        ctx.page.width = found->width_mm * mm;
        ctx.page.height = found->height_mm * mm;
    }
    // Read after the paper, so an explicit width or height overrides that side of the named format
    // and keeps the other.
    if (auto v = t.named("width"))
        ctx.page.width = to_length("page", "width", *v).resolve(11);
    if (auto v = t.named("height"))
        ctx.page.height = to_length("page", "height", *v).resolve(11);
    // Written as a negated "greater than" so that NaN is refused too, since every comparison with
    // NaN is false.
    if (!(ctx.page.width > 0 && ctx.page.height > 0))
        throw CompileError("page: width and height must be positive");
    if (auto v = t.named("margin")) {
        // A single length replaces all four margins. With a dictionary only the sides its keys
        // cover are copied: (x: 10pt) changes left and right and leaves top and bottom alone.
        const Sides s = to_sides("page", "margin", *v);
        // Sides a dictionary leaves out keep their values.
        if (const auto *d = std::get_if<DictPtr>(&*v)) {
            for (const auto &[k, val] : (*d)->items) {
                (void)val;
                if (k == "left" || k == "x" || k == "rest")
                    ctx.page.margin.left = s.left;
                if (k == "right" || k == "x" || k == "rest")
                    ctx.page.margin.right = s.right;
                if (k == "top" || k == "y" || k == "rest")
                    ctx.page.margin.top = s.top;
                if (k == "bottom" || k == "y" || k == "rest")
                    ctx.page.margin.bottom = s.bottom;
            }
        } else {
            ctx.page.margin = s;
        }
    }
    t.finish();
    ctx.page_set = true;
}

} // namespace typeset
