/*
 * Sends a firmware image to the recorder: a start frame announces the length, then data frames
 * carry up to 62 bytes each. Over HID each chunk waits for its acknowledgement before the next is
 * sent. Over serial the frames are streamed without waiting, and the acknowledgements are
 * collected and checked at the end. Both ways begin with start(), and nothing is sent after a
 * refusal there. Each result is an OtaOutcome: success, a failure text, or a transfer ended by the
 * progress callback.
 */
#include "usb/firmware.h"

#include <algorithm>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "common/logging.h"
#include "usb/registers.h"

namespace usb {
namespace {

std::shared_ptr<spdlog::logger> logger()
{
    return tlg::logging::get(tlg::logging::usb);
}

// Leaves ui_gone false, which sets a failure apart from a transfer ended by the callback.
OtaOutcome failed(std::string text)
{
    return { false, false, std::move(text) };
}

// Shown to the user in Polish: the device rejected the update, and, below, the device reported an
// error during the transfer.
const std::string rejected_start = "Urzadzenie odrzucilo aktualizacje";
const std::string rejected_data = "Urzadzenie zglosilo blad podczas transferu";

// An ok result means only that data may follow. The prefix just labels the log lines of the
// calling transport.
OtaOutcome start(Link &link, const Io &io, std::uint32_t length, std::string_view prefix)
{
    const auto frame = ota_start_frame(length, link.is_hid());
    logger()->debug("{} TX OTA_START cmd=0xFA data_len={}: {}", prefix, length, wire_text(link, frame));
    auto ack = transact(link, frame, Wait::blocking, io);
    if (!ack)
        return failed("Nie udalo sie rozpoczac OTA: " + ack.error());
    logger()->debug("{} RX OTA_START ack: {}", prefix, byte_list(ack->reply));
    // transact has already skipped not_ready replies, so byte 1 here belongs to a real answer and
    // 0xF1 in it means refusal.
    if (ack->reply[1] == code::rejected) {
        logger()->debug("{} device rejected OTA start", prefix);
        return failed(rejected_start);
    }
    logger()->debug("{} OTA start accepted", prefix);
    logger()->debug("OTA start successful");
    return { true, false, {} };
}

// Stop requests are handled inside transact, so they surface here as a transfer error. An empty
// image succeeds after the start frame alone, without a call to progress.
OtaOutcome transfer_hid(Link &link, const Io &io, std::span<const std::uint8_t> image, const ProgressFn &progress)
{
    const auto length = static_cast<std::uint32_t>(image.size());
    if (auto s = start(link, io, length, "[start_ota_update][HID]"); !s.ok)
        return s;
    // Starting at 0 means that 0 percent is not reported.
    std::int32_t reported = 0;
    for (std::size_t offset = 0; offset < image.size();) {
        // The last chunk may be shorter: 1000 bytes go out as 16 chunks of 62 and one of 8.
        const auto n = std::min(ota_chunk, image.size() - offset);
        logger()->debug("[send_ota_data][HID] TX OTA_DATA cmd=0xFB offset={} chunk_len={}", offset, n);
        auto ack = transact(link, ota_data_frame(image.subspan(offset, n)), Wait::blocking, io);
        if (!ack)
            return failed("Blad transferu: " + ack.error());
        logger()->debug("[send_ota_data][HID] RX OTA_DATA ack: {}", byte_list(ack->reply));
        if (ack->reply[1] == code::rejected) {
            logger()->debug("[send_ota_data][HID] device error at offset {}", offset);
            return failed(rejected_data);
        }
        offset += n;
        // Counts acknowledged bytes only and rounds down. With 10000 bytes, the first chunk gives
        // 6200 / 10000 = 0 and the second 12400 / 10000 = 1, the first call. The last chunk always
        // gives exactly 100.
        const auto percent = static_cast<std::int32_t>(offset * 100 / image.size());
        if (percent != reported) {
            reported = percent;
            // The callback runs between chunks, so a false from it leaves the image partly sent.
            if (!progress(percent))
                return { false, true, {} };
        }
    }
    logger()->debug("OTA transfer complete: {} bytes", length);
    return { true, false, {} };
}

// After the stream the recorder's acknowledgements arrive; they are read off
// the port here, so none is taken for the reply of a later transaction, and a
// rejection among them fails the transfer.
tl::expected<bool, std::string> drain_acks(Link &link, const Io &io, std::size_t frames)
{
    // The upper limit grows by one millisecond per frame sent; usually the quiet period below ends
    // the loop earlier.
    const auto until = Clock::now() + io.timings.transaction_limit + std::chrono::milliseconds(frames);
    std::vector<std::uint8_t> input;
    std::array<std::uint8_t, 4096> buf {};
    auto quiet_since = Clock::now();
    while (Clock::now() < until && !io.stop.stop_requested()) {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quiet_since);
        if (quiet >= io.timings.drain_quiet)
            break;
        // The wait is capped by what remains of the quiet period, so the end of the silence is
        // noticed on time.
        auto n = link.serial->read(buf, std::min(io.timings.read_slice, io.timings.drain_quiet - quiet));
        if (!n)
            return tl::unexpected(n.error());
        if (*n > 0) {
            input.insert(input.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
            quiet_since = Clock::now();
        }
    }
    bool rejected = false;
    // Cuts the input into 64-byte replies counted from its first byte; 130 bytes give two replies
    // and the last 2 are ignored. Replies starting with not_ready are not taken for a rejection.
    for (std::size_t at = 0; at + frame_size <= input.size(); at += frame_size)
        rejected = rejected || (input[at] != code::not_ready && input[at + 1] == code::rejected);
    logger()->debug("[send_ota_data_cdc][CDC] drained {} bytes after the stream", input.size());
    return rejected;
}

// Because acknowledgements are read only after the last frame, a rejection is found late, and
// progress hears of 100 percent once or not at all.
OtaOutcome transfer_cdc(Link &link, const Io &io, std::span<const std::uint8_t> image, const ProgressFn &progress)
{
    const auto length = static_cast<std::uint32_t>(image.size());
    if (auto s = start(link, io, length, "[start_ota_update_cdc][CDC]"); !s.ok)
        return s;
    const auto packed = pack_serial_frames(image);
    const auto frames = packed.size() / frame_size;
    logger()->debug("Num Frames: {}, data_Len: {}", frames, length);
    logger()->debug(
        "[send_ota_data_cdc][CDC] TX OTA_DATA cmd=0xFB {} frames offset={} total_chunk={}", frames, 0, length);
    const auto began = Clock::now();
    for (std::size_t at = 0; at < packed.size(); at += frame_size) {
        // Checked before each frame, so a stop can leave the recorder with part of the image.
        if (io.stop.stop_requested())
            return failed("Blad transferu: stop requested");
        // The time limit applies to each frame separately, not to the whole stream.
        auto written
            = link.serial->write(std::span(packed).subspan(at, frame_size), io.timings.transaction_limit, io.stop);
        if (!written)
            return failed("Blad transferu: " + written.error());
    }
    logger()->debug("[send_ota_data_cdc][CDC] TX done in {}",
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began));
    auto drained = drain_acks(link, io, frames);
    if (!drained)
        return failed("Blad transferu: " + drained.error());
    if (*drained)
        return failed(rejected_data);
    // An empty image has only its empty frame: there was nothing to show progress for.
    if (length > 0 && !progress(100))
        return { false, true, {} };
    logger()->debug("OTA transfer complete: {} bytes", length);
    return { true, false, {} };
}

} // namespace

