// The messages the window tells: the order and the once-only rule of the
// queue, and the real window's box fed through MainWindow::show_message.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "main_window.h"
#include "message_queue.h"
#include "test_app.h"

namespace {

TEST(MessageQueue, TellsEachTextOnceAndInOrder)
{
    ui_test::app();
    struct Step {
        // An empty string is still a text that is told; only nullptr stands for closing.
        const char *tell; // nullptr: the user closes the box
        const char *shown;
        // Counts the texts behind the shown one, which is not included: after A, B and C it is 2,
        // and closing A shows B and leaves 1.
        int waiting;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "one message", { { "A", "A", 0 }, { nullptr, "", 0 } } },
        { "a second waits for the first",
            { { "A", "A", 0 }, { "B", "A", 1 }, { nullptr, "B", 0 }, { nullptr, "", 0 } } },
        { "the text shown again", { { "A", "A", 0 }, { "A", "A", 0 }, { nullptr, "", 0 } } },
        { "a text already waiting",
            { { "A", "A", 0 }, { "B", "A", 1 }, { "B", "A", 1 }, { "C", "A", 2 }, { nullptr, "B", 1 },
                { nullptr, "C", 0 } } },
        { "told again once closed", { { "A", "A", 0 }, { nullptr, "", 0 }, { "A", "A", 0 } } },
        { "an empty text", { { "", "", 0 }, { "A", "A", 0 }, { "", "A", 0 } } },
        { "closing with nothing shown", { { nullptr, "", 0 }, { "A", "A", 0 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own queue, so no text shown or waiting carries over.
        MessageQueue queue(nullptr);
        QSignalSpy shown_changes(&queue, &MessageQueue::shown_changed);
        int expected_changes = 0;
        QString before;
        for (const auto &step : c.steps) {
            if (step.tell)
                queue.tell(QString::fromUtf8(step.tell));
            else
                queue.dismiss();
            EXPECT_EQ(queue.shown(), QString::fromUtf8(step.shown)) << (step.tell ? step.tell : "(closed)");
            EXPECT_EQ(queue.waiting(), step.waiting) << (step.tell ? step.tell : "(closed)");
            // The expected signal count is derived from the shown text itself. In "a second waits
            // for the first" it goes A, A, B, empty, which makes 3 changes; telling B while A is
            // shown adds none.
            if (queue.shown() != before)
                ++expected_changes;
            before = queue.shown();
        }
        EXPECT_EQ(shown_changes.count(), expected_changes) << "a new box each time the shown text changes";
    }
}

// Depth-first walk of the visual tree that returns the first visible item of that name, or null.
// Visibility in Qt Quick includes the parents', so a match inside a hidden box is passed over.
QQuickItem *item_named(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (auto *child : item->childItems())
        if (auto *found = item_named(child, name))
            return found;
    return nullptr;
}

// Gives an empty string when no visible text item exists, which is how the tests below recognise
// that the box has closed.
QString shown_text(QQuickWindow *window)
{
    QQuickItem *text = item_named(window->contentItem(), QStringLiteral("message_box_text"));
    return text ? text->property("text").toString() : QString();
}

// Sends a press and its release straight to the window, both handled before this returns. The
// repeated flag marks them as auto-repeat, as for a key held down.
void press_enter(QQuickWindow *window, bool repeated)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeated);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeated);
    QCoreApplication::sendEvent(window, &release);
}

// A held key repeats; its repeats must not close the next message unread.
TEST(MessageBox, HeldEnterClosesOneBoxOnly)
{
    ui_test::app();
    auto made = MainWindow::create();
    ASSERT_TRUE(made.has_value()) << made.error().toStdString();
    MainWindow &w = **made;
    QQuickWindow *window = w.window();
    window->show();
    // Keys sent to a window go on to the item with active focus, so the window must be active
    // before Enter can reach the box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    w.show_message(QStringLiteral("Pierwszy"));
    // Told while the first is still open, so it has to wait and appear only after Enter.
    w.show_message(QStringLiteral("Drugi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_text(window) == "Pierwszy"; }));

    press_enter(window, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_text(window) == "Drugi"; }));
    // Three auto-repeats arrive with the second box already open, as they would if the key that
    // closed the first were still held.
    for (int i = 0; i < 3; ++i)
        press_enter(window, true);
    // Handles whatever the repeats may have posted, so that a box closing late would be noticed by
    // the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_text(window), "Drugi");
    // A fresh press does close the box, which shows that the earlier ones were ignored for their
    // repeat flag and not because keys failed to arrive.
    press_enter(window, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown_text(window).isEmpty(); }));
    EXPECT_EQ(w.messages()->shown(), "");
    window->hide();
}

} // namespace
