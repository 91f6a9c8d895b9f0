/*
 * Keeps the list of calls that reached a page's logic, and gives the QML cases ways to type,
 * switch the look and read what a table shows. Derived probes record through add, and each change
 * to the list emits calls_changed, so bindings on it are evaluated again. Typing goes in as key
 * events and table rows come from the cells the view has placed, so both follow the path of a real
 * user rather than the models.
 */
#include "page_probe.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

#include "table_model.h"
#include "theme.h"
#include "ui_globals.h"

PageProbe::PageProbe(UiGlobals &globals)
    : globals_(globals)
{
}

void PageProbe::clear()
{
    calls_.clear();
    emit calls_changed();
}

int PageProbe::count(const QString &name) const
{
    return static_cast<int>(calls_named(name).size());
}

QVariantList PageProbe::calls_named(const QString &name) const
{
    QVariantList out;
    for (const QVariant &call : calls_) {
        // An entry with no elements gives an invalid QVariant here, which reads as an empty string
        // and so matches only an empty name.
        if (call.toList().value(0).toString() == name)
            out.append(call);
    }
    return out;
}

void PageProbe::type_text(QObject *item, const QString &text)
{
    auto *quick = qobject_cast<QQuickItem *>(item);
    QQuickWindow *window = quick ? quick->window() : nullptr;
    if (!window)
        return;
    // UCS-4 joins surrogate pairs, so a character outside the basic plane is one key press, not
    // two broken halves.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Qt's key codes are the upper-case Latin-1 characters; other
        // letters come as an unknown key with their text.
        const QString upper = one.toUpper();
        // For "a" the upper case is "A", 0x41, which is Qt::Key_A. For "ł" it is "Ł", 0x141, past
        // Latin-1, so only the text tells the receiver what was typed. The size check catches a
        // letter whose upper case is longer, as "ß" becomes "SS".
        const int key
            = upper.size() == 1 && upper.at(0).unicode() < 0x100 ? int(upper.at(0).unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
        // The window passes the key to its active focus item, so `item` only picks the window and
        // must already have the focus for the text to reach it. Delivery is synchronous, which is
        // why the event can live on the stack.
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
        QCoreApplication::sendEvent(window, &release);
    }
}

void PageProbe::use_dark(bool dark)
{
    globals_.theme()->use_dark_scheme(dark);
}

QString PageProbe::scheme_colour(bool dark, const QString &role) const
{
    const QPalette palette = dark ? Theme::dark_palette() : Theme::light_palette();
    static const QHash<QString, QPalette::ColorRole> roles { { QStringLiteral("button"), QPalette::Button },
        { QStringLiteral("buttonText"), QPalette::ButtonText }, { QStringLiteral("base"), QPalette::Base },
        { QStringLiteral("text"), QPalette::Text }, { QStringLiteral("window"), QPalette::Window },
        { QStringLiteral("windowText"), QPalette::WindowText }, { QStringLiteral("highlight"), QPalette::Highlight } };
    return palette.color(QPalette::Active, roles.value(role, QPalette::NoRole)).name();
}

QVariantMap PageProbe::shown_rows(QObject *table) const
{
    auto *view = table ? table->property("view").value<QQuickItem *>() : nullptr;
    if (!view)
        return {};
    // A negative topRow keeps the loop below from running; the result then has no rows but still
    // the view's height.
    const int top = view->property("topRow").toInt();
    const int bottom = view->property("bottomRow").toInt();
    QVariantList rows;
    // The first cells the view has placed for its rows; a row it keeps for
    // reuse is no row's.
    for (int row = std::max(top, 0); top >= 0 && row <= bottom; ++row) {
        QVariant found;
        QMetaObject::invokeMethod(
            view, "cell_item", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, 0), Q_ARG(QVariant, row));
        auto *cell = found.value<QQuickItem *>();
        if (!cell || !cell->isVisible())
            continue;
        // In the view's coordinates a cell 30 high placed at -30 has its bottom at 0 and is left
        // out; placed at -10 it ends at 20 and is kept, with a top of -10.
        const QRectF at = cell->mapRectToItem(view, QRectF(0, 0, cell->width(), cell->height()));
        // Outside the visible area it shows nothing.
        if (at.bottom() <= 0 || at.top() >= view->height())
            continue;
        rows.append(QVariantMap { { QStringLiteral("row"), row }, { QStringLiteral("text"), cell->property("text") },
            { QStringLiteral("top"), at.top() }, { QStringLiteral("bottom"), at.bottom() } });
    }
    return { { QStringLiteral("rows"), rows }, { QStringLiteral("height"), view->height() } };
}

void PageProbe::add(QVariantList call)
{
    // Wrapped in a QVariant so that the call stays one entry; appending the bare list would splice
    // its elements into calls_.
    calls_.append(QVariant(std::move(call)));
    emit calls_changed();
}

QList<QStringList> PageProbe::table_of(const QVariantList &rows)
{
    QList<QStringList> table;
    for (const QVariant &row : rows)
        table.append(row.toStringList());
    return table;
}

QVariantList PageProbe::rows_of(const TableModel *table)
{
    QVariantList out;
    for (const QStringList &row : table->rows())
        out.append(row);
    return out;
}
