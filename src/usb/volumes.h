#pragma once
// A recorder in disk mode shows up as a volume; writing the switch text into
// its Readme.txt makes it come back as an HID device.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "usb/platform.h"

namespace usb {

inline constexpr std::string_view disk_mode_label = "TLG Disk";
inline constexpr std::string_view switch_file_name = "Readme.txt";
inline constexpr std::string_view switch_text = "prfwgscz";

bool is_disk_mode_label(std::string_view label);

// Writes the switch text over the first bytes of Readme.txt in `root`,
// creating the file when missing and keeping the rest of it.
tl::expected<void, std::string> enter_hid_mode(const std::string &root);

} // namespace usb
