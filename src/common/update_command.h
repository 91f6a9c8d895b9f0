#pragma once
// Messages of the update worker. They live below both workers, since the
// recorder worker sends them too.

#include <cstdint>
#include <variant>

namespace update {

struct CheckAppUpdate { };
struct DownloadAppUpdate { };
struct ApplyAppUpdate { };
struct DismissAppUpdate { };
struct CheckFirmware {
    std::int32_t model_number = 0;
    std::uint8_t firmware_version = 0;
    std::uint64_t connection_id = 0; // the recorder link this check is for; 0 = asked from the UI
};
struct DownloadFirmware {
    std::int32_t model_number = 0;
};

using UpdateCommand = std::variant<CheckAppUpdate, DownloadAppUpdate, ApplyAppUpdate, DismissAppUpdate, CheckFirmware,
    DownloadFirmware>;

} // namespace update
