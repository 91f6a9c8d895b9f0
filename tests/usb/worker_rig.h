/*
 * Runs a real usb::UsbWorker against a simulated HID backend and against port and volume lists
 * that the test supplies. WorkerRig::start copies the timings, clock and trace path into the
 * worker's config, so these are set before it. Results come back in two ways: posts in `events`,
 * which the wait helpers watch, and update commands in `update_rx`, which firmware_checks drains.
 * The worker asks for ports and volumes through callbacks that lock `mutex`, so a test that
 * changes them after start must hold it too.
 */
#pragma once
// A recorder worker wired to simulated recorders, volumes and serial ports.

#include <filesystem>
#include <mutex>
#include <optional>

#include "recorder_sim.h"
#include "recording_events.h"
#include "sim_hid.h"
#include "usb/usb_worker.h"

namespace test {

inline std::filesystem::path make_temp_dir()
{
    // mkdtemp fills in the six X's in place, so the pattern is a writable string. Each rig thus
    // gets its own directory and its own log.txt.
    std::string pattern = (std::filesystem::temp_directory_path() / "tlg_usb_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
}

// Short limits, so faults show within a test's patience.
inline usb::Timings fast_timings()
{
    usb::Timings t;
    t.discovery_pause = std::chrono::milliseconds(20);
    t.after_found = std::chrono::milliseconds(1);
    t.hid_wait = std::chrono::milliseconds(50);
    t.read_slice = std::chrono::milliseconds(20);
    // worker_transfer_test.cpp expects this number in the log as "no reply within 400 ms", so
    // change both together.
    t.transaction_limit = std::chrono::milliseconds(400);
    t.serial_open_timeout = std::chrono::milliseconds(300);
    t.serial_timeout = std::chrono::milliseconds(300);
    t.drain_quiet = std::chrono::milliseconds(100);
    return t;
}

// 2025-12-31 23:30:15 UTC: the recorder clock becomes 00:30:15 on 1 January 2026.
inline std::chrono::system_clock::time_point new_years_eve()
{
    using namespace std::chrono;
    return sys_days(year(2025) / December / 31) + hours(23) + minutes(30) + seconds(15);
}

struct WorkerRig {
    std::shared_ptr<sim::SimHidBackend> hid = std::make_shared<sim::SimHidBackend>();
    std::shared_ptr<usb::HidBackend> hid_backend; // when set, the worker's in place of `hid`
    std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
    std::filesystem::path dir = make_temp_dir();
    usb::Timings timings = fast_timings();
    std::optional<usb::UsbWorker> worker;
    tlg::Receiver<update::UpdateCommand> update_rx;

    std::mutex mutex;
    std::vector<usb::SerialPortEntry> ports;
    std::function<std::vector<usb::Volume>()> volumes = [] { return std::vector<usb::Volume> {}; };
    std::function<std::chrono::system_clock::time_point()> utc_now = new_years_eve;

    ~WorkerRig()
    {
        // The platform callbacks use mutex, ports and volumes, which are declared after the worker
        // and would be destroyed before it, so the worker goes first.
        worker.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void start(std::string trace_path = {})
    {
        auto [update_tx, rx] = tlg::channel<update::UpdateCommand>();
        update_rx = std::move(rx);
        usb::UsbWorkerConfig config;
        config.trace_path = trace_path.empty() ? (dir / "log.txt").string() : trace_path;
        config.timings = timings;
        config.utc_now = utc_now;
        config.platform.hid = hid_backend ? hid_backend : hid;
        config.platform.serial_ports = [this] {
            std::lock_guard lock(mutex);
            return ports;
        };
        config.platform.volumes = [this] {
            // volumes runs with the mutex held, so a test's own function must not lock it again.
            std::lock_guard lock(mutex);
            return volumes();
        };
        auto started = usb::start_usb_worker(events, update_tx, std::move(config));
        ASSERT_TRUE(started) << started.error();
        worker.emplace(std::move(*started));
    }

    void send(usb::UsbCommand c) { ASSERT_TRUE(worker->tx.send(std::move(c))); }

    std::vector<update::CheckFirmware> firmware_checks()
    {
        std::vector<update::CheckFirmware> out;
        while (auto c = update_rx.try_recv())
            if (auto *f = std::get_if<update::CheckFirmware>(&*c))
                out.push_back(*f);
        return out;
    }

    bool wait_connected() { return events->wait_count("present", 1); }

    // Sends ReadRegisters and waits for its token post (or failure).
    void read_registers_and_wait()
    {
        // Counted before the send, so a quick reply cannot be missed and older posts are not taken
        // for it.
        const auto before = events->posts().size();
        send(usb::ReadRegisters {});
        events->wait_for([&](const RecordingEvents::Posts &p) {
            for (auto i = before; i < p.size(); ++i)
                if (p[i] == "token" || p[i] == "disconnected")
                    return true;
            return false;
        });
    }

    // Waits until the worker thread has ended (its queue is then closed).
    bool wait_worker_ended(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // A send that succeeds leaves another ReadRegisters in the queue, so a worker that is
            // still running has these to serve.
            if (!worker->tx.send(usb::ReadRegisters {}))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

inline std::vector<std::uint8_t> head(const std::vector<std::uint8_t> &frame, std::size_t n)
{
    // A frame shorter than n gives a shorter result, so a comparison fails instead of reading past
    // the end.
    return { frame.begin(), frame.begin() + static_cast<long>(std::min(n, frame.size())) };
}

} // namespace test
