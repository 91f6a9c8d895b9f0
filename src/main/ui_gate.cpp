/*
 * Passes closures to the application's thread through its event queue. One mutex covers both the
 * open flag and the queuing, so close() cannot slip in between.
 */
#include "main/ui_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace shell {

bool UiGate::post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    auto *app = QCoreApplication::instance();
    if (!open_ || !app)
        return false;
    // Queued even from the application's own thread, so fn never runs under the lock.
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void UiGate::close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool UiGate::is_open()
{
    std::lock_guard lock(mutex_);
    return open_ && QCoreApplication::instance();
}

std::function<void(int)> orderly_exit(std::shared_ptr<UiGate> gate)
{
    return [gate = std::move(gate)](int status) { (void)gate->post([status] { QCoreApplication::exit(status); }); };
}

} // namespace shell
