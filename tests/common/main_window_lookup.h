#pragma once
// The program's main window among the top-level windows, for tests that
// drive the whole program; nullptr while there is none. And the message box
// the window shows, found as the user sees it.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace test {

inline QQuickWindow *main_window()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *q = qobject_cast<QQuickWindow *>(w); q && q->objectName() == QLatin1String("main_window"))
            return q;
    return nullptr;
}

// The shown item named `name` under `item` (popups included when `item` is
// the window's root), or null.
inline QQuickItem *shown_item_named(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = shown_item_named(child, name))
            return found;
    return nullptr;
}

// What the message box over the window says; empty while none is shown.
inline QString shown_message(QQuickWindow *window)
{
    QQuickItem *text = window ? shown_item_named(window->contentItem(), QStringLiteral("message_box_text")) : nullptr;
    return text ? text->property("text").toString() : QString();
}

} // namespace test
