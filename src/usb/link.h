#pragma once
// The open connection to a recorder and one request/reply transaction on it.
// Every read is bounded: by the port or HID wait, by the transaction's overall
// limit and by a stop request of the worker thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "usb/frames.h"
#include "usb/platform.h"

namespace usb {

enum class LinkKind { disconnected, hid_old, hid_new, cdc };

// "HID Old", "HID New", "CDC"; empty while disconnected.
std::string_view link_tag(LinkKind kind);

struct Timings {
    std::chrono::milliseconds discovery_pause { 1000 };
    std::chrono::milliseconds after_found { 100 };
    std::chrono::milliseconds hid_wait { 1000 }; // one identification read
    std::chrono::milliseconds read_slice { 200 }; // longest single wait, so a stop request is seen
    std::chrono::milliseconds transaction_limit { 5000 };
    std::chrono::milliseconds serial_open_timeout { 1000 };
    std::chrono::milliseconds serial_timeout { 2000 }; // after the first identification read or clock write
    std::chrono::milliseconds drain_quiet { 300 }; // silence that ends the drain after a streamed transfer
};

struct Link {
    LinkKind kind = LinkKind::disconnected;
    std::unique_ptr<HidDevice> hid;
    std::unique_ptr<SerialLink> serial;
    std::chrono::milliseconds serial_timeout { 1000 };
    std::uint64_t connection_id = 0;
    std::int32_t model = 0; // identified model code, 0 until known
    // The civil-time offset the recorder clock was last set for.
    std::optional<std::chrono::hours> clock_offset;
    bool is_hid() const { return kind == LinkKind::hid_old || kind == LinkKind::hid_new; }
    bool is_open() const { return kind != LinkKind::disconnected; }
};

struct Io {
    const Timings &timings;
    std::stop_token stop;
};

using Clock = std::chrono::steady_clock;

enum class Wait {
    identify, // HID: one wait is hid_wait, repeated
    blocking, // HID: wait until the transaction limit
};

struct Received {
    Reply reply {};
    std::size_t last_read = 0; // bytes the last HID read returned
};

struct ReadFailure {
    bool timed_out = false; // the serial port time-out passed with nothing new
    std::string text;
};

// Writes the frame: an HID report with id 0, or the 64 bytes on serial.
tl::expected<std::size_t, std::string> send_frame(Link &link, const Frame &frame, const Io &io);

// One HID read into a cleared buffer (0 bytes: nothing within `wait`).
tl::expected<std::size_t, std::string> hid_read_once(Link &link, Reply &reply, std::chrono::milliseconds wait);

// Exactly 64 bytes from the serial port, each read bounded by the port time-out.
tl::expected<Reply, ReadFailure> read_serial_frame(Link &link, const Io &io, Clock::time_point until);

// Reads replies until byte 0 is not 0 (and byte 1 too when asked, serial only).
tl::expected<Received, std::string> receive(
    Link &link, Wait wait, bool need_byte1, const Io &io, Clock::time_point until);

// Write, then receive, all within the transaction limit.
tl::expected<Received, std::string> transact(
    Link &link, const Frame &frame, Wait wait, const Io &io, bool need_byte1 = false);

} // namespace usb
