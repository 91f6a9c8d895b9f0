#include "main/memory_return.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace shell {
namespace {

bool pending = false; // on the UI thread, as the timer
std::atomic<int> returns = 0;

// The trim holds each arena's lock while it walks it, a tenth of a second or
// more at 300,000 events: the database worker's next read would wait for it.
// So it waits for a second with no snapshot, when the user is most likely idle.
constexpr int quiet_ms = 1000;
QTimer *quiet = nullptr;

void trim_now()
{
    pending = false;
    // Not on the UI thread, which then waits only while the allocator trims
    // the arena it allocates from.
    QThreadPool::globalInstance()->start([] {
        (void)return_free_memory();
        ++returns;
    });
}

void give_back()
{
    if (!quiet) {
        quiet = new QTimer(QCoreApplication::instance());
        quiet->setSingleShot(true);
        quiet->setInterval(quiet_ms);
        QObject::connect(quiet, &QTimer::timeout, &trim_now);
        QObject::connect(quiet, &QObject::destroyed, [] { quiet = nullptr; });
    }
    quiet->start();
}

// Waits for its window's next frame; the window owns it, so that a window
// closed first takes the wait along.
class FrameWait final : public QObject {
public:
    explicit FrameWait(QQuickWindow *window)
        : QObject(window)
    {
        // Told on the render thread where there is one: the memory goes back
        // on the UI thread, once that frame is out.
        connect(window, &QQuickWindow::frameSwapped, this, &FrameWait::done, Qt::QueuedConnection);
        // A window hidden meanwhile draws no frame that could be delayed.
        connect(window, &QWindow::visibleChanged, this, &FrameWait::done);
        window->update();
    }
    ~FrameWait() override
    {
        if (!finished_)
            pending = false;
    }

private:
    void done()
    {
        if (finished_)
            return;
        finished_ = true;
        deleteLater();
        give_back();
    }
    bool finished_ = false;
};

QQuickWindow *shown_window()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible() && quick->isExposed())
            return quick;
    }
    return nullptr;
}

} // namespace

bool return_free_memory()
{
#ifdef __GLIBC__
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

void return_memory_after_frame()
{
    auto *app = QCoreApplication::instance();
    if (pending) {
        postpone_memory_return();
        return;
    }
    if (!app)
        return;
    pending = true;
    if (QQuickWindow *window = shown_window())
        new FrameWait(window);
    else
        QMetaObject::invokeMethod(app, &give_back, Qt::QueuedConnection);
}

void postpone_memory_return()
{
    if (quiet && quiet->isActive())
        quiet->start();
}

int memory_returns()
{
    return returns.load();
}

} // namespace shell
