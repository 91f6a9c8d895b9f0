#include "popup_wheel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>

void PopupWheel::watch(QQuickItem *item)
{
    // Installed again, a filter moves to the front.
    if (item && item->window())
        item->window()->installEventFilter(this);
}

bool PopupWheel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window || !over_popup_above_modal(window, static_cast<QWheelEvent *>(event)->position()))
        return false;
    // The window's own delivery, past the overlay's filter: the popup's items
    // take the wheel, and its item takes whatever they leave.
    static_cast<QObject *>(window)->event(event);
    return true;
}

bool PopupWheel::over_popup_above_modal(QQuickWindow *window, const QPointF &at)
{
    QQuickItem *overlay = nullptr;
    for (QQuickItem *child : window->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    }
    if (!overlay || !overlay->isVisible())
        return false;
    // Its children, popups' items and their dimmers, bottom to top.
    QList<QQuickItem *> stack = overlay->childItems();
    std::stable_sort(stack.begin(), stack.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    bool hit = false;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        QQuickItem *item = *it;
        if (!item->isVisible())
            continue;
        QObject *popup = item->inherits("QQuickPopupItem") ? item->parent() : nullptr;
        const bool modal = popup && popup->property("modal").toBool();
        if (hit) {
            // One the overlay would let eat the wheel.
            if (modal)
                return true;
            continue;
        }
        if (!item->contains(item->mapFromScene(at))) {
            // A modal popup above the one under the pointer keeps the wheel from it.
            if (modal)
                return false;
            continue;
        }
        // Under the pointer: a popup, and not modal or not alone.
        if (!popup)
            return false;
        hit = true;
    }
    return false;
}
