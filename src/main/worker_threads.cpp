/*
 * Starts the database, recorder and update workers and wraps each one's sender and thread in a
 * WorkerThread, whose destructor comes back here through join_within to wait for the thread. When
 * a start fails, its error text is passed on and no wrapper is made.
 */
#include "main/worker_threads.h"

#include "common/logging.h"
#include "common/side_threads.h"

namespace shell {
namespace detail {
namespace {

template <typename Thread> bool join_thread_within(Thread &thread, std::chrono::milliseconds limit)
{
    if (!thread.joinable())
        return true;
    // The join moves to a side thread, so a worker that never ends holds up
    // only that one, and the program's end still finds it.
    auto held = std::make_shared<Thread>(std::move(thread));
    // The closure shares ownership of the thread object, which therefore outlives this call when
    // the limit passes. Were it destroyed here while still joinable, a std::thread would terminate
    // the program and a std::jthread would block in its destructor.
    const auto joined = tlg::start_side_thread("tlg-join", [held] { held->join(); });
    if (!joined) {
        held->join(); // no thread to spare: the wait has no limit then
        return true;
    }
    // With a limit of 500 ms, a worker that ends after 200 ms gives true at about that time; one
    // still running at 500 ms gives false while the side thread goes on waiting.
    return joined->wait_for(limit) == std::future_status::ready;
}

} // namespace

bool join_within(std::thread &thread, std::chrono::milliseconds limit)
{
    return join_thread_within(thread, limit);
}

bool join_within(std::jthread &thread, std::chrono::milliseconds limit)
{
    return join_thread_within(thread, limit);
}

void log_still_busy(const std::string &worker)
{
    tlg::logging::get(tlg::logging::shell)->error("{} error: {}", worker, "still busy at exit");
}

} // namespace detail

tl::expected<DbWorker, std::string> start_db_worker(db::DbWorkerConfig config, std::chrono::milliseconds drain_limit)
{
    auto started = db::start_db_thread(std::move(config));
    if (!started)
        return tl::unexpected(started.error());
    return DbWorker(std::move(started->first), std::move(started->second), StopLimit { drain_limit, "DB worker" });
}

tl::expected<RecorderWorker, std::string> start_recorder_worker(const StartUsbWorker &start,
    std::shared_ptr<usb::UsbEvents> events, tlg::Sender<update::UpdateCommand> update_tx, usb::UsbWorkerConfig config,
    std::chrono::milliseconds stop_limit)
{
    // An empty std::function tests false and selects the real worker. Only one branch runs, so the
    // arguments are moved once.
    auto started = start ? start(std::move(events), std::move(update_tx), std::move(config))
                         : usb::start_usb_worker(std::move(events), std::move(update_tx), std::move(config));
    if (!started)
        return tl::unexpected(started.error());
    return RecorderWorker(
        std::move(started->tx), std::move(started->thread), StopLimit { stop_limit, "Recorder worker" });
}

tl::expected<UpdateWorker, std::string> start_update_worker(std::shared_ptr<update::UpdateEvents> events,
    bool auto_update, std::pair<tlg::Sender<update::UpdateCommand>, tlg::Receiver<update::UpdateCommand>> queue,
    tlg::Sender<usb::UsbCommand> usb_tx, update::UpdateWorkerConfig config)
{
    auto started = update::start_update_worker(std::move(events), auto_update, std::move(queue.first),
        std::move(queue.second), std::move(usb_tx), std::move(config));
    if (!started)
        return tl::unexpected(started.error());
    // The empty name keeps the log quiet when this worker outlasts its limit.
    return UpdateWorker(std::move(started->first), std::move(started->second), StopLimit { update_stop_limit, {} });
}

} // namespace shell
