/*
 * Keeps one text shown and the others in order behind it; waiting_ has entries only while shown_
 * is not empty.
 */
#include "message_queue.h"

#include "property_helpers.h"
#include "ui_globals.h"

MessageQueue::MessageQueue(QObject *parent)
    : QObject(parent)
{
}

MessageQueue *MessageQueue::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().messages());
}

void MessageQueue::tell(const QString &text)
{
    if (text.isEmpty() || text == shown_ || waiting_.contains(text))
        return;
    if (shown_.isEmpty()) {
        shown_ = text;
        emit shown_changed();
        return;
    }
    waiting_.append(text);
    emit waiting_changed();
}

void MessageQueue::dismiss()
{
    if (shown_.isEmpty())
        return;
    shown_ = waiting_.isEmpty() ? QString() : waiting_.takeFirst();
    emit shown_changed();
    // Texts in the queue are never empty, so a non-empty shown_ means one was just taken from it
    // and the count fell.
    if (!shown_.isEmpty())
        emit waiting_changed();
}
