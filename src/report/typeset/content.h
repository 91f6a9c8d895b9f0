#pragma once
// The evaluated document: content nodes and the values of the code mode.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

namespace typeset {

// An absolute part in points plus a part relative to the font size.
struct Length {
    double pt = 0;
    double em = 0;
    double resolve(double font_size) const { return pt + em * font_size; }
};
struct Ratio {
    double value = 0; // 0.4 for 40%
};
struct Fraction {
    double value = 0;
};
struct Auto { };
struct None { };
struct Color {
    int r = 0, g = 0, b = 0;
};

enum class HAlign { start, left, center, right, end };
enum class VAlign { top, horizon, bottom };
struct Alignment {
    std::optional<HAlign> h;
    std::optional<VAlign> v;
};

struct Node;
using Content = std::vector<Node>;
using ContentPtr = std::shared_ptr<const Content>;

struct Text {
    std::string text; // UTF-8
};
struct Space { };
struct LineBreak { };
struct ParBreak { };
struct Strong {
    ContentPtr body;
};
struct VSpace {
    Length amount;
};
struct AlignNode {
    Alignment align;
    ContentPtr body;
};

// A width or height: auto, an absolute length, or a ratio of the available width.
struct Sizing {
    enum class Kind { automatic, length, ratio } kind = Kind::automatic;
    Length length;
    double ratio = 0;
};
struct ImageNode {
    std::shared_ptr<const QImage> image;
    Sizing width;
    Sizing height;
};

struct Sides {
    Length left, top, right, bottom;
};
struct Stroke {
    double thickness = 1;
    Color color;
};

struct CellNode {
    ContentPtr body;
    int colspan = 1;
    std::optional<Color> fill;
    std::optional<Sides> inset;
    std::optional<Alignment> align;
};
struct HeaderNode {
    std::vector<CellNode> cells;
    bool repeat = true;
};

struct Track {
    enum class Kind { automatic, length, ratio, fraction } kind = Kind::automatic;
    Length length;
    double value = 0; // ratio or fraction
};

struct GridNode {
    bool is_table = false;
    std::vector<Track> columns;
    Length column_gutter, row_gutter;
    Sides inset;
    std::optional<Color> fill;
    std::optional<Stroke> stroke;
    Alignment align;
    std::vector<HeaderNode> headers;
    std::vector<CellNode> cells;
};

struct Node : std::variant<Text, Space, LineBreak, ParBreak, Strong, VSpace, AlignNode, ImageNode, CellNode, HeaderNode,
                  GridNode> {
    using variant::variant;
};

struct PageSetup {
    double width = 595.2756; // A4 in points
    double height = 841.8898;
    Sides margin { { 70.8661 }, { 70.8661 }, { 70.8661 }, { 70.8661 } }; // 2.5 cm
};

struct Document {
    PageSetup page;
    Content body;
};

} // namespace typeset
