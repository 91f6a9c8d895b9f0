// Finding an attached recorder: serial ports first, then disk-mode volumes,
// then the HID device list.

#include <algorithm>
#include <cstdio>

#include "common/logging.h"
#include "usb/registers.h"
#include "usb/volumes.h"
#include "usb/worker_state.h"

namespace usb {
namespace {

// The new pair of ids is looked for among serial ports and HID devices, the old pair among HID
// devices only.
constexpr std::uint16_t new_vendor = 0x303A;
constexpr std::uint16_t new_product = 0x4004;
constexpr std::uint16_t old_vendor = 0x1FC9;
constexpr std::uint16_t old_product = 0x0004;
constexpr std::size_t max_serial_ports = 255;

std::shared_ptr<spdlog::logger> logger()
{
    return tlg::logging::get(tlg::logging::usb);
}

// Call only after `w.link` has been filled, since the clock is written through it. Counting up
// first gives every opened link an id of its own, different from the previous one.
void opened(WorkerState &w, const Io &io)
{
    w.link.connection_id = ++w.last_connection_id;
    w.link.model = 0;
    set_recorder_clock(w, io);
}

} // namespace

void set_recorder_clock(WorkerState &w, const Io &io)
{
    const auto now = w.utc_now();
    // Noted only once the recorder took it: after a failed write the next
    // register read tries again, instead of leaving the clock an hour off.
    if (auto set = write_datetime(w.link, io, clock_bytes(now)); !set) {
        // Not fatal: the link stays open and clock_offset keeps its value.
        logger()->debug("Error writing datetime: {}", set.error());
        return;
    }
    w.link.clock_offset = polish_civil_offset(now);
}

bool WorkerState::posted(bool accepted, const char *refused_text)
{
    // The text is printed for the first refusal only; `accepted` is handed back unchanged so that
    // callers can test it in place.
    if (!accepted && !ui_gone) {
        ui_gone = true;
        std::fprintf(stderr, "%s\n", refused_text);
    }
    return accepted;
}

// One attempt to find a recorder, meant to be repeated. The result is `opened` only when `w.link`
// holds a freshly opened device; all other ways out give `nothing`.
PassResult run_discovery_pass(WorkerState &w, const Io &io)
{
    if (!w.posted(w.events->post_no_device()))
        return PassResult::nothing;

    const auto ports = w.platform.serial_ports();
    const SerialPortEntry *chosen = nullptr;
    for (std::size_t i = 0; i < ports.size() && i < max_serial_ports; ++i) {
        const auto &p = ports[i];
        // The loop does not stop at a match, so the last fitting port wins. `chosen` points into
        // `ports`, which therefore has to live until the port is opened.
        if (p.has_usb_ids && p.vendor_id == new_vendor && p.product_id == new_product)
            chosen = &p;
    }
    if (chosen) {
        auto port = w.platform.open_serial(chosen->name);
        if (!port) {
            logger()->debug("Failed to open port: {}", port.error());
            // A matching port that cannot be opened ends the pass; volumes and HID devices are not
            // tried.
            return PassResult::nothing;
        }
        // Starting from an empty Link drops whatever the previous connection left behind.
        w.link = Link {};
        w.link.kind = LinkKind::cdc;
        w.link.serial = std::move(*port);
        w.link.serial_timeout = w.timings.serial_open_timeout;
        logger()->debug("Connected via CDC on port: {}", chosen->name);
        opened(w, io);
        return PassResult::opened;
    }

    for (const auto &volume : w.platform.volumes()) {
        if (!is_disk_mode_label(volume.label))
            continue;
        logger()->debug("Found TLG Disk");
        if (auto switched = enter_hid_mode(volume.root); !switched)
            logger()->debug("Failed to enter HID mode: {}", switched.error());
        // The pass ends whether or not the switch worked; a recorder now in HID mode is left for a
        // later pass to find.
        return PassResult::nothing;
    }

    // Goes through the list stored by an earlier pass. With an empty list the first pass finds
    // nothing here, fills it below, and the next pass can open the device.
    for (const auto &entry : w.hid_list) {
        const bool is_new = entry.vendor_id == new_vendor && entry.product_id == new_product;
        const bool is_old = entry.vendor_id == old_vendor && entry.product_id == old_product;
        if (!is_new && !is_old)
            continue;
        auto dev = w.platform.hid->open(entry.path);
        // An entry that cannot be opened, such as one unplugged since the list was made, is passed
        // over for the next.
        if (!dev)
            continue;
        w.link = Link {};
        w.link.kind = is_new ? LinkKind::hid_new : LinkKind::hid_old;
        w.link.hid = std::move(*dev);
        logger()->debug("Connected via HID");
        opened(w, io);
        return PassResult::opened;
    }

    // Reached only when nothing was opened, so the list is renewed for the next pass. If listing
    // fails, the old list is kept.
    if (auto list = w.platform.hid->enumerate())
        w.hid_list = std::move(*list);
    return PassResult::nothing;
}

} // namespace usb
