#pragma once
// The recorder's byte protocol: 64-byte request frames, 64-byte replies, the
// register map and the texts made from register bytes.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace usb {

inline constexpr std::size_t frame_size = 64;
inline constexpr std::size_t hid_report_size = frame_size + 1;

using Frame = std::array<std::uint8_t, frame_size>;
using HidReport = std::array<std::uint8_t, hid_report_size>;
using Reply = std::array<std::uint8_t, frame_size>;
using RegisterBlock = std::array<std::uint8_t, 16>;

namespace cmd {
inline constexpr std::uint8_t read = 0xFC;
inline constexpr std::uint8_t fill_buffer = 0xFE;
inline constexpr std::uint8_t save_buffer = 0xFD;
inline constexpr std::uint8_t ota_start = 0xFA;
inline constexpr std::uint8_t ota_data = 0xFB;
} // namespace cmd

namespace code {
inline constexpr std::uint8_t not_ready = 0x00;
inline constexpr std::uint8_t data = 0xF0;
inline constexpr std::uint8_t read_error = 0xF1;
inline constexpr std::uint8_t rejected = 0xF1; // in byte 1 of an acknowledgement
} // namespace code

namespace reg {
inline constexpr std::uint32_t block = 0x200000;
inline constexpr std::uint8_t block_len = 16;
inline constexpr std::uint32_t clock = 0x200002;
inline constexpr std::uint32_t card = 0x20000B;
inline constexpr std::uint8_t card_len = 5;
inline constexpr std::uint32_t mac = 0x200013;
inline constexpr std::uint8_t mac_len = 6;
// Event memory lies below the registers, read 32 bytes (two records) at a time.
inline constexpr std::uint32_t event_memory_end = 0x200000;
inline constexpr std::uint8_t event_block_len = 32;
} // namespace reg

inline constexpr std::size_t ota_chunk = 62;

Frame read_frame(std::uint32_t address, std::uint8_t length);
// n data bytes (at most 62) for the recorder's write buffer.
Frame fill_buffer_frame(std::span<const std::uint8_t> data);
Frame save_buffer_frame(std::uint32_t address);
Frame ota_start_frame(std::uint32_t image_length, bool hid);
Frame ota_data_frame(std::span<const std::uint8_t> payload);

// Report id 0 in front of the frame.
HidReport hid_report(const Frame &frame);

// "[1, 2, 3]"
std::string byte_list(std::span<const std::uint8_t> bytes);

enum class ReplyKind { not_ready, data, read_error, ack };

struct ParsedReply {
    ReplyKind kind = ReplyKind::not_ready;
    bool rejected = false; // an acknowledgement whose byte 1 says no
    std::span<const std::uint8_t> payload; // bytes after the code
};

// What a reply says; errors when it is shorter than the code byte and `need` payload bytes.
tl::expected<ParsedReply, std::string> parse_reply(std::span<const std::uint8_t> reply, std::size_t need = 0);

// "AB:CD:..." of the bytes, upper-case hex.
std::string mac_text(std::span<const std::uint8_t> bytes);
// Two upper-case hex digits per byte, no separator.
std::string hex_text(std::span<const std::uint8_t> bytes);

enum class Generation { old_hid, new_gen };

// 710, 720 or none, by the model byte of a generation.
std::optional<std::int32_t> model_code(Generation generation, std::uint8_t model_byte);

// "1.0." + (version + 1) in 8 bits; "1.0.1" when not read.
std::string firmware_text(std::optional<std::uint8_t> version);

// Polish civil time for the recorder clock: UTC + 1 h, + 2 h from the last
// Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC.
std::chrono::hours polish_civil_offset(std::chrono::system_clock::time_point utc);
std::chrono::system_clock::time_point polish_civil_time(std::chrono::system_clock::time_point utc);
// second, minute, hour, day, month, year - 2000 of the civil time at `utc`.
std::array<std::uint8_t, 6> clock_bytes(std::chrono::system_clock::time_point utc);

} // namespace usb
