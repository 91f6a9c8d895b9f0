// The typesetting layer: what it accepts, what it refuses, and how it lays
// tables out (tracks, spans, fills, centring, wrapping, pages).

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "report/typeset/compile.h"
#include "report_fixture.h"

namespace {

struct Compiled {
    tl::expected<typeset::PagedDocument, std::string> doc;
};

// Builds the environment from the markup and compiles it. Refused markup comes back as the error
// string of the result, not as an exception or a test failure, so each caller decides which
// outcome it wants. `root` becomes the root folder of the options, which matters once a document
// names an image.
tl::expected<typeset::PagedDocument, std::string> compile(const std::string &markup, const std::string &root = ".")
{
    report::TypesettingOptions options;
    options.root_dir = root;
    auto env = typeset::make_environment(markup, options);
    return typeset::compile(*env);
}

// Compiles with `dir` as the root folder and writes the exported bytes to t.pdf in it. The path is
// usable only while `dir` lives, and a second call with the same folder replaces the file. If the
// markup does not compile, the failure is recorded here and an empty path is returned.
std::string pdf_of(const std::string &markup, const test::TempFolder &dir)
{
    auto doc = compile(markup, dir.path().string());
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    if (!doc)
        return {};
    auto bytes = typeset::export_pdf(*doc);
    EXPECT_TRUE(bytes);
    const auto path = dir.file("t.pdf");
    std::ofstream(path, std::ios::binary) << *bytes;
    return path;
}

// One text item of a page as the checks see it, measured in page coordinates, so a box can be
// compared directly with margins and column edges.
struct Text {
    QString text;
    QRectF box; // of all its lines, on the page
    int lines;
};
// Keeps the order of the page's items. The header checks rely on that order when they index the
// result instead of searching it.
std::vector<Text> texts(const typeset::Page &page)
{
    std::vector<Text> out;
    for (const auto &item : page.items)
        if (const auto *t = std::get_if<typeset::TextItem>(&item)) {
            // A null rectangle united with another gives the other one, so the first line sets the
            // box and the page's corner is not drawn into it.
            QRectF box;
            for (int i = 0; i < t->layout->lineCount(); ++i) {
                const auto line = t->layout->lineAt(i);
                // The natural width is how far the text itself reaches, not the room the line was
                // given. That makes `box.right()` the real end of the text, which the wrapping
                // checks need.
                box |= QRectF(t->origin + line.position(), QSizeF(line.naturalTextWidth(), line.height()));
            }
            out.push_back({ t->layout->text(), box, t->layout->lineCount() });
        }
    return out;
}
// Returns the first item whose whole text equals `s`, as a reference into `all`, so the vector
// must outlive the result. When nothing matches, the failure is recorded and an empty static item
// is returned, which lets the caller's further checks run.
const Text &find(const std::vector<Text> &all, const QString &s)
{
    for (const auto &t : all)
        if (t.text == s)
            return t;
    static Text none;
    ADD_FAILURE() << "no text " << s.toStdString();
    return none;
}

TEST(Typeset, RefusesEverythingOutsideItsSubset)
{
    // Each string is a complete document, with one thing wrong with it: a construct the layer does
    // not know, a bracket or quote left open, a missing or repeated argument, or a value out of
    // range. For example, a cell spanning 3 columns is put in a table of 2.
    const char *docs[] = {
        "#let x = 1",
        "#import \"@firma/x:1.0.0\": *",
        "#show heading: none",
        "_emphasis_",
        "`raw`",
        "$x + 1$",
        "= Heading",
        "- list item",
        "+ numbered",
        "1. numbered",
        "see @ref",
        "<label>",
        "[bracket] in markup",
        "text ] more",
        "*unclosed strong",
        "#align(center)[unclosed",
        "#foo(1)",
        "#table.row(1)",
        "#set text(size: 12pt)",
        "#set page(paper: \"a9\")",
        "Hello #set page(paper: \"a4\")",
        "#page(paper: \"a4\")",
        "#grid(colums: 2)",
        "#table(columns: 2, table.cell(colspan: 3)[a])",
        "#table(columns: 2, table.cell(rowspan: 2)[a])",
        "#table(columns: 2, [a], table.header([h]))",
        "#table(columns: 2, stroke: (paint: red))",
        "#v(1)",
        "#v(2px)",
        "#luma(300)",
        "#image(\"missing.png\")",
        "#image(\"logo.png\", fit: \"cover\")",
        "#table(columns: (1fr, auto)",
        "#table(columns: (1fr auto))",
        "#table(\"unclosed)",
        "#table(columns: 2, [a], [b], inset: (diagonal: 2pt))",
        "#align(center)",
        "#align(center + left)[x]",
        "\\u{zz}",
        "#{ 1 + 2 }",
        "#table(columns: 2, ..args)",
        "#x",
        "#table(columns: 2, columns: 3)",
        "#\"string\"",
        "/* unclosed comment",
        "#set page(width: 0pt)",
        "#set page(height: -10mm)",
    };
    for (const char *doc : docs) {
        // Only the refusal is checked, not its message; the markup is printed so that a document
        // wrongly accepted can be told from the others.
        auto got = compile(doc);
        EXPECT_FALSE(got) << doc;
    }
}

TEST(Typeset, NestingDeeperThan256LevelsIsACompileError)
{
    // Joins `n` copies of `s`; with `n` 0 the result is empty.
    auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Each document nests `levels` delimiters: an argument list holding parentheses,
    // content blocks inside content blocks, an argument list holding negations.
    const std::function<std::string(int)> kinds[] = {
        [&](int levels) { return "#v(" + repeat("(", levels - 1) + "1em" + repeat(")", levels - 1) + ")"; },
        [&](int levels) { return repeat("#strong[", levels) + "x" + repeat("]", levels); },
        [&](int levels) { return "#v(" + repeat("-", levels - 1) + "1em)"; },
    };
    for (const auto &doc : kinds) {
        // The outer delimiter counts as a level too: for 256 the first kind writes `#v(` and 255
        // further parentheses. 256 must compile and 257 must not, which pins the limit from both
        // sides. `doc(3)` is only a short sample of the kind for the failure message, as the real
        // document would be unreadable.
        EXPECT_TRUE(compile(doc(256))) << doc(3);
        const auto deeper = compile(doc(257));
        ASSERT_FALSE(deeper) << doc(3);
        EXPECT_NE(deeper.error().find("maximum nesting depth of 256 exceeded"), std::string::npos) << deeper.error();
        // A depth far past the limit must end in an ordinary error as well, not only the first
        // level beyond it.
        EXPECT_FALSE(compile(doc(5000))) << doc(3);
    }
}

TEST(Typeset, AcceptsTheSubsetAndPrintsItsText)
{
    test::TempFolder dir;
    const auto path
        = pdf_of("Zażółć *gęślą* jaźń \\ druga -- linia --- koniec\n"
                 "\\#nie \\*kod\\* \\[ \\] \\\\ \\u{41}~B // komentarz\n"
                 "/* blok */ po\n\n"
                 "Nowy akapit #strong[mocny] #align(right)[prawo]\n"
                 "#table(columns: (20mm, 30%, auto, 1fr), gutter: 2pt, inset: (x: 3pt, y: 1pt), "
                 "align: center + horizon, fill: rgb(\"#eeeeee\"), \"a\", [b], table.cell(align: right)[c], 7)",
            dir);
    const auto text = test::pdf_text(path);
    for (const char *s : { "Zażółć gęślą jaźń", "druga – linia — koniec", "#nie *kod* [ ] \\ A", "B po",
             "Nowy akapit mocny", "prawo", "a", "b", "c", "7" })
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(text.find("komentarz"), std::string::npos);
    EXPECT_EQ(text.find("blok"), std::string::npos);
    // The extracted text cannot show weight, so the strong parts are checked through the file's
    // font list, which must name a bold font.
    const auto fonts = test::run({ "pdffonts", path });
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

TEST(Typeset, ExportRefusesAPageItCannotDescribe)
{
    auto doc = compile("tekst");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(typeset::export_pdf(*doc));
    // The compiler refuses a zero page width in the markup, so the exporter's own check is reached
    // by changing the finished document. The same document was exported just before, which leaves
    // the width as the only cause of the error.
    doc->width = 0;
    auto bytes = typeset::export_pdf(*doc);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "invalid page size");
}

TEST(Typeset, TableTracksSpansFillsAndCentring)
{
    auto doc = compile("#set page(width: 200pt, height: 400pt, margin: 10pt)\n"
                       "#table(columns: (auto, 50pt, 1fr), inset: 5pt, align: horizon,\n"
                       "  table.cell(colspan: 3, fill: luma(220), [Tytuł]),\n"
                       "  [Ab], [jeden \\ dwa \\ trzy], [x],\n"
                       "  table.cell(colspan: 2)[span], [],\n"
                       ")");
    ASSERT_TRUE(doc) << doc.error();
    // The page has room for the whole table, so the checks below need to look at the first page
    // only.
    ASSERT_EQ(doc->pages.size(), 1u);
    const auto all = texts(doc->pages[0]);
    const auto &ab = find(all, "Ab");
    // A forced line break stays inside one text item, as Qt's line separator character, so the
    // three lines are found as one text and not as three.
    const auto &three = find(all, QString("jeden") + QChar::LineSeparator + "dwa" + QChar::LineSeparator + "trzy");
    const auto &x = find(all, "x");
    const auto &span = find(all, "span");
    EXPECT_EQ(three.lines, 3);
    // Content starts one inset in from the cell's edge; the fr column takes the rest.
    EXPECT_NEAR(ab.box.left(), 15, 0.5);
    const double col2 = ab.box.width() + 10 + 10; // page margin + auto width
    EXPECT_NEAR(three.box.left(), col2 + 5, 0.5);
    // The second column is 50pt wide whatever it holds, so the third starts at `col2` + 50 and its
    // text one 5pt inset further.
    EXPECT_NEAR(x.box.left(), col2 + 50 + 5, 0.5);
    EXPECT_NEAR(span.box.left(), 15, 0.5);
    // One-line cells sit at the vertical middle of the three-line row.
    EXPECT_NEAR(ab.box.center().y(), three.box.center().y(), 1.0);
    EXPECT_NEAR(x.box.center().y(), three.box.center().y(), 1.0);
    // The fill covers the whole width of the spanning header cell.
    std::vector<QRectF> fills;
    // Collects the rightmost end of the border lines; 0 lies left of the margin, so any line drawn
    // replaces it.
    double right = 0;
    for (const auto &item : doc->pages[0].items) {
        if (const auto *f = std::get_if<typeset::FillItem>(&item)) {
            fills.push_back(f->rect);
            EXPECT_EQ(f->color.r, 220);
        }
        if (const auto *s = std::get_if<typeset::StrokeItem>(&item))
            right = std::max(right, std::max(s->line.x1(), s->line.x2()));
    }
    // Only the title cell asks for a fill, so a second one would mean that it leaked into other
    // cells or was painted once per spanned column.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(fills[0].left(), 10, 0.01);
    // The page is 200pt wide with 10pt margins: 200 - 2 * 10 = 180, from x = 10 to x = 190.
    EXPECT_NEAR(fills[0].width(), 180, 0.01);
    EXPECT_NEAR(right, 190, 0.01); // the table spans the page's content width
}

TEST(Typeset, LongTextWrapsInsideItsCell)
{
    std::string cell;
    for (int i = 0; i < 40; ++i)
        cell += "słowo ";
    // Two kinds of long text share the table: words with spaces to break at, and 300 letters
    // without one, which have to be broken inside the word. The second stands in a spanning cell,
    // so its limit is the width of both columns.
    auto doc = compile("#set page(width: 200pt, height: 600pt, margin: 10pt)\n#table(columns: (auto, 1fr), [k], ["
        + cell + "], table.cell(colspan: 2)[" + std::string(300, 'x') + "])");
    ASSERT_TRUE(doc) << doc.error();
    for (const auto &t : texts(doc->pages[0])) {
        EXPECT_GE(t.box.left(), 10 - 0.01) << t.text.toStdString();
        EXPECT_LE(t.box.right(), 190 + 0.01) << t.text.toStdString();
        // Leaves out the one-letter "k", which needs a single line; the two long texts must take
        // more than three.
        if (t.text.size() > 1) {
            EXPECT_GT(t.lines, 3) << t.text.toStdString();
        }
    }
}

TEST(Typeset, AutoColumnsAreAsWideAsTheirWidestUnbreakableContent)
{
    // Insets in eighths of a point put content plus insets on the hundredths the
    // column widths are rounded to and between them; each word sizes its own
    // column, at every place of a row of eight columns as in a report.
    const char *words[] = { "SUMA", "Koniec", "Początek", "00:00:00", "Wyjście", "Mi", "ił" };
    // Must match both the number of words and the number of `auto` columns in the markup below;
    // the eighth column takes the remaining width and stays empty.
    constexpr int count = 7;
    std::string doc = "#set page(width: 595pt, height: 842pt, margin: 14pt)\n";
    int tables = 0;
    // 65 insets from 0 to 8pt, each with the shifts 0, 3 and 6, make 195 tables.
    for (int k = 0; k <= 64; ++k)
        for (int shift = 0; shift < count; shift += 3) {
            doc += "#table(columns: (auto, auto, auto, auto, auto, auto, auto, 1fr), inset: " + std::to_string(k / 8.0)
                + "pt,\n";
            for (int i = 0; i < count; ++i)
                doc += std::string("[") + words[(i + shift + k) % count] + "], ";
            doc += "[])\n";
            ++tables;
        }
    auto got = compile(doc);
    ASSERT_TRUE(got) << got.error();
    int seen = 0;
    for (const auto &page : got->pages)
        for (const auto &t : texts(page)) {
            // A column rounded to slightly less than its word needs would push part of the word
            // onto a second line.
            EXPECT_EQ(t.lines, 1) << t.text.toStdString();
            ++seen;
        }
    // 195 tables of 7 words make 1365 texts. The empty last cell must add none.
    EXPECT_EQ(seen, tables * count);
    // Read back from the file, every word stands whole (cells without inset run together there).
    test::TempFolder dir;
    const auto text = test::pdf_text(pdf_of(doc, dir));
    for (const std::string w : words) {
        int found = 0;
        // No word occurs inside another or across the join of two neighbours, so even where cells
        // run together each word is found once per table, 195 times.
        for (auto at = text.find(w); at != std::string::npos; at = text.find(w, at + 1))
            ++found;
        EXPECT_EQ(found, tables) << w;
    }
}

TEST(Typeset, RowsNeverSplitAndEveryHeaderRowRepeats)
{
    std::string doc = "#set page(width: 300pt, height: 300pt, margin: 20pt)\n"
                      "Tekst nad tabelą\n"
                      "#table(columns: 2,\n"
                      "  table.header([H1], [H1b]),\n"
                      "  table.header(table.cell(colspan: 2)[H2]),\n";
    // Each seventh row, from r0 on, is three lines high. The uneven heights move the page breaks
    // to different places in the run of rows.
    for (int i = 0; i < 60; ++i)
        doc += "[r" + std::to_string(i) + "], [" + (i % 7 == 0 ? "a \\ b \\ c" : "v") + "],\n";
    doc += ")";
    auto got = compile(doc);
    ASSERT_TRUE(got) << got.error();
    // At least four pages, so the headers are also checked on pages that the table neither starts
    // nor ends on.
    ASSERT_GT(got->pages.size(), 3u);
    int rows = 0;
    for (std::size_t p = 0; p < got->pages.size(); ++p) {
        const auto all = texts(got->pages[p]);
        ASSERT_GE(all.size(), 3u);
        // The first page begins with the paragraph above the table, which moves its header texts
        // one place on.
        const std::size_t first = p == 0 ? 1 : 0;
        EXPECT_EQ(all[first].text, "H1") << p;
        EXPECT_EQ(all[first + 1].text, "H1b") << p;
        EXPECT_EQ(all[first + 2].text, "H2") << p;
        for (const auto &t : all) {
            EXPECT_GE(t.box.top(), 20 - 0.3 * 11); // ascenders may rise above the first line's top edge
            EXPECT_LE(t.box.bottom(), 280 + 0.01) << "page " << p << " " << t.text.toStdString();
            // Among these texts only the row labels start with "r", so the sum of 60 shows that no
            // row is lost or repeated along with the headers.
            rows += t.text.startsWith("r");
        }
        // Every cell's border lies inside the content box: no row runs past the page.
        for (const auto &item : got->pages[p].items) {
            if (const auto *s = std::get_if<typeset::StrokeItem>(&item)) {
                EXPECT_LE(std::max(s->line.y1(), s->line.y2()), 280 + 0.01);
            }
        }
    }
    EXPECT_EQ(rows, 60);
    EXPECT_EQ(texts(got->pages[1])[0].text, "H1"); // the text above the table is not repeated
}

TEST(Typeset, ContentThatCannotStandOnAPageIsACompileError)
{
    std::string tall;
    // 80 forced lines against the 260pt between the margins leave 3.25pt a line, far less than the
    // default text needs.
    for (int i = 0; i < 80; ++i)
        tall += "wiersz \\ ";
    const std::string page = "#set page(width: 300pt, height: 300pt, margin: 20pt)\n";
    // The errors are compared whole, so each case must fail for its own reason. In the last one
    // the columns add up to 300pt, while the page offers 300 - 2 * 20 = 260pt.
    struct Case {
        const char *what;
        std::string doc;
        std::string error;
    } cases[] = {
        { "a row taller than a page",
            "#table(columns: 2, table.header([H], [G]), [a], [b], [x], [" + tall + "], [c], [d])",
            "a table row and the table's header rows are taller than a page" },
        { "a row without headers", "Tekst\n#table(columns: 2, [a], [" + tall + "])",
            "a table row and the table's header rows are taller than a page" },
        { "header rows taller than a page", "#table(columns: 2, table.header([H], [" + tall + "]), [a], [b])",
            "the header rows of a table are taller than a page" },
        { "a paragraph taller than a page", tall, "a block is taller than a page" },
        { "a column wider than the page", "#table(columns: (100pt, 200pt), [a], [b])",
            "content is wider than the page" },
    };
    for (const auto &c : cases) {
        auto got = compile(page + c.doc);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error(), c.error) << c.what;
    }
    // What only just fits still compiles: rows that fill the page exactly, and a table starting
    // low on a page moves whole to the next.
    auto fits = compile(page + "Tekst\n#v(200pt)\n#table(columns: 2, table.header([H], [G]), [a], [wiersz \\ wiersz])");
    // The spacer takes 200 of the 260pt, which leaves less than 60pt under the paragraph. The
    // header and the two-line row do not fit there, and the header must not stay behind alone,
    // hence two pages.
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(fits->pages.size(), 2u);
}

