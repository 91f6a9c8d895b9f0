#include "main/memory_return.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>

#include "common/side_threads.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace shell {
namespace {

// Set on the UI thread, as the timer, but for the trim's end.
std::atomic<MemoryReturnPhase> phase = MemoryReturnPhase::idle;
std::chrono::steady_clock::time_point quiet_since;
std::atomic<int> returns = 0;

// The trim holds each arena's lock while it walks it, a tenth of a second or
// more at 300,000 events: the database worker's next read would wait for it.
// So it waits for a second with no snapshot, when the user is most likely idle.
std::chrono::milliseconds quiet_ms { 1000 };
QTimer *quiet = nullptr;

void trimmed()
{
    ++returns;
    // A return asked meanwhile has its own phase already.
    auto trimming = MemoryReturnPhase::trimming;
    phase.compare_exchange_strong(trimming, MemoryReturnPhase::idle);
}

void trim_now()
{
    phase = MemoryReturnPhase::trimming;
    // Not on the UI thread, which then waits only while the allocator trims
    // the arena it allocates from. A side thread, not Qt's pool: the
    // program's end joins it.
    const auto started = tlg::start_side_thread("tlg-trim", [] {
        (void)return_free_memory();
        trimmed();
    });
    if (!started) {
        (void)return_free_memory(); // no thread to spare: here, rather than keep it
        trimmed();
    }
}

void start_quiet()
{
    quiet_since = std::chrono::steady_clock::now();
    quiet->start();
}

void give_back()
{
    if (!quiet) {
        quiet = new QTimer(QCoreApplication::instance());
        quiet->setSingleShot(true);
        QObject::connect(quiet, &QTimer::timeout, &trim_now);
        QObject::connect(quiet, &QObject::destroyed, [] {
            quiet = nullptr;
            auto waiting = MemoryReturnPhase::waiting_for_quiet;
            phase.compare_exchange_strong(waiting, MemoryReturnPhase::idle);
        });
    }
    quiet->setInterval(quiet_ms);
    phase = MemoryReturnPhase::waiting_for_quiet;
    start_quiet();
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
            phase = MemoryReturnPhase::idle;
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
    const MemoryReturnPhase now = phase;
    if (now == MemoryReturnPhase::waiting_for_frame || now == MemoryReturnPhase::waiting_for_quiet) {
        postpone_memory_return();
        return;
    }
    if (!app)
        return;
    phase = MemoryReturnPhase::waiting_for_frame;
    if (QQuickWindow *window = shown_window())
        new FrameWait(window);
    else
        QMetaObject::invokeMethod(app, &give_back, Qt::QueuedConnection);
}

void postpone_memory_return()
{
    if (quiet && quiet->isActive())
        start_quiet();
}

int memory_returns()
{
    return returns.load();
}

MemoryReturnState memory_return_state()
{
    return { phase, quiet_since };
}

void set_memory_return_quiet(std::chrono::milliseconds quiet_length)
{
    quiet_ms = quiet_length;
    if (quiet && quiet->isActive()) {
        quiet->setInterval(quiet_ms);
        start_quiet();
    }
}

} // namespace shell
