/*
 * Plays a card recorder in memory, so that code talking to one can be tested without the device.
 * `handle` takes one request frame, logs it, applies the faults that are set, and lets `reply_to`
 * act on the command in the first byte; it returns the frames the device would send, possibly
 * none. Reads go through `read_reply`, from registers or event memory. Writing registers takes two
 * commands in order: 0xFE fills a buffer, then 0xFD copies it to an address. `handle`, the setters
 * and the getters each lock `mutex_`; `reply_to` and `read_reply` rely on `handle` holding it.
 */
#include "recorder_sim.h"

#include <algorithm>

namespace sim {
namespace {

// Addresses from here on are offsets into `registers_`, lower ones offsets into `memory_`:
// 0x200013 is register 0x13.
constexpr std::uint32_t register_base = 0x200000;

// Highest byte first; `b` must hold four bytes. The bytes 00 20 00 13 give 0x200013.
std::uint32_t be32(std::span<const std::uint8_t> b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// Repeats the command and puts the result in the second byte, whereas `error_reply` has its 0xF1
// in the first.
Bytes ack(std::uint8_t command, bool rejected)
{
    Bytes r(64, 0);
    r[0] = command;
    r[1] = rejected ? 0xF1 : 0x00;
    return r;
}

Bytes error_reply()
{
    Bytes r(64, 0);
    r[0] = 0xF1;
    return r;
}

} // namespace

// Stores the values as given, without range checks. The card takes bytes 7 to 11; bytes that are
// not set stay zero.
Record record(std::uint8_t kind, std::uint8_t second, std::uint8_t minute, std::uint8_t hour, std::uint8_t day,
    std::uint8_t month, std::uint8_t year, std::array<std::uint8_t, 5> card, std::uint8_t action)
{
    Record r {};
    r[0] = kind;
    r[1] = second;
    r[2] = minute;
    r[3] = hour;
    r[4] = day;
    r[5] = month;
    r[6] = year;
    std::copy(card.begin(), card.end(), r.begin() + 7);
    r[14] = action;
    return r;
}

RecorderSim::RecorderSim(Generation generation)
    : generation_(generation)
{
    registers_[0] = generation == Generation::old_hid ? 1 : 3;
    registers_[1] = 7;
    if (generation == Generation::new_gen)
        std::copy_n(
            std::array<std::uint8_t, 6> { 0xA4, 0xCF, 0x12, 0x0B, 0x3C, 0x7E }.begin(), 6, registers_.begin() + 0x13);
}

void RecorderSim::set_model_byte(std::uint8_t b)
{
    std::lock_guard lock(mutex_);
    registers_[0] = b;
}

void RecorderSim::set_firmware_byte(std::uint8_t b)
{
    std::lock_guard lock(mutex_);
    registers_[1] = b;
}

void RecorderSim::set_mac(std::array<std::uint8_t, 6> mac)
{
    std::lock_guard lock(mutex_);
    std::copy(mac.begin(), mac.end(), registers_.begin() + 0x13);
}

// Replaces the card swiped before. `card` reads the same five registers, so it also shows what a
// client wrote there.
void RecorderSim::swipe_card(std::array<std::uint8_t, 5> card)
{
    std::lock_guard lock(mutex_);
    std::copy(card.begin(), card.end(), registers_.begin() + 0x0B);
}

void RecorderSim::add_record(const Record &r)
{
    std::lock_guard lock(mutex_);
    memory_.insert(memory_.end(), r.begin(), r.end());
}

void RecorderSim::set_event_memory(Bytes memory)
{
    std::lock_guard lock(mutex_);
    memory_ = std::move(memory);
}

void RecorderSim::set_memory_end(MemoryEnd end)
{
    std::lock_guard lock(mutex_);
    end_ = end;
}

// Replaces all faults at once. Those tied to a frame number count from the first frame ever
// handled, not from this call.
void RecorderSim::set_faults(const Faults &f)
{
    std::lock_guard lock(mutex_);
    faults_ = f;
}

Faults RecorderSim::faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

bool RecorderSim::unplugged() const
{
    std::lock_guard lock(mutex_);
    return unplugged_;
}

// Lasts for the life of the object: nothing here clears the flag.
void RecorderSim::unplug()
{
    std::lock_guard lock(mutex_);
    unplugged_ = true;
}

std::vector<Bytes> RecorderSim::frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<std::array<std::uint8_t, 6>> RecorderSim::clock_writes() const
{
    std::lock_guard lock(mutex_);
    return clock_writes_;
}

std::array<std::uint8_t, 5> RecorderSim::card() const
{
    std::lock_guard lock(mutex_);
    std::array<std::uint8_t, 5> c {};
    std::copy_n(registers_.begin() + 0x0B, 5, c.begin());
    return c;
}

Bytes RecorderSim::ota_image() const
{
    std::lock_guard lock(mutex_);
    return ota_image_;
}

std::uint32_t RecorderSim::ota_announced_length() const
{
    std::lock_guard lock(mutex_);
    return ota_length_;
}

std::uint8_t RecorderSim::ota_start_flag() const
{
    std::lock_guard lock(mutex_);
    return ota_flag_;
}

int RecorderSim::ota_data_frames() const
{
    std::lock_guard lock(mutex_);
    return ota_frames_;
}

std::vector<Bytes> RecorderSim::handle(std::span<const std::uint8_t> frame)
{
    std::lock_guard lock(mutex_);
    if (unplugged_)
        return {};
    // Taken before the frame is logged, so the count starts at 0: with `unplug_after` 2, two
    // frames are answered and the third unplugs. A negative value turns the fault off.
    const int index = static_cast<int>(frames_.size());
    frames_.emplace_back(frame.begin(), frame.end());
    if (faults_.unplug_after >= 0 && index >= faults_.unplug_after) {
        unplugged_ = true;
        return {};
    }
    // The frame stays in the log but is not carried out, so a silent device changes no registers.
    if (faults_.silent_after >= 0 && index >= faults_.silent_after)
        return {};
    if (frame.size() != 64)
        return { error_reply() };
    auto reply = reply_to(frame);
    if (reply.empty())
        return {};
    // The command has already taken effect; only its answer is cut short.
    if (index == faults_.short_reply_at)
        reply.resize(20);
    // All-zero frames sent ahead of the answer: a setting of 2 gives three frames in total.
    std::vector<Bytes> out(static_cast<std::size_t>(faults_.not_ready_before_reply), Bytes(64, 0));
    out.push_back(std::move(reply));
    return out;
}

Bytes RecorderSim::read_reply(std::uint32_t address, std::uint8_t length)
{
    Bytes r(64, 0);
    // A reply has 64 bytes and the first is the status, which leaves 63 for data.
    if (length > 63)
        return error_reply();
    if (address >= register_base) {
        const auto offset = address - register_base;
        if (offset + length > registers_.size())
            return error_reply();
        // Fails only a read that starts exactly at the MAC; a longer read from a lower address
        // still returns it.
        if (faults_.mac_read_fails && address == 0x200013)
            return error_reply();
        r[0] = 0xF0;
        std::copy_n(registers_.begin() + offset, length, r.begin() + 1);
        return r;
    }
    if (address + length <= memory_.size()) {
        r[0] = 0xF0;
        std::copy_n(memory_.begin() + address, length, r.begin() + 1);
        return r;
    }
    // The read reaches past the stored events. The error and zero modes apply only if it also
    // starts past them; a read that straddles the end goes on to the padding below.
    switch (end_) {
    case MemoryEnd::read_error:
        if (address >= memory_.size())
            return error_reply();
        break;
    case MemoryEnd::zero_reply:
        if (address >= memory_.size())
            return r;
        break;
    case MemoryEnd::erased:
        break;
    case MemoryEnd::endless: {
        r[0] = 0xF0;
        // Only whole 16-byte records are made up: a length of 48 gives three, at 1, 17 and 33, and
        // any remainder stays zero.
        for (std::size_t at = 1; at + 16 <= 1u + length; at += 16) {
            const auto rec = record(0xFE, 0, 0, 12, 1, 1, 25, { 1, 2, 3, 4, 5 }, 1);
            std::copy(rec.begin(), rec.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return r;
    }
    }
    // The stored part, then erased memory.
    r[0] = 0xF0;
    std::fill_n(r.begin() + 1, length, 0xFF);
    // The stored part is shorter than `length`, as complete reads returned earlier. With 16 bytes
    // stored, a read of 48 from 0 gets those and 32 times 0xFF.
    if (address < memory_.size())
        std::copy(memory_.begin() + address, memory_.end(), r.begin() + 1);
    return r;
}

// Reads fixed positions without checks, since `handle` passes on only frames of 64 bytes.
Bytes RecorderSim::reply_to(std::span<const std::uint8_t> f)
{
    switch (f[0]) {
    case 0xFC:
        return read_reply(be32(f.subspan(2, 4)), f[6]);
    case 0xFE: {
        // The length byte counts two more than the data: 8 means six bytes. Values below 2 give
        // none instead of wrapping around.
        const std::size_t n = f[1] >= 2 ? std::min<std::size_t>(f[1] - 2, 62) : 0;
        if (faults_.reject_fill)
            return ack(0xFE, true);
        write_buffer_.assign(f.begin() + 2, f.begin() + 2 + static_cast<std::ptrdiff_t>(n));
        return ack(0xFE, false);
    }
    case 0xFD: {
        const auto address = be32(f.subspan(2, 4));
        // The lower bound is tested first because the unsigned subtraction after it would wrap.
        // Event memory thus cannot be written.
        if (faults_.reject_save || address < register_base
            || address - register_base + write_buffer_.size() > registers_.size())
            return ack(0xFD, true);
        std::copy(write_buffer_.begin(), write_buffer_.end(),
            registers_.begin() + static_cast<std::ptrdiff_t>(address - register_base));
        // A six-byte save at this address sets the clock and is also logged for `clock_writes`.
        if (address == 0x200002 && write_buffer_.size() == 6) {
            std::array<std::uint8_t, 6> c {};
            std::copy_n(write_buffer_.begin(), 6, c.begin());
            clock_writes_.push_back(c);
        }
        return ack(0xFD, false);
    }
    case 0xFA:
        if (faults_.reject_ota_start)
            return ack(0xFA, true);
        // Lowest byte first, unlike the addresses: 00 10 00 00 means 4096.
        ota_length_
            = std::uint32_t(f[1]) | std::uint32_t(f[2]) << 8 | std::uint32_t(f[3]) << 16 | std::uint32_t(f[4]) << 24;
        ota_flag_ = f[5];
        ota_image_.clear();
        ota_frames_ = 0;
        return ack(0xFA, false);
    case 0xFB: {
        // Counted from 0 since the last accepted start. A refused frame is counted too, so sending
        // it again succeeds.
        const bool rejected = ota_frames_ == faults_.reject_ota_data_at;
        ++ota_frames_;
        if (!rejected) {
            const std::size_t n = std::min<std::size_t>(f[1], 62);
            ota_image_.insert(ota_image_.end(), f.begin() + 2, f.begin() + 2 + static_cast<std::ptrdiff_t>(n));
        }
        // An empty reply makes `handle` send nothing at all, even for a refused frame.
        if (!faults_.answer_ota_data)
            return {};
        return ack(0xFB, rejected);
    }
    default:
        return error_reply();
    }
}

} // namespace sim
