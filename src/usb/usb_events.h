#pragma once
// How the recorder worker reaches the window (posted closures in the shell,
// a recording sink in tests). Every method returns false once the UI is gone.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/device_event_row.h"

namespace usb {

class UsbEvents {
public:
    virtual ~UsbEvents() = default;
    virtual bool post_no_device() = 0;
    virtual bool show_device_found() = 0;
    // model_code: 710, 720, or 0 when the model was not recognised.
    virtual bool show_device_connected(
        std::string mac, std::int32_t model_code, std::uint8_t firmware_version, std::string firmware_text)
        = 0;
    virtual bool show_device_state(std::int32_t model_code, std::uint8_t firmware_version, std::string firmware_text)
        = 0;
    virtual bool show_device_present() = 0;
    virtual bool show_device_disconnected() = 0;
    virtual bool show_device_disconnected_notify() = 0;
    virtual bool report_new_token(std::array<std::uint8_t, 16> registers) = 0;
    virtual bool deliver_device_events(std::vector<tlg::DeviceEventRow> rows) = 0;
    virtual bool show_ota_started() = 0;
    virtual bool show_ota_unsupported() = 0;
    virtual bool show_ota_progress(std::int32_t percent) = 0;
    virtual bool show_ota_finished() = 0;
    virtual bool show_ota_error(std::string text) = 0;
};

} // namespace usb
