#pragma once
// Identification, the clock and the once-a-second register read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "usb/frames.h"
#include "usb/link.h"

namespace usb {

struct Identification {
    std::optional<std::string> identity;
    std::optional<std::int32_t> model;
    std::optional<std::uint8_t> version;
};

// The MAC (or model name) read, the model read and the firmware read; a failed
// read leaves its value absent.
Identification identify(Link &link, const Io &io);

// The two-step register write of the clock value.
tl::expected<void, std::string> write_datetime(Link &link, const Io &io, const std::array<std::uint8_t, 6> &clock);

// The register block; a pending card is cleared on the recorder before it is returned.
tl::expected<RegisterBlock, std::string> read_registers(Link &link, const Io &io);

// The frame as it goes on the wire, as a byte list (HID with its report id).
std::string wire_text(const Link &link, const Frame &frame);

} // namespace usb
