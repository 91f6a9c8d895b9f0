// The real HID side: hidapi with its hidraw backend.

#include <cwchar>

#include <hidapi.h>

#include "usb/platform.h"

namespace usb {
namespace {

// Turns hidapi's wide error texts into bytes of the current C locale. A character the locale
// cannot express becomes '?', so a message is never lost over one letter.
std::string narrow(const wchar_t *text)
{
    if (!text)
        return "unknown HID error";
    std::string out;
    std::mbstate_t state {};
    char buf[MB_LEN_MAX];
    for (; *text; ++text) {
        const std::size_t n = std::wcrtomb(buf, *text, &state);
        if (n == static_cast<std::size_t>(-1))
            out += '?';
        else
            out.append(buf, n);
    }
    return out;
}

// Owns one open hidapi handle. Copying is disabled because two owners would close the same handle
// twice.
class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device *dev)
        : dev_(dev)
    {
    }
    ~HidapiDevice() override { hid_close(dev_); }
    HidapiDevice(const HidapiDevice &) = delete;
    HidapiDevice &operator=(const HidapiDevice &) = delete;

    tl::expected<std::size_t, std::string> write(std::span<const std::uint8_t> report) override
    {
        // The first byte of the report must be the report id.
        const int n = hid_write(dev_, report.data(), report.size());
        if (n < 0)
            return tl::unexpected(narrow(hid_error(dev_)));
        return static_cast<std::size_t>(n);
    }

    tl::expected<std::size_t, std::string> read(
        std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        // hidapi returns 0 when the timeout passes without a report. That is handed on as a
        // successful read of 0 bytes, which callers treat as "try again".
        const int n = hid_read_timeout(dev_, buffer.data(), buffer.size(), static_cast<int>(timeout.count()));
        if (n < 0)
            return tl::unexpected(narrow(hid_error(dev_)));
        return static_cast<std::size_t>(n);
    }

private:
    hid_device *dev_;
};

class HidapiBackend final : public HidBackend {
public:
    tl::expected<void, std::string> init() override
    {
        // No device is open yet, so the error text is asked for with a null handle; open() does
        // the same.
        if (hid_init() != 0)
            return tl::unexpected(narrow(hid_error(nullptr)));
        return {};
    }

    tl::expected<std::vector<HidDeviceInfo>, std::string> enumerate() override
    {
        std::vector<HidDeviceInfo> out;
        // Zero for vendor and product matches every HID device, so picking out recorders is left
        // to the caller. A null list, as when nothing is found, gives an empty vector and not an
        // error.
        hid_device_info *list = hid_enumerate(0, 0);
        for (auto *d = list; d; d = d->next)
            out.push_back({ d->path ? d->path : "", d->vendor_id, d->product_id });
        hid_free_enumeration(list);
        return out;
    }

    tl::expected<std::unique_ptr<HidDevice>, std::string> open(const std::string &path) override
    {
        hid_device *dev = hid_open_path(path.c_str());
        if (!dev)
            return tl::unexpected(narrow(hid_error(nullptr)));
        // From here on the device object closes the handle.
        return std::make_unique<HidapiDevice>(dev);
    }
};

} // namespace

std::shared_ptr<HidBackend> hidapi_backend()
{
    return std::make_shared<HidapiBackend>();
}

} // namespace usb
