/*
 * Runs the whole program inside the test process and drives its window with a script.
 * Program::run() enters the program's event loop, and a polling timer starts the script from
 * within that loop once the first data has arrived. The script's steps on Desk become mouse and
 * key events, and its waits keep processing events so that the program goes on working underneath.
 * A step that cannot be done throws Stop, which unwinds the script to the timer callback and
 * becomes a test failure there.
 */
#include "program_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "main_window_lookup.h"
#include "settings_data.h"
#include "ui_globals.h"

namespace settings_test {

std::optional<QString> ScriptedFiles::open_file(const QList<shell::FileFilter> &, const QString &proposed)
{
    // The question is noted before the scripted answer is taken, with its kind in front, so a test
    // can check the order and the proposed name together.
    asked.push_back("open " + proposed.toStdString());
    return next();
}

std::optional<QString> ScriptedFiles::save_file(const QList<shell::FileFilter> &, const QString &proposed)
{
    asked.push_back("save " + proposed.toStdString());
    return next();
}

std::optional<QString> ScriptedFiles::choose_folder(const QString &)
{
    asked.push_back("folder");
    return next();
}

// Throws instead of returning null, so callers use the result without a check.
QQuickWindow *Desk::window() const
{
    if (QQuickWindow *w = test::main_window())
        return w;
    throw Stop("the main window is not there");
}

UiGlobals &Desk::globals() const
{
    return UiGlobals::instance();
}

void Desk::wait(const std::string &what, const std::function<bool()> &done, std::chrono::milliseconds bound)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock. One that already holds returns without processing
    // events, and one fulfilled in the last round counts even if the bound has just passed.
    while (!done()) {
        if (t.elapsed() > bound.count())
            throw Stop("waited in vain for " + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

namespace {

// Through the items as they are drawn: an item's QObject parent need not be
// the item it stands in.
QQuickItem *find_shown(QQuickItem *under, const QString &name)
{
    // Goes depth first and takes the first match; the starting item itself is not tested. A hidden
    // item is skipped with everything below it, so a namesake on a hidden page is not found.
    for (QQuickItem *child : under->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = find_shown(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Looks once and gives null when nothing matches; item() is the variant that waits.
QQuickItem *Desk::find(const QString &name) const
{
    return find_shown(window()->contentItem(), name);
}

QQuickItem *Desk::item(const QString &name)
{
    QQuickItem *found = nullptr;
    wait("the item " + name.toStdString(), [&] { return (found = find(name)) != nullptr; });
    return found;
}

QString Desk::text_of(const QQuickItem *item)
{
    return item->property("text").toString();
}

void Desk::click(QQuickItem *item)
{
    // Let the layouts place it first.
    QCoreApplication::processEvents();
    // The click is sent to the window at this point, not to the item, so anything lying over the
    // centre receives it instead.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

void Desk::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window(), static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
}

void Desk::type(const QString &text)
{
    for (const QChar c : text) {
        // Key code 0 with the character as text lets letters such as "ł" be typed whatever the
        // keyboard layout.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(window(), &press);
        QGuiApplication::sendEvent(window(), &release);
    }
    QCoreApplication::processEvents();
}

// Selects and deletes the old content first, so the text replaces it; an empty text just clears
// the field.
void Desk::type_into(const QString &field, const QString &text)
{
    click(item(field));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    type(text);
}

void Desk::choose(const QString &combo_name, int index)
{
    QQuickItem *combo = item(combo_name);
    click(combo);
    auto *popup = combo->property("popup").value<QObject *>();
    // Waits for "opened", which turns true only after the opening transition, so the entry is not
    // clicked while it may still move.
    wait("the list of " + combo_name.toStdString(), [&] { return popup->property("opened").toBool(); });
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    QQuickItem *entry = nullptr;
    wait("entry " + std::to_string(index), [&] {
        // Gives null until the list has created that entry, and a list creates only entries near
        // its visible part. The index counts from 0 and must be reachable without scrolling.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
        return entry != nullptr;
    });
    click(entry);
    // "visible" stays true through the closing transition, so waiting for it to end keeps the next
    // click off the popup.
    wait("the list to close", [&] { return !popup->property("visible").toBool(); });
}

void Desk::open_settings(int tab)
{
    click(QStringLiteral("nav_settings"));
    // Called for its wait alone: the tabs are looked for once the page is shown.
    item(QStringLiteral("settings_page"));
    click(QStringLiteral("settings_tab_%1").arg(tab));
}

void Desk::close()
{
    window()->close();
}

Program::Program(std::filesystem::path work_dir)
    : dir(std::move(work_dir))
{
    // Built from the member, since the parameter has been moved from by now.
    options.log_file = (dir / "tlg.log").string();
    options.db_file = (dir / "tlg.db").string();
    options.work_dir = QString::fromStdString(dir.string());
    options.files = files;
    options.today = [] { return tlg::Date { 16, 3, 2026 }; };
}

int Program::run(const std::function<void(Desk &)> &script, bool ends_itself, std::chrono::seconds limit)
{
    Desk desk;
    bool started = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (started || !UiGlobals::exists())
            return;
        // The database worker's first snapshot has arrived.
        if (UiGlobals::instance().settings_data()->last_event_text().isEmpty())
            return;
        started = true;
        // The script processes events itself, so a running timer would fire again inside it; the
        // flag and the stop keep it to one run.
        poll.stop();
        bool ok = true;
        // Stop must be caught here, because Qt does not support exceptions passing through its
        // event loop.
        try {
            script(desk);
        } catch (const Stop &stop) {
            ADD_FAILURE() << stop.what();
            ok = false;
        }
        // After a failure the window is closed even if the script was meant to end the program, as
        // its closing step may not have been reached.
        if (!ok || !ends_itself)
            desk.close();
    });
    // Also fires while the script is waiting, since its waits process timers too. Startup counts
    // towards the limit.
    QTimer limit_timer;
    limit_timer.setSingleShot(true);
    QObject::connect(&limit_timer, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the program was still running after " << limit.count() << " s";
        for (QWindow *w : QGuiApplication::topLevelWindows())
            w->close();
    });
    poll.start();
    limit_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    const int status = shell::run_app(options);
    // Catches a program that ended before the first data came, when the script never ran and could
    // not fail.
    EXPECT_TRUE(started) << "the program never showed its window";
    return status;
}

} // namespace settings_test
