/*
 * Exchanges one request for one reply over HID or serial, hiding their differences behind
 * transact. transact fixes a deadline, send_frame sends, and receive drops not_ready replies until
 * a usable one comes. HID delivers whole reports, while read_serial_frame collects 64 bytes from a
 * stream. Waits are cut into slices so that a stop request is noticed soon.
 */
#include "usb/link.h"

#include <algorithm>

#include <fmt/format.h>

namespace usb {
namespace {

using std::chrono::milliseconds;

// Never negative, so a passed deadline reads as 0. Less than a whole millisecond left also rounds
// down to 0.
milliseconds left_until(Clock::time_point until)
{
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(until - Clock::now()));
}

std::string limit_text(const Io &io)
{
    return fmt::format("no reply within {} ms", io.timings.transaction_limit.count());
}

} // namespace

std::string_view link_tag(LinkKind kind)
{
    switch (kind) {
    case LinkKind::hid_old:
        return "HID Old";
    case LinkKind::hid_new:
        return "HID New";
    case LinkKind::cdc:
        return "CDC";
    default:
        return "";
    }
}

// The count on success differs by link: HID gives what the device write reports, serial gives the
// 64 bytes of the frame.
tl::expected<std::size_t, std::string> send_frame(Link &link, const Frame &frame, const Io &io)
{
    if (link.is_hid()) {
        const auto report = hid_report(frame);
        return link.hid->write(report);
    }
    if (link.kind == LinkKind::cdc) {
        // A reply that came too late for an earlier transaction must not be taken for this one's.
        link.serial->discard_input();
        auto written = link.serial->write(frame, io.timings.transaction_limit, io.stop);
        if (!written)
            return tl::unexpected(written.error());
        return frame.size();
    }
    return tl::unexpected(std::string("no recorder connected"));
}

tl::expected<std::size_t, std::string> hid_read_once(Link &link, Reply &reply, milliseconds wait)
{
    // Cleared before each read, so a short report cannot leave bytes of an earlier reply behind
    // it.
    reply.fill(0);
    return link.hid->read(reply, wait);
}

// Keeps two limits: until bounds the whole frame, and serial_timeout bounds the silence between
// pieces. Only the second sets timed_out, which lets a caller choose to wait on.
tl::expected<Reply, ReadFailure> read_serial_frame(Link &link, const Io &io, Clock::time_point until)
{
    Reply reply {};
    std::size_t have = 0;
    auto silent_since = Clock::now();
    while (have < reply.size()) {
        if (io.stop.stop_requested())
            return tl::unexpected(ReadFailure { false, "stop requested" });
        const auto now = Clock::now();
        if (now >= until)
            return tl::unexpected(ReadFailure { false, limit_text(io) });
        const auto quiet_left = link.serial_timeout - std::chrono::duration_cast<milliseconds>(now - silent_since);
        if (quiet_left <= milliseconds(0))
            return tl::unexpected(ReadFailure { true, "Operation timed out" });
        const auto wait = std::min({ io.timings.read_slice, quiet_left, left_until(until) });
        // Each piece is placed after those already received. The wait is at least 1 ms, because
        // left_until can round down to 0 just before the deadline.
        auto n = link.serial->read(std::span(reply).subspan(have), std::max(wait, milliseconds(1)));
        if (!n)
            return tl::unexpected(ReadFailure { false, n.error() });
        if (*n > 0) {
            have += *n;
            // Any arriving byte restarts the silence limit, but not the overall deadline.
            silent_since = Clock::now();
        }
    }
    return reply;
}

// wait matters only on HID and need_byte1 only on serial. On serial, a spell of silence ends the
// wait with an error here, even before the deadline.
tl::expected<Received, std::string> receive(
    Link &link, Wait wait, bool need_byte1, const Io &io, Clock::time_point until)
{
    Received r;
    if (link.is_hid()) {
        while (true) {
            if (io.stop.stop_requested())
                return tl::unexpected(std::string("stop requested"));
            const auto left = left_until(until);
            if (left == milliseconds(0))
                return tl::unexpected(limit_text(io));
            auto slice = std::min(io.timings.read_slice, left);
            // Identification shortens only the single read; the loop still goes on until the
            // deadline.
            if (wait == Wait::identify)
                slice = std::min(slice, io.timings.hid_wait);
            auto n = hid_read_once(link, r.reply, slice);
            if (!n)
                return tl::unexpected(n.error());
            if (*n == 0)
                continue;
            // On HID this is the size of the last report read; on serial it is always the full 64.
            r.last_read = *n;
            if (r.reply[0] != code::not_ready)
                return r;
        }
    }
    if (link.kind != LinkKind::cdc)
        return tl::unexpected(std::string("no recorder connected"));
    while (true) {
        auto frame = read_serial_frame(link, io, until);
        if (!frame)
            return tl::unexpected(frame.error().text);
        r.reply = *frame;
        r.last_read = r.reply.size();
        // With need_byte1, a reply whose byte 1 is still 0 is dropped like a not_ready one, and
        // the next frame is awaited.
        if (r.reply[0] != code::not_ready && (!need_byte1 || r.reply[1] != 0))
            return r;
    }
}

tl::expected<Received, std::string> transact(Link &link, const Frame &frame, Wait wait, const Io &io, bool need_byte1)
{
    // Taken before sending, so a slow write shortens the time left for the reply.
    const auto until = Clock::now() + io.timings.transaction_limit;
    auto sent = send_frame(link, frame, io);
    if (!sent)
        return tl::unexpected(sent.error());
    return receive(link, wait, need_byte1, io, until);
}

} // namespace usb
