/*
 * Runs the whole program inside a test process and turns Qt messages other than debug and info
 * into a test failure. Set-up swaps in a message handler that fills one shared list; tear-down
 * puts the old handler back and checks the list. Program tests also work in a temporary folder,
 * can replace PATH with a folder holding a failing opener, and run the program under a timer that
 * closes its windows. A polling timer drives a test's steps from inside the program's own event
 * loop.
 */
#include "program_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include "main/app.h"
#include "shell_fixture.h"
#include "test_files.h"
#include "ui_globals.h"

namespace test {
namespace {

// Loading QML must not produce a single warning.
QStringList qml_warnings;
void record_message(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qml_warnings << text;
}

} // namespace

void WindowTest::SetUp()
{
    ensure_app();
    // The list outlives a single test, so it is emptied before the handler can add to it.
    qml_warnings.clear();
    previous_ = qInstallMessageHandler(record_message);
}

void WindowTest::TearDown()
{
    qInstallMessageHandler(previous_);
    EXPECT_TRUE(qml_warnings.isEmpty()) << qml_warnings.join('\n').toStdString();
}

bool WindowTest::spin_until(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void ProgramTest::SetUp()
{
    WindowTest::SetUp();
    old_dir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
}

void ProgramTest::TearDown()
{
    if (path_changed_)
        qputenv("PATH", old_path_);
    QDir::setCurrent(old_dir_);
    WindowTest::TearDown();
}

QByteArray ProgramTest::read(const QString &name)
{
    QFile f(QDir(dir_.path()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ProgramTest::fail_every_opener()
{
    const QString bin = QDir(dir_.path()).filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // Each notes its process id, so a test can tell when all have been reaped.
    write_file((bin + "/xdg-open").toStdString(),
        "#!/bin/sh\necho $$ >> '" + QDir(dir_.path()).filePath("openers.txt").toStdString() + "'\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Only the first call keeps PATH; a second would keep the bin folder, and TearDown would
    // restore that.
    if (!path_changed_)
        old_path_ = qgetenv("PATH");
    path_changed_ = true;
    // PATH becomes this folder alone, so the script names /bin/sh in full and relies on the
    // shell's own echo.
    qputenv("PATH", bin.toLocal8Bit());
}

bool ProgramTest::openers_reaped(int count)
{
    const QList<QByteArray> pids = read("openers.txt").split('\n');
    int reaped = 0;
    // An ended child keeps its /proc entry until its parent waits for it, so a missing entry means
    // reaped. The text "12\n15\n" splits into 12, 15 and an empty piece, which is skipped.
    for (const QByteArray &pid : pids)
        if (!pid.trimmed().isEmpty()
            && !QFile::exists(QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid.trimmed()))))
            ++reaped;
    return reaped >= count;
}

int ProgramTest::run_program(std::shared_ptr<shell::FileChooser> files, int rescue_ms)
{
    // Goes with this run: one left armed would close a later test's windows.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            window->close();
    });
    rescue.start(rescue_ms);
    shell::AppOptions options;
    options.files = std::move(files);
    return shell::run_app(options);
}

void poll_program(QTimer &poll, std::function<void(UiGlobals &)> step)
{
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [step = std::move(step)] {
        if (UiGlobals::exists())
            step(UiGlobals::instance());
    });
    poll.start();
}

void click(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    // An item 80 wide and 20 high is hit at its own (40, 10), then mapped to the scene.
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    // The last button argument is the state after the event: left held on the press, none on the
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

} // namespace test