std::vector<std::uint8_t> pack_serial_frames(std::span<const std::uint8_t> image)
{
    // Dividing and adding one makes the stream end with a frame shorter than 62 bytes: 1000 bytes
    // give 17 frames, the last with 8, while 124 bytes give 3, the last with length 0.
    const std::size_t frames = image.size() / ota_chunk + 1;
    std::vector<std::uint8_t> packed(frames * frame_size, 0);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto offset = i * ota_chunk;
        // i is at most image.size() / 62, so offset never passes the end and the subtraction
        // cannot wrap.
        const auto n = std::min(ota_chunk, image.size() - offset);
        const auto frame = ota_data_frame(image.subspan(offset, n));
        std::copy(frame.begin(), frame.end(), packed.begin() + static_cast<std::ptrdiff_t>(i * frame_size));
    }
    return packed;
}

// Takes only the new HID and the serial link. Any other kind, the old HID one included, fails
// before a byte is sent.
OtaOutcome transfer_firmware(Link &link, const Io &io, std::span<const std::uint8_t> image, const ProgressFn &progress)
{
    if (link.kind == LinkKind::hid_new)
        return transfer_hid(link, io, image, progress);
    if (link.kind == LinkKind::cdc)
        return transfer_cdc(link, io, image, progress);
    return failed("Blad transferu: no recorder connected");
}

} // namespace usb
