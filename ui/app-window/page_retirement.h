#pragma once
// Keeps a page its container has dropped until the window has drawn the next
// frame, then deletes it. The container's Loader has already taken the page
// out of the window, hidden it and cleared its QML context, so none of its
// bindings or signal handlers (those of its Connections included) runs again;
// its C++ parts (a table view following its model) go on until it is
// deleted. Here its popups are closed at once. Deleting a large page takes
// several milliseconds, which then no longer come between the newly chosen
// page and its first frame.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

class PageRetirement : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PageRetirement(QObject *parent = nullptr);
    ~PageRetirement() override;

    // `page` has left `place` (its container); without a window that will
    // draw, it goes at the next turn as before.
    Q_INVOKABLE void retire(QObject *page, QQuickItem *place);
    // Pages waiting for the next frame.
    Q_INVOKABLE int waiting() const;

private:
    void frame_drawn();
    QList<QPointer<QObject>> pages_;
    QPointer<QQuickWindow> window_;
};
