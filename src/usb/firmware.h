#pragma once
// Writing a firmware image into a recorder of the newer generation.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "usb/link.h"

namespace usb {

// Percent done, called once per change.
using ProgressFn = std::function<bool(std::int32_t percent)>;

// Succeeds, or fails with the Polish status text (without the common head).
// A false from `progress` (the UI is gone) ends the transfer with `ui_gone` set.
struct OtaOutcome {
    bool ok = false;
    bool ui_gone = false;
    std::string text;
};

OtaOutcome transfer_firmware(Link &link, const Io &io, std::span<const std::uint8_t> image, const ProgressFn &progress);

// The data frames of the serial transfer, packed back to back.
std::vector<std::uint8_t> pack_serial_frames(std::span<const std::uint8_t> image);

} // namespace usb
