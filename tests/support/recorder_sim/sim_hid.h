#pragma once
// Simulated recorders behind the worker's HID backend interface, in process.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recorder_sim.h"
#include "usb/platform.h"

namespace sim {

class SimHidBackend final : public usb::HidBackend {
public:
    struct Entry {
        std::string path;
        std::uint16_t vendor_id = 0;
        std::uint16_t product_id = 0;
        std::shared_ptr<RecorderSim> recorder; // null: another HID device
        bool openable = true;
    };

    // Attaches a device; it shows up at the next enumeration.
    void attach(Entry e);
    void detach(const std::string &path);
    std::shared_ptr<RecorderSim> attach_recorder(Generation g, std::string path);
    void fail_init(bool fail);
    int enumerations() const;
    int opens() const;

    tl::expected<void, std::string> init() override;
    tl::expected<std::vector<usb::HidDeviceInfo>, std::string> enumerate() override;
    tl::expected<std::unique_ptr<usb::HidDevice>, std::string> open(const std::string &path) override;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool fail_init_ = false;
    int enumerations_ = 0;
    int opens_ = 0;
};

// A device handle on one simulated recorder (usable without a backend).
std::unique_ptr<usb::HidDevice> open_sim_hid(std::shared_ptr<RecorderSim> recorder);

} // namespace sim
