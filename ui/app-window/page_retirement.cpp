#include "page_retirement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

PageRetirement::PageRetirement(QObject *parent)
    : QObject(parent)
{
}

PageRetirement::~PageRetirement()
{
    for (const QPointer<QObject> &page : std::as_const(pages_))
        delete page.data();
}

void PageRetirement::retire(QObject *page, QQuickItem *place)
{
    if (page == nullptr)
        return;
    // A popup of the page is in the window's overlay, not in the page.
    for (QObject *child : page->findChildren<QObject *>()) {
        if (child->inherits("QQuickPopup"))
            QMetaObject::invokeMethod(child, "close");
    }
    QQuickWindow *window = place != nullptr ? place->window() : nullptr;
    if (window == nullptr || !window->isVisible()) {
        page->deleteLater();
        return;
    }
    // The container asked for the page's deletion at the next turn.
    QCoreApplication::removePostedEvents(page, QEvent::DeferredDelete);
    pages_.append(page);
    if (window_ != window) {
        if (window_)
            disconnect(window_, nullptr, this, nullptr);
        window_ = window;
        // Drawn on another thread where the window has a render thread:
        // queued to this one then.
        connect(window, &QQuickWindow::afterRendering, this, &PageRetirement::frame_drawn);
    }
    window->update();
}

int PageRetirement::waiting() const
{
    int n = 0;
    for (const QPointer<QObject> &page : pages_)
        n += page ? 1 : 0;
    return n;
}

void PageRetirement::frame_drawn()
{
    for (const QPointer<QObject> &page : std::as_const(pages_)) {
        if (page)
            page->deleteLater();
    }
    pages_.clear();
}