TEST(Typeset, ImageWidthIsARatioOfTheAvailableWidth)
{
    test::TempFolder dir;
    // Twice as wide as high, so the height expected below follows from the width only if the
    // proportions are kept.
    QImage img(300, 150, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(QString::fromStdString(dir.file("logo.png"))));
    report::TypesettingOptions options;
    options.root_dir = dir.path().string();
    auto env = typeset::make_environment("#set page(width: 220pt, height: 300pt, margin: 10pt)\n"
                                         "#grid(columns: (1fr, auto), [lewa], [#image(\"logo.png\", width: 40%)])",
        options);
    auto doc = typeset::compile(*env);
    ASSERT_TRUE(doc) << doc.error();
    // Points into the document's own items, so `doc` has to stay alive and unchanged while it is
    // used.
    const typeset::ImageItem *image = nullptr;
    for (const auto &item : doc->pages[0].items)
        if (const auto *i = std::get_if<typeset::ImageItem>(&item))
            image = i;
    ASSERT_TRUE(image);
    // The 40% counts from the 200pt between the margins, not from the `auto` column, whose width
    // depends on the image itself: 0.4 * 200 = 80, and half of that is the height.
    EXPECT_NEAR(image->rect.width(), 80, 0.01);
    EXPECT_NEAR(image->rect.height(), 40, 0.01);
    EXPECT_NEAR(image->rect.right(), 210, 0.01); // the auto column sits at the right edge
    EXPECT_NEAR(image->rect.top(), 10, 0.01);
}

} // namespace
