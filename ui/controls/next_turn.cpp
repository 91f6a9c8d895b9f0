#include "next_turn.h"

#include <QMetaObject>

NextTurn::NextTurn(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void NextTurn::componentComplete()
{
    QQuickItem::componentComplete();
    QMetaObject::invokeMethod(this, &NextTurn::arrive, Qt::QueuedConnection);
    // A window lays out what it polishes before it draws, so a frame that
    // comes before the next turn still finds the work done.
    polish();
}

void NextTurn::updatePolish()
{
    arrive();
}

void NextTurn::arrive()
{
    if (arrived_)
        return;
    arrived_ = true;
    emit arrived_changed();
}
