#pragma once
// The toolkit's overlay (Qt 6.4) filters the window's wheel events and lets
// every modal popup shown eat one that lands outside its own items, whatever
// is stacked above it. So a popup opened over a modal one (a picker's list
// in a dialog) never gets the wheel, though it takes clicks, which follow the
// stacking. Put on the window ahead of the overlay's filter, this hands a
// wheel over a popup stacked above every modal popup straight to the
// window's delivery, which gives it to that popup; every other wheel is left
// to the overlay, so a modal popup still keeps it from what lies below.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

class PopupWheel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PopupWheel(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    // Puts the filter on the window that shows `item`, ahead of the overlay's
    // (which the toolkit makes with the window's first popup).
    Q_INVOKABLE void watch(QQuickItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool over_popup_above_modal(QQuickWindow *window, const QPointF &at);
};
