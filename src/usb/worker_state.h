#pragma once
// What the recorder thread owns for its whole life.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/channel.h"
#include "common/update_command.h"
#include "usb/event_download.h"
#include "usb/link.h"
#include "usb/platform.h"
#include "usb/usb_events.h"

namespace usb {

struct WorkerState {
    std::shared_ptr<UsbEvents> events;
    tlg::Sender<update::UpdateCommand> update_tx;
    Platform platform;
    Timings timings;
    std::function<std::chrono::system_clock::time_point()> utc_now;
    std::unique_ptr<TraceFile> trace;
    std::vector<HidDeviceInfo> hid_list; // as last taken
    Link link;
    std::uint64_t last_connection_id = 0;
    bool ui_gone = false;

    // False (and the worker ends) once the window refused a post.
    bool posted(bool accepted, const char *refused_text = "Failed to update UI");
};

// Writes Polish civil time into the connected recorder and, when it took it, notes its offset.
void set_recorder_clock(WorkerState &w, const Io &io);

enum class PassResult { opened, nothing };

// One look at serial ports, disk-mode volumes and HID devices, in that order.
PassResult run_discovery_pass(WorkerState &w, const Io &io);

} // namespace usb
