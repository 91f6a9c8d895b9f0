#pragma once
// Lays evaluated content out on pages: paragraphs wrapped with QTextLayout,
// grids and tables with auto, fixed, ratio and fraction tracks, rows that
// never split and header rows repeated on every page.

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QTextLayout>

#include "report/typeset/content.h"

namespace typeset {

struct TextItem {
    std::shared_ptr<QTextLayout> layout;
    QPointF origin;
};
struct FillItem {
    QRectF rect;
    Color color;
};
struct StrokeItem {
    QLineF line;
    Stroke stroke;
};
struct ImageItem {
    QRectF rect;
    std::shared_ptr<const QImage> image;
};
using Item = std::variant<TextItem, FillItem, StrokeItem, ImageItem>;

struct Page {
    std::vector<Item> items;
};

struct PagedDocument {
    double width = 0, height = 0; // points
    std::vector<Page> pages;
    std::shared_ptr<QImage> measure_device; // the text layouts refer to it
};

struct TextStyle {
    QFont font; // the body font at `size` points
    double size = 11;
};

// Asked between cells and pages; true gives the document up there (the program is ending).
using Stopped = std::function<bool()>;

// Throws CompileError for what cannot be laid out (a colspan wider than the table),
// and when `stopped` says so.
PagedDocument layout_document(const Document &doc, const TextStyle &style, const Stopped &stopped = {});

} // namespace typeset
