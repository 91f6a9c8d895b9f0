#pragma once
// The recorder's side of the byte protocol: registers, event memory, clock and
// card writes, firmware commands, and faults on demand.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Record = std::array<std::uint8_t, 16>;

enum class Generation { old_hid, new_gen };

// What a READ past the stored events gets.
enum class MemoryEnd {
    read_error, // reply code F1
    zero_reply, // 64 zero bytes (the serial end)
    erased, // data reply of 0xFF bytes
    endless, // valid records for ever
};

struct Faults {
    int not_ready_before_reply = 0; // zero replies sent before each real one
    bool reject_fill = false;
    bool reject_save = false;
    bool reject_ota_start = false;
    int reject_ota_data_at = -1; // index of the OTA_DATA frame that is rejected
    bool answer_ota_data = true;
    bool mac_read_fails = false; // the MAC read gets F1
    int silent_after = -1; // frames answered before the recorder stops answering
    int unplug_after = -1; // frames answered before the recorder goes away
    int short_reply_at = -1; // the reply to this frame (0-based) is cut to 20 bytes
    bool split_replies = false; // serial: every reply in two writes with a pause between
};

class RecorderSim {
public:
    explicit RecorderSim(Generation generation);

    Generation generation() const { return generation_; }
    void set_model_byte(std::uint8_t b);
    void set_firmware_byte(std::uint8_t b);
    void set_mac(std::array<std::uint8_t, 6> mac);
    void swipe_card(std::array<std::uint8_t, 5> card);
    void add_record(const Record &r);
    void set_event_memory(Bytes memory);
    void set_memory_end(MemoryEnd end);
    void set_faults(const Faults &f);
    Faults faults() const;

    // The replies to one 64-byte frame; none when silent or unplugged.
    std::vector<Bytes> handle(std::span<const std::uint8_t> frame);

    bool unplugged() const;
    void unplug();

    // What the host did.
    std::vector<Bytes> frames() const;
    std::vector<std::array<std::uint8_t, 6>> clock_writes() const;
    std::array<std::uint8_t, 5> card() const;
    Bytes ota_image() const;
    std::uint32_t ota_announced_length() const;
    std::uint8_t ota_start_flag() const;
    int ota_data_frames() const;

private:
    Bytes reply_to(std::span<const std::uint8_t> frame);
    Bytes read_reply(std::uint32_t address, std::uint8_t length);

    mutable std::mutex mutex_;
    Generation generation_;
    std::array<std::uint8_t, 25> registers_ {}; // 0x200000 ..
    Bytes memory_;
    MemoryEnd end_ = MemoryEnd::read_error;
    Faults faults_;
    Bytes write_buffer_;
    std::vector<Bytes> frames_;
    std::vector<std::array<std::uint8_t, 6>> clock_writes_;
    Bytes ota_image_;
    std::uint32_t ota_length_ = 0;
    std::uint8_t ota_flag_ = 0;
    int ota_frames_ = 0;
    bool unplugged_ = false;
};

// kind, second, minute, hour, day, month, year - 2000, card, action.
Record record(std::uint8_t kind, std::uint8_t second, std::uint8_t minute, std::uint8_t hour, std::uint8_t day,
    std::uint8_t month, std::uint8_t year, std::array<std::uint8_t, 5> card, std::uint8_t action);

} // namespace sim
