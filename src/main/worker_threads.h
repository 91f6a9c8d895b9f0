#pragma once
// The three worker threads, each held by one object with the sender of its
// queue. Dropping the object stops the worker and waits for it within the
// worker's own limit, so the order of declaration is the shutdown order.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

#include "common/channel.h"
#include "common/update_command.h"
#include "common/usb_command.h"
#include "db/db_command.h"
#include "db/db_worker.h"
#include "update/update_worker.h"
#include "usb/usb_worker.h"

namespace shell {

namespace detail {
// Waits for `thread` at most `limit`; the join moves to a side thread
// ("tlg-join"), which the program's end joins, or leaves running when the
// worker truly never ends (main then ends the process). False when the
// worker was still running at the limit.
bool join_within(std::thread &thread, std::chrono::milliseconds limit);
bool join_within(std::jthread &thread, std::chrono::milliseconds limit);
void log_still_busy(const std::string &worker);
} // namespace detail

// How long a worker is waited for at exit, and what the log says when it is
// still running then (nothing when `name` is empty).
struct StopLimit {
    std::chrono::milliseconds limit;
    std::string name;
};

template <typename Command, typename Thread> class WorkerThread {
public:
    WorkerThread(tlg::Sender<Command> tx, Thread thread, StopLimit stop)
        : tx_(std::move(tx))
        , thread_(std::move(thread))
        , stop_(std::move(stop))
    {
    }
    WorkerThread(WorkerThread &&) noexcept = default;
    WorkerThread &operator=(WorkerThread &&) = delete;

    // The queue is closed for every copy of the sender (the window's
    // handlers hold some): what was sent before is still carried out.
    ~WorkerThread()
    {
        if (!thread_.joinable())
            return; // moved from
        tx_.close_queue();
        if constexpr (std::is_same_v<Thread, std::jthread>)
            thread_.request_stop();
        if (!detail::join_within(thread_, stop_.limit) && !stop_.name.empty())
            detail::log_still_busy(stop_.name);
    }

    const tlg::Sender<Command> &tx() const { return tx_; }

private:
    tlg::Sender<Command> tx_;
    Thread thread_;
    StopLimit stop_;
};

using DbWorker = WorkerThread<db::DbCommand, std::thread>;
// The recorder worker does not end by its queue; it is asked to stop.
using RecorderWorker = WorkerThread<usb::UsbCommand, std::jthread>;
using UpdateWorker = WorkerThread<update::UpdateCommand, std::thread>;

// Each returns the reason when the worker cannot start.
tl::expected<DbWorker, std::string> start_db_worker(db::DbWorkerConfig config, std::chrono::milliseconds drain_limit);

using StartUsbWorker = std::function<tl::expected<usb::UsbWorker, std::string>(
    std::shared_ptr<usb::UsbEvents>, tlg::Sender<update::UpdateCommand>, usb::UsbWorkerConfig)>;
// `start` may be empty: usb::start_usb_worker; tests put a failing one here.
tl::expected<RecorderWorker, std::string> start_recorder_worker(const StartUsbWorker &start,
    std::shared_ptr<usb::UsbEvents> events, tlg::Sender<update::UpdateCommand> update_tx, usb::UsbWorkerConfig config,
    std::chrono::milliseconds stop_limit);

// A download in progress is not waited for beyond 500 ms; it ends with the process.
inline constexpr std::chrono::milliseconds update_stop_limit { 500 };
tl::expected<UpdateWorker, std::string> start_update_worker(std::shared_ptr<update::UpdateEvents> events,
    bool auto_update, std::pair<tlg::Sender<update::UpdateCommand>, tlg::Receiver<update::UpdateCommand>> queue,
    tlg::Sender<usb::UsbCommand> usb_tx, update::UpdateWorkerConfig config);

} // namespace shell
