/*
 * Carries a report from markup to PDF bytes: options become an environment, the main source is
 * evaluated and laid out into pages, and the pages are painted through Qt into a memory buffer.
 * The environment serves the compile step alone; the export needs just the paged document. Markup
 * errors arrive as exceptions and leave as texts, and a caller can give up either step through
 * `stopped`.
 */
#include "report/typeset/compile.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>

#include "common/logging.h"
#include "report/typeset/evaluate.h"
#include "report/typeset/value.h"

#ifndef TLG_PACKAGE_REGISTRY_URL
// Takes effect only when the build defines no registry of its own, and is used only when the
// options leave the address empty.
#define TLG_PACKAGE_REGISTRY_URL "https://packages.temporion.example/"
#endif

namespace typeset {

// An empty registry address selects the default, but a cache directory counts as given as soon as
// it is set. The clock is not filled in here, so the environment takes the system time.
std::unique_ptr<TypesettingEnvironment> make_environment(std::string markup, const report::TypesettingOptions &options)
{
    EnvironmentConfig config;
    config.root = options.root_dir;
    config.package_cache_dir
        = options.package_cache_dir ? std::filesystem::path(*options.package_cache_dir) : default_package_cache_dir();
    config.fetch.registry_url = options.registry_url.empty() ? TLG_PACKAGE_REGISTRY_URL : options.registry_url;
    config.fetch.ca_file = options.ca_file;
    return std::make_unique<TypesettingEnvironment>(std::move(markup), std::move(config));
}

tl::expected<PagedDocument, std::string> compile(TypesettingEnvironment &env, const Stopped &stopped)
{
    auto main = env.source(env.main());
    if (!main)
        return tl::unexpected(main.error().message());
    TextStyle style;
    // The body face: a serif with Polish letters and the dashes.
    std::optional<std::size_t> face;
    // The first installed family wins; later names are tried only while none has been found.
    for (const char *family : { "Liberation Serif", "DejaVu Serif", "DejaVu Sans" })
        if (!face)
            face = env.find_family(QString::fromLatin1(family));
    std::optional<QFont> font = face ? env.font(*face) : std::nullopt;
    if (!font)
        return tl::unexpected(std::string("no usable font found"));
    // By family only, so that bold text finds the bold face rather than a synthetic one.
    style.font = QFont(font->family());
    // The font rebuilt from its family name does not carry over the size the environment loaded it
    // with.
    style.font.setPointSizeF(style.size);
    // Hinting would fit glyph widths to a pixel grid, while line measures have to hold for a PDF,
    // which has none.
    style.font.setHintingPreference(QFont::PreferNoHinting);
    style.font.setKerning(true);
    try {
        const Document doc = evaluate(**main, env);
        return layout_document(doc, style, stopped);
    } catch (const CompileError &e) {
        tlg::logging::get(tlg::logging::report)->debug("typesetting failed: {}", e.what());
        return tl::unexpected(std::string(e.what()));
    }
}

tl::expected<std::string, std::string> export_pdf(const PagedDocument &doc, const Stopped &stopped)
{
    QByteArray bytes;
    {
        // The inner scope destroys painter, writer and buffer before `bytes` is read, so nothing
        // is still writing into it.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return tl::unexpected(std::string("cannot open the output buffer"));
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so layout coordinates are drawn
        // unscaled: an A4 page is about 595 by 842 units.
        writer.setResolution(72);
        // Written as a negated comparison so that a NaN size is refused as well.
        if (!(doc.width > 0 && doc.height > 0)
            || !writer.setPageSize(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Point)))
            return tl::unexpected(std::string("invalid page size"));
        // The painter's origin lies inside the writer's margins; with none it is the corner of the
        // page.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setCreator(QStringLiteral("tlg_desk"));
        QPainter painter;
        if (!painter.begin(&writer))
            return tl::unexpected(std::string("cannot start the PDF painter"));
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            if (stopped && stopped())
                return tl::unexpected(std::string("drawing stopped"));
            // Starting the painter already opens the first page, so three pages need two calls.
            if (p > 0 && !writer.newPage())
                return tl::unexpected(std::string("cannot start a new page"));
            // Items are painted in list order, so a later one covers an earlier one.
            for (const auto &item : doc.pages[p].items) {
                if (const auto *t = std::get_if<TextItem>(&item)) {
                    painter.setPen(Qt::black);
                    t->layout->draw(&painter, t->origin);
                } else if (const auto *f = std::get_if<FillItem>(&item)) {
                    painter.fillRect(f->rect, QColor(f->color.r, f->color.g, f->color.b));
                } else if (const auto *s = std::get_if<StrokeItem>(&item)) {
                    QPen pen(QColor(s->stroke.color.r, s->stroke.color.g, s->stroke.color.b), s->stroke.thickness);
                    // A square cap lengthens each end by half the thickness, so strokes meeting at
                    // a corner leave no notch.
                    pen.setCapStyle(Qt::SquareCap);
                    painter.setPen(pen);
                    painter.drawLine(s->line);
                } else if (const auto *i = std::get_if<ImageItem>(&item)) {
                    painter.drawImage(i->rect, *i->image);
                }
            }
        }
        // Ended by hand because the destructor could not report a failure.
        if (!painter.end())
            return tl::unexpected(std::string("cannot finish the PDF"));
    }
    if (bytes.isEmpty())
        return tl::unexpected(std::string("the PDF is empty"));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace typeset
