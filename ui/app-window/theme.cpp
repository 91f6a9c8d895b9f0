#include "theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include "property_helpers.h"
#include "ui_globals.h"

Theme::Theme(QObject *parent)
    : QObject(parent)
{
    if (qGuiApp != nullptr) {
        qGuiApp->installEventFilter(this);
        refresh();
    }
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().theme());
}

void Theme::use_dark_scheme(bool dark)
{
    if (qGuiApp == nullptr)
        return;
    QGuiApplication::setPalette(dark ? dark_palette() : light_palette());
    // The palette change event arrives synchronously, but be sure.
    refresh();
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    else if (event->type() == QEvent::Show) {
        // Any Quick window (a test's, a screenshot's) takes the scheme too.
        if (auto *window = qobject_cast<QQuickWindow *>(watched); window != nullptr && !windows_.contains(window))
            follow(window);
    } else if (event->type() == QEvent::ThemeChange && qobject_cast<QWindow *>(watched) != nullptr)
        // The system switched between light and dark: follow it (once per
        // change, though every window hears of it).
        QMetaObject::invokeMethod(
            this, [] { apply_system_scheme(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void Theme::apply_system_scheme()
{
    if (qGuiApp == nullptr)
        return;
    // Our palette hides the platform's; drop it to read what the system says.
    if (qEnvironmentVariableIsEmpty("TLG_COLOR_SCHEME"))
        QGuiApplication::setPalette(QPalette());
    const bool dark = startup_scheme_is_dark();
    const QPalette wanted = dark ? dark_palette() : light_palette();
    if (QGuiApplication::palette() != wanted)
        QGuiApplication::setPalette(wanted);
}

namespace {

// The roles of a Quick palette, by the names its colour groups give them.
const std::pair<const char *, QPalette::ColorRole> palette_roles[] = {
    { "window", QPalette::Window },
    { "windowText", QPalette::WindowText },
    { "base", QPalette::Base },
    { "alternateBase", QPalette::AlternateBase },
    { "text", QPalette::Text },
    { "placeholderText", QPalette::PlaceholderText },
    { "button", QPalette::Button },
    { "buttonText", QPalette::ButtonText },
    { "brightText", QPalette::BrightText },
    { "light", QPalette::Light },
    { "midlight", QPalette::Midlight },
    { "mid", QPalette::Mid },
    { "dark", QPalette::Dark },
    { "shadow", QPalette::Shadow },
    { "highlight", QPalette::Highlight },
    { "highlightedText", QPalette::HighlightedText },
    { "link", QPalette::Link },
    { "linkVisited", QPalette::LinkVisited },
    { "toolTipBase", QPalette::ToolTipBase },
    { "toolTipText", QPalette::ToolTipText },
};

const std::pair<const char *, QPalette::ColorGroup> palette_groups[] = {
    { "active", QPalette::Active },
    { "inactive", QPalette::Inactive },
    { "disabled", QPalette::Disabled },
};

} // namespace

void Theme::apply_palette(QQuickWindow *window)
{
    // The window's palette is a Quick palette object with one object per
    // colour group; set through their properties, Quick passes it on to
    // every item and popup of the window, now and when they are created.
    auto *palette = window->property("palette").value<QObject *>();
    if (palette == nullptr)
        return;
    const QPalette colours = QGuiApplication::palette();
    for (const auto &[group_name, group] : palette_groups) {
        auto *colour_group = palette->property(group_name).value<QObject *>();
        if (colour_group == nullptr)
            continue;
        for (const auto &[role_name, role] : palette_roles)
            colour_group->setProperty(role_name, colours.color(group, role));
    }
}

void Theme::follow(QQuickWindow *window)
{
    if (window == nullptr)
        return;
    windows_.removeAll(nullptr);
    if (!windows_.contains(window))
        windows_.append(window);
    apply_palette(window);
}

void Theme::refresh()
{
    for (QQuickWindow *window : std::as_const(windows_))
        if (window != nullptr)
            apply_palette(window);
    if (ui::assign(dark_, is_dark(QGuiApplication::palette())))
        emit dark_changed();
}

bool Theme::is_dark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool Theme::startup_scheme_is_dark()
{
    const QByteArray scheme = qgetenv("TLG_COLOR_SCHEME").trimmed().toLower();
    if (scheme == "dark")
        return true;
    if (scheme == "light")
        return false;
    return qGuiApp != nullptr && is_dark(QGuiApplication::palette());
}

namespace {

QPalette make_palette(const char *window, const char *text, const char *base, const char *alternate, const char *button,
    const char *light, const char *mid, const char *dark, const char *highlight, const char *highlighted_text,
    const char *disabled_text)
{
    QPalette p;
    const QColor text_colour(text);
    p.setColor(QPalette::Window, QColor(window));
    p.setColor(QPalette::WindowText, text_colour);
    p.setColor(QPalette::Base, QColor(base));
    p.setColor(QPalette::AlternateBase, QColor(alternate));
    p.setColor(QPalette::ToolTipBase, QColor(base));
    p.setColor(QPalette::ToolTipText, text_colour);
    p.setColor(QPalette::PlaceholderText, QColor(disabled_text));
    p.setColor(QPalette::Text, text_colour);
    p.setColor(QPalette::Button, QColor(button));
    p.setColor(QPalette::ButtonText, text_colour);
    p.setColor(QPalette::BrightText, QColor("#ff5555"));
    p.setColor(QPalette::Light, QColor(light));
    p.setColor(QPalette::Midlight, QColor(button).lighter(110));
    p.setColor(QPalette::Mid, QColor(mid));
    p.setColor(QPalette::Dark, QColor(dark));
    p.setColor(QPalette::Shadow, QColor("#000000"));
    p.setColor(QPalette::Highlight, QColor(highlight));
    p.setColor(QPalette::HighlightedText, QColor(highlighted_text));
    p.setColor(QPalette::Link, QColor(highlight));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, QColor(disabled_text));
    return p;
}

} // namespace

QPalette Theme::light_palette()
{
    // The highlight is deep enough that the style's focus edge, derived from
    // it, stays dark too (a lighter one is raised to a pale blue).
    return make_palette("#fafafa", "#000000", "#ffffff", "#f0f0f0", "#ededed", "#ffffff", "#b8b8b8", "#9a9a9a",
        "#2d62c4", "#ffffff", "#8c8c8c");
}

QPalette Theme::dark_palette()
{
    // A light highlight under dark text: the focus edge the style derives
    // from it then stands out from the dark surfaces, as a deep one cannot.
    return make_palette("#1c1c1c", "#e8e8e8", "#262626", "#2e2e2e", "#3d3d3d", "#4a4a4a", "#2a2a2a", "#141414",
        "#6aa0f2", "#000000", "#7a7a7a");
}

QColor Theme::indicator_colour(bool dark)
{
    return QColor(dark ? "#a0a0a0" : "#666666");
}

QColor Theme::scroll_track_colour(bool dark)
{
    return QColor(dark ? "#454545" : "#cccccc");
}
