#pragma once
// What the recorder worker needs of the machine: HID devices, serial ports and
// mounted volumes. Tests replace each piece; unset pieces are the real ones.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace usb {

// An open HID device. Reads take a time-out; 0 bytes means nothing arrived in time.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual tl::expected<std::size_t, std::string> write(std::span<const std::uint8_t> report) = 0;
    virtual tl::expected<std::size_t, std::string> read(
        std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
        = 0;
};

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual tl::expected<void, std::string> init() { return {}; }
    // Every attached HID device, whatever its vendor.
    virtual tl::expected<std::vector<HidDeviceInfo>, std::string> enumerate() = 0;
    virtual tl::expected<std::unique_ptr<HidDevice>, std::string> open(const std::string &path) = 0;
};

// An open serial port, used blocking. A read returns what arrived within the
// time-out, up to the buffer size; 0 bytes means the time-out passed.
class SerialLink {
public:
    virtual ~SerialLink() = default;
    // Waits at most `limit` for the bytes to leave, less when a stop is requested.
    virtual tl::expected<void, std::string> write(
        std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit, std::stop_token stop)
        = 0;
    virtual tl::expected<std::size_t, std::string> read(
        std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
        = 0;
    // Throws away whatever input is waiting, without waiting for more.
    virtual void discard_input() = 0;
};

struct SerialPortEntry {
    std::string name; // what open_serial takes (the device path here)
    bool has_usb_ids = false;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
};

struct Volume {
    std::string root; // mount point
    std::string label;
};

struct Platform {
    std::shared_ptr<HidBackend> hid;
    std::function<std::vector<SerialPortEntry>()> serial_ports;
    std::function<tl::expected<std::unique_ptr<SerialLink>, std::string>(const std::string &name)> open_serial;
    std::function<std::vector<Volume>()> volumes;
};

// hidapi (hidraw), QSerialPortInfo/QSerialPort and QStorageInfo.
std::shared_ptr<HidBackend> hidapi_backend();
std::vector<SerialPortEntry> system_serial_ports();
tl::expected<std::unique_ptr<SerialLink>, std::string> open_qt_serial(const std::string &name);
std::vector<Volume> mounted_volumes();

// Gives the calling thread the event dispatcher that QSerialPort's notifiers
// expect (when an application object exists); hold the result for the thread's life.
std::shared_ptr<void> prepare_serial_thread();

// Fills every unset piece with the real one.
Platform complete_platform(Platform platform);

} // namespace usb
