#pragma once
// Messages of the recorder worker. They live below both workers, since the
// update worker sends them too.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace usb {

struct ReadRegisters { };
struct ReadEvents { };
// A verified firmware image for the recorder it was downloaded for: the worker
// drops it when the recorder connected now is not that one.
struct OtaUpdate {
    std::vector<std::uint8_t> image;
    std::int32_t model_number = 0;
    std::uint64_t connection_id = 0; // the link that asked for the firmware check; 0 = any
};

using UsbCommand = std::variant<ReadRegisters, ReadEvents, OtaUpdate>;

} // namespace usb
