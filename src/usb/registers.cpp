/*
 * Performs register reads and two-step register writes on an open link, and builds identification,
 * clock setting and the periodic poll from them. Each exchange goes through transact(): a read's
 * payload follows the code in byte 0, and a write's refusal shows in byte 1 of the
 * acknowledgement. Identification treats a failed read as an absent value, while the poll and the
 * writes return transport errors to the caller. The link is the only state carried between calls;
 * identify() and write_datetime() also change its serial time-out.
 */
#include "usb/registers.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/logging.h"

namespace usb {
namespace {

std::shared_ptr<spdlog::logger> logger()
{
    return tlg::logging::get(tlg::logging::usb);
}

// Every kind except hid_old counts as the new generation, so callers should pass an open link.
Generation generation_of(const Link &link)
{
    return link.kind == LinkKind::hid_old ? Generation::old_hid : Generation::new_gen;
}

// The new value stays in the link for later transactions too. With the defaults it goes from 1000
// ms to 2000 ms; HID links are left as they are.
void raise_serial_timeout(Link &link, const Io &io)
{
    if (link.kind == LinkKind::cdc)
        link.serial_timeout = io.timings.serial_timeout;
}

// One identification read of `address`; the data reply's payload or nothing.
std::optional<Reply> identification_read(
    Link &link, const Io &io, std::string_view op, std::uint32_t address, std::uint8_t length, bool need_byte1)
{
    const auto tag = link_tag(link.kind);
    const auto frame = read_frame(address, length);
    logger()->debug("[{}][{}] TX READ @0x{:06x} len={}: {}", op, tag, address, length, wire_text(link, frame));
    // Waiting for a non-zero byte 1 is a serial-only option of receive(), so the request is
    // dropped for HID links.
    auto got = transact(link, frame, Wait::identify, io, need_byte1 && link.kind == LinkKind::cdc);
    if (!got)
        return std::nullopt;
    logger()->debug("[{}][{}] RX: {}", op, tag, byte_list(got->reply));
    if (got->reply[0] != code::data) {
        logger()->debug("[{}][{}] unexpected response byte[0]={}", op, tag, got->reply[0]);
        return std::nullopt;
    }
    return got->reply;
}

std::string optional_text(const std::optional<std::int32_t> &v)
{
    return v ? fmt::format("Some({})", *v) : std::string("None");
}

// FILLBUFFER then SAVEBUFFER; `fill_rejected` says what a rejected FILLBUFFER means.
enum class FillRejected { ends_ok, fails };

// Writes in two transactions: the first carries the data, the second only the address to store it
// at. The second is sent only if the first was not rejected. With ends_ok a rejected first step
// returns success although nothing was stored, so success alone does not prove that the value
// reached the register; the log tells the two cases apart.
tl::expected<void, std::string> register_write(Link &link, const Io &io, std::string_view prefix,
    std::span<const std::uint8_t> data, std::uint32_t address, std::string_view fill_desc, std::string_view save_desc,
    std::string_view fill_rejected_text, FillRejected fill_rejected)
{
    const auto fill = fill_buffer_frame(data);
    logger()->debug("{} TX FILLBUFFER {}: {}", prefix, fill_desc, wire_text(link, fill));
    auto ack = transact(link, fill, Wait::blocking, io);
    if (!ack)
        return tl::unexpected(ack.error());
    logger()->debug("{} RX FILLBUFFER ack: {}", prefix, byte_list(ack->reply));
    if (ack->reply[1] == code::rejected) {
        if (fill_rejected == FillRejected::fails)
            return tl::unexpected(std::string("Device Error"));
        logger()->debug("{} {}", prefix, fill_rejected_text);
        return {};
    }
    const auto save = save_buffer_frame(address);
    logger()->debug("{} TX SAVEBUFFER {}: {}", prefix, save_desc, wire_text(link, save));
    ack = transact(link, save, Wait::blocking, io);
    if (!ack)
        return tl::unexpected(ack.error());
    logger()->debug("{} RX SAVEBUFFER ack: {}", prefix, byte_list(ack->reply));
    if (ack->reply[1] == code::rejected)
        return tl::unexpected(std::string("Device Error"));
    return {};
}

} // namespace

std::string wire_text(const Link &link, const Frame &frame)
{
    if (link.is_hid()) {
        const auto report = hid_report(frame);
        return byte_list(report);
    }
    return byte_list(frame);
}

Identification identify(Link &link, const Io &io)
{
    raise_serial_timeout(link, io);
    const auto tag = link_tag(link.kind);
    const auto generation = generation_of(link);
    Identification id;

    // An old HID recorder is named from its model byte instead of a MAC: 1 gives MX71 and 2 gives
    // MX72. Other values leave the identity empty for the fallback further down.
    if (link.kind == LinkKind::hid_old) {
        if (auto r = identification_read(link, io, "read_mac", reg::block, reg::block_len, false)) {
            const auto byte = (*r)[1];
            if (byte == 1)
                id.identity = "MX71";
            else if (byte == 2)
                id.identity = "MX72";
            else
                logger()->debug("[read_mac][HID Old] unknown model byte: {}", byte);
        }
    } else if (auto r = identification_read(link, io, "read_mac", reg::mac, reg::mac_len, false)) {
        // Byte 0 is the reply code, so the address starts at byte 1.
        id.identity = mac_text(std::span(*r).subspan(1, reg::mac_len));
        logger()->debug("[read_mac][{}] MAC: {}", tag, *id.identity);
    }

    // The model is in byte 1, which is why a serial read is asked to wait until that byte is
    // filled as well.
    if (auto r = identification_read(link, io, "get_device_model", reg::block, reg::block_len, true)) {
        id.model = model_code(generation, (*r)[1]);
        if (!id.model)
            logger()->debug("[get_device_model][{}] unknown model byte: {}", tag, (*r)[1]);
    }
    logger()->debug("Device model: {}", optional_text(id.model));

    // Stands in for a failed identity read when the model is known: 710 becomes MX71A, any other
    // known model MX72A. If both are missing, the identity stays absent.
    if (!id.identity && id.model)
        id.identity = *id.model == 710 ? "MX71A" : "MX72A";

    // Reads the same block again rather than reusing the model reply, so losing one reply costs
    // one value only. The version is byte 2 of the reply, that is, index 1 of the block.
    if (auto r = identification_read(link, io, "get_firmware_version", reg::block, reg::block_len, true)) {
        id.version = (*r)[2];
        logger()->debug("[get_firmware_version][{}] version byte: {}", tag, *id.version);
    }
    return id;
}

tl::expected<void, std::string> write_datetime(Link &link, const Io &io, const std::array<std::uint8_t, 6> &clock)
{
    raise_serial_timeout(link, io);
    const auto prefix = fmt::format("[write_datetime][{}]", link_tag(link.kind));
    return register_write(link, io, prefix, clock, reg::clock, "datetime", "@0x200002",
        "device returned error on FILLBUFFER", FillRejected::ends_ok);
}

tl::expected<RegisterBlock, std::string> read_registers(Link &link, const Io &io)
{
    const auto tag = link_tag(link.kind);
    const auto frame = read_frame(reg::block, reg::block_len);
    logger()->debug("[read_registers][{}] TX READ @0x200000 len=16: {}", tag, wire_text(link, frame));
    auto got = transact(link, frame, Wait::blocking, io);
    if (!got)
        return tl::unexpected(got.error());
    // An old HID read can be shorter than the reply buffer, so only the bytes it returned are
    // logged; the min keeps first() inside the buffer.
    if (link.kind == LinkKind::hid_old)
        logger()->debug("[read_registers][HID Old] RX {} bytes: {}", got->last_read,
            byte_list(std::span(got->reply).first(std::min(got->last_read, got->reply.size()))));
    else
        logger()->debug("[read_registers][{}] RX: {}", tag, byte_list(got->reply));

    // Starts as zeros and is filled only from a data reply. Any other reply code therefore yields
    // an all-zero block, which shows no card.
    RegisterBlock block {};
    if (got->reply[0] == code::data)
        std::copy_n(got->reply.begin() + 1, block.size(), block.begin());

    // Block index 11 is register address 0x200000 + 11 = 0x20000b, the address named in the
    // clearing messages below. The two must stay in step.
    const auto card = std::span(block).subspan(11, reg::card_len);
    if (std::any_of(card.begin(), card.end(), [](auto b) { return b != 0; })) {
        logger()->debug("[read_registers][{}] RFID pending, clearing: {}", tag, byte_list(card));
        const std::array<std::uint8_t, reg::card_len> zeros {};
        // The block already holds a copy of the card, so clearing the register does not lose it
        // for the caller. If clearing fails, the error is returned instead of the block. A
        // rejected first step counts as failure on CDC, but on HID the block is still returned.
        auto cleared = link.kind == LinkKind::cdc
            ? register_write(link, io, "[reset_last_rfid_cdc][CDC]", zeros, reg::card, "zeros @0x20000b", "@0x20000b",
                "", FillRejected::fails)
            : register_write(link, io, "[reset_last_rfid][HID]", zeros, reg::card, "zeros @0x20000b", "@0x20000b",
                "device error on FILLBUFFER, skipping SAVEBUFFER", FillRejected::ends_ok);
        if (!cleared)
            return tl::unexpected(cleared.error());
    }
    return block;
}

} // namespace usb
