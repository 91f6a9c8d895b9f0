#pragma once
// One event as read from a recorder: moment (YYYY-MM-DDTHH:MM:SSZ, UTC),
// action, record kind and card number (ten upper-case hex digits).

#include <string>

namespace tlg {

struct DeviceEventRow {
    std::string occurred_at;
    std::string action;
    std::string kind;
    std::string token;
    friend bool operator==(const DeviceEventRow &, const DeviceEventRow &) = default;
};

} // namespace tlg
