#pragma once
// Version texts of the application and the firmware comparison.

#include <cstdint>
#include <string_view>
#include <vector>

namespace update {

// The dot-separated numbers of `text`; pieces that are not an optional "+"
// followed by decimal digits fitting 32 bits are dropped.
std::vector<std::uint32_t> parse_version(std::string_view text);

// Whether `offered` names a later version than `current`.
bool is_newer_version(std::string_view offered, std::string_view current);

inline bool is_newer_firmware(std::uint8_t offered, std::uint8_t installed)
{
    return offered > installed;
}

} // namespace update
