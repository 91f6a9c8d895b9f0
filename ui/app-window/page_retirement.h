#pragma once
// Keeps a page its container has dropped until the window has drawn the next
// frame, then deletes it. The container has already taken the page out of
// the window and stopped its bindings and handlers; here its popups are
// closed at once. Deleting a large page takes several milliseconds, which
// then no longer come between the newly chosen page and its first frame.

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
