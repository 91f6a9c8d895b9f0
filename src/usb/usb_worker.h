#pragma once
// The recorder worker: one thread that finds an attached recorder, talks to it
// and reports to the window through UsbEvents.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <tl/expected.hpp>

#include "common/channel.h"
#include "common/update_command.h"
#include "usb/link.h"
#include "usb/platform.h"
#include "common/usb_command.h"
#include "usb/usb_events.h"

namespace usb {

using UsbSender = tlg::Sender<UsbCommand>;

struct UsbWorkerConfig {
    std::string trace_path = "log.txt";
    // Transports and discovery; unset pieces are the real hidapi/QSerialPort/QStorageInfo ones.
    Platform platform;
    Timings timings;
    // The clock written into a recorder; the system clock when unset.
    std::function<std::chrono::system_clock::time_point()> utc_now;
};

struct UsbWorker {
    UsbSender tx;
    std::jthread thread; // destruction requests stop and joins
};

tl::expected<UsbWorker, std::string> start_usb_worker(
    std::shared_ptr<UsbEvents> events, tlg::Sender<update::UpdateCommand> update_tx, UsbWorkerConfig config = {});

} // namespace usb
