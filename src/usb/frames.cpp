/*
 * Builds the recorder's 64-byte request frames, interprets its replies, and turns register values
 * into texts and clock bytes. The functions keep no state and do no input or output; the link,
 * download and firmware code sends what they build. Each frame starts zeroed, so unused bytes go
 * out as 0.
 */
#include "usb/frames.h"

#include <algorithm>

#include <fmt/format.h>

namespace usb {

// The address goes out high byte first: 0x20000B becomes 00 20 00 0B in bytes 2 to 5.
Frame read_frame(std::uint32_t address, std::uint8_t length)
{
    Frame f {};
    f[0] = cmd::read;
    f[1] = 0x0B;
    f[2] = static_cast<std::uint8_t>(address >> 24);
    f[3] = static_cast<std::uint8_t>(address >> 16);
    f[4] = static_cast<std::uint8_t>(address >> 8);
    f[5] = static_cast<std::uint8_t>(address);
    f[6] = length;
    return f;
}

Frame fill_buffer_frame(std::span<const std::uint8_t> data)
{
    Frame f {};
    // Data beyond 62 bytes is cut off without an error, so callers must split longer data
    // themselves.
    const auto n = std::min(data.size(), frame_size - 2);
    f[0] = cmd::fill_buffer;
    // The count includes the two header bytes: 5 data bytes give 7, and the full 62 give 64.
    f[1] = static_cast<std::uint8_t>(n + 2);
    std::copy_n(data.begin(), n, f.begin() + 2);
    return f;
}

// Uses the same high-byte-first address order as read_frame.
Frame save_buffer_frame(std::uint32_t address)
{
    Frame f {};
    f[0] = cmd::save_buffer;
    f[1] = 0x06;
    f[2] = static_cast<std::uint8_t>(address >> 24);
    f[3] = static_cast<std::uint8_t>(address >> 16);
    f[4] = static_cast<std::uint8_t>(address >> 8);
    f[5] = static_cast<std::uint8_t>(address);
    return f;
}

// The length goes low byte first, the reverse of the address order above: 1000 becomes E8 03 00
// 00.
Frame ota_start_frame(std::uint32_t image_length, bool hid)
{
    Frame f {};
    f[0] = cmd::ota_start;
    f[1] = static_cast<std::uint8_t>(image_length);
    f[2] = static_cast<std::uint8_t>(image_length >> 8);
    f[3] = static_cast<std::uint8_t>(image_length >> 16);
    f[4] = static_cast<std::uint8_t>(image_length >> 24);
    f[5] = hid ? 0x01 : 0x00;
    return f;
}

// Byte 1 counts the payload alone, without the header bytes that fill_buffer_frame includes. It
// tells a short or empty chunk from its zero padding.
Frame ota_data_frame(std::span<const std::uint8_t> payload)
{
    Frame f {};
    const auto n = std::min(payload.size(), ota_chunk);
    f[0] = cmd::ota_data;
    f[1] = static_cast<std::uint8_t>(n);
    std::copy_n(payload.begin(), n, f.begin() + 2);
    return f;
}

// hidapi takes the first byte of a written buffer as the report id. Without the shift by one, the
// command byte would be taken for it.
HidReport hid_report(const Frame &frame)
{
    HidReport r {};
    std::copy(frame.begin(), frame.end(), r.begin() + 1);
    return r;
}

std::string byte_list(std::span<const std::uint8_t> bytes)
{
    return fmt::format("[{}]", fmt::join(bytes, ", "));
}

// The payload is a view into the caller's reply and must not outlive it. Any code other than the
// three known ones counts as an acknowledgement.
tl::expected<ParsedReply, std::string> parse_reply(std::span<const std::uint8_t> reply, std::size_t need)
{
    if (reply.empty())
        return tl::unexpected(std::string("empty reply"));
    ParsedReply p;
    p.payload = reply.subspan(1);
    switch (reply[0]) {
    case code::not_ready:
        p.kind = ReplyKind::not_ready;
        break;
    case code::data:
        p.kind = ReplyKind::data;
        break;
    case code::read_error:
        p.kind = ReplyKind::read_error;
        break;
    default:
        p.kind = ReplyKind::ack;
        // 0xF1 has two meanings by position: in byte 0 it is a read error, handled above, and in
        // byte 1 a rejection.
        p.rejected = reply.size() > 1 && reply[1] == code::rejected;
        break;
    }
    // Only data replies are held to need; the other kinds pass however short they are. The text
    // counts the code byte, hence need + 1.
    if (p.kind == ReplyKind::data && p.payload.size() < need)
        return tl::unexpected(fmt::format("reply too short: {} bytes, {} needed", reply.size(), need + 1));
    return p;
}

std::string mac_text(std::span<const std::uint8_t> bytes)
{
    return fmt::format("{:02X}", fmt::join(bytes, ":"));
}

std::string hex_text(std::span<const std::uint8_t> bytes)
{
    return fmt::format("{:02X}", fmt::join(bytes, ""));
}

std::optional<std::int32_t> model_code(Generation generation, std::uint8_t model_byte)
{
    // The generations number the same models differently: 1 and 2 on the old one, 3 and 4 on the
    // new one mean 710 and 720. An old recorder reporting 3 gives none.
    const std::uint8_t first = generation == Generation::old_hid ? 1 : 3;
    if (model_byte == first)
        return 710;
    if (model_byte == first + 1)
        return 720;
    return std::nullopt;
}

std::string firmware_text(std::optional<std::uint8_t> version)
{
    if (!version)
        return "1.0.1";
    // The inner cast wraps the sum to 8 bits: 4 gives "1.0.5" and 255 gives "1.0.0".
    return fmt::format("1.0.{}", static_cast<unsigned>(static_cast<std::uint8_t>(*version + 1)));
}

std::chrono::hours polish_civil_offset(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
    const auto day = floor<days>(utc);
    const year y = year_month_day(day).year();
    const auto summer_from = sys_days(y / March / Sunday[last]) + hours(1);
    const auto summer_to = sys_days(y / October / Sunday[last]) + hours(1);
    // The start belongs to summer time and the end does not: in 2024 it runs from 31 March 01:00
    // UTC up to, but not including, 27 October 01:00 UTC.
    const bool summer = utc >= summer_from && utc < summer_to;
    return hours(summer ? 2 : 1);
}

// The result is a shifted clock reading in a UTC type, so passing it through the conversion again
// would add the offset twice.
std::chrono::system_clock::time_point polish_civil_time(std::chrono::system_clock::time_point utc)
{
    return utc + polish_civil_offset(utc);
}

std::array<std::uint8_t, 6> clock_bytes(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
    // Shifted before it is split, so the date follows local time: 2024-12-31 23:30:00 UTC gives 0,
    // 30, 0, 1, 1, 25.
    const auto local = floor<seconds>(polish_civil_time(utc));
    const auto day = floor<days>(local);
    const year_month_day ymd(day);
    const hh_mm_ss hms(local - day);
    return { static_cast<std::uint8_t>(hms.seconds().count()), static_cast<std::uint8_t>(hms.minutes().count()),
        static_cast<std::uint8_t>(hms.hours().count()), static_cast<std::uint8_t>(unsigned(ymd.day())),
        static_cast<std::uint8_t>(unsigned(ymd.month())), static_cast<std::uint8_t>(int(ymd.year()) - 2000) };
}

} // namespace usb
