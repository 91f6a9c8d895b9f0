#pragma once
// Marks the point after which a part of a new item tree may be built: the
// event loop's next turn after the item was made, or the window's layout of
// the first frame that shows it, whichever comes first. Work started on
// `arrived` then runs in a turn of its own, yet the first frame never shows
// the item without it.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class NextTurn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool arrived READ arrived NOTIFY arrived_changed)

public:
    explicit NextTurn(QQuickItem *parent = nullptr);
    bool arrived() const { return arrived_; }

signals:
    void arrived_changed();

protected:
    void componentComplete() override;
    void updatePolish() override;

private:
    void arrive();
    bool arrived_ = false;
};
