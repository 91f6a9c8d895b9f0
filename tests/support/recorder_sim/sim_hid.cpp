/*
 * Puts RecorderSim objects behind the HID device and backend interfaces, so host code can
 * enumerate, open, write and read without hardware. A write hands its 64-byte payload to the
 * recorder at once and queues the replies; reads then take them from that queue in order. The
 * backend keeps its entries and counters under one mutex. Recorders are shared, so a test can go
 * on steering one while a handle on it is open.
 */
#include "sim_hid.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace sim {
namespace {

class SimHidDevice final : public usb::HidDevice {
public:
    explicit SimHidDevice(std::shared_ptr<RecorderSim> r)
        : recorder_(std::move(r))
    {
    }

    tl::expected<std::size_t, std::string> write(std::span<const std::uint8_t> report) override
    {
        if (recorder_->unplugged())
            return tl::unexpected(std::string("No such device"));
        // The first byte is the report ID, which must be 0, and the frame follows: 1 + 64 = 65.
        if (report.size() != 65 || report[0] != 0)
            return tl::unexpected(std::string("bad output report"));
        for (auto &r : recorder_->handle(report.subspan(1)))
            pending_.push_back(std::move(r));
        // Checked again because the recorder may go away while it handles the frame; the write
        // then fails although the frame was handed over.
        if (recorder_->unplugged())
            return tl::unexpected(std::string("No such device"));
        return report.size();
    }

    tl::expected<std::size_t, std::string> read(
        std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        if (recorder_->unplugged())
            return tl::unexpected(std::string("No such device"));
        // An empty queue sleeps through the whole timeout and then gives 0 bytes, not an error.
        if (pending_.empty()) {
            std::this_thread::sleep_for(timeout);
            return std::size_t { 0 };
        }
        auto r = std::move(pending_.front());
        pending_.pop_front();
        // A reply has already left the queue here, so what does not fit is lost: 64 bytes read
        // into a 20-byte buffer give 20.
        const auto n = std::min(buffer.size(), r.size());
        std::copy_n(r.begin(), n, buffer.begin());
        return n;
    }

private:
    std::shared_ptr<RecorderSim> recorder_;
    std::deque<Bytes> pending_;
};

} // namespace

std::unique_ptr<usb::HidDevice> open_sim_hid(std::shared_ptr<RecorderSim> recorder)
{
    return std::make_unique<SimHidDevice>(std::move(recorder));
}

void SimHidBackend::attach(Entry e)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(e));
}

void SimHidBackend::detach(const std::string &path)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry &e) { return e.path == path; });
}

std::shared_ptr<RecorderSim> SimHidBackend::attach_recorder(Generation g, std::string path)
{
    auto r = std::make_shared<RecorderSim>(g);
    const bool old = g == Generation::old_hid;
    // attach takes the mutex itself, so it must not be held here.
    attach({ std::move(path), std::uint16_t(old ? 0x1FC9 : 0x303A), std::uint16_t(old ? 0x0004 : 0x4004), r, true });
    return r;
}

void SimHidBackend::fail_init(bool fail)
{
    std::lock_guard lock(mutex_);
    fail_init_ = fail;
}

int SimHidBackend::enumerations() const
{
    std::lock_guard lock(mutex_);
    return enumerations_;
}

int SimHidBackend::opens() const
{
    std::lock_guard lock(mutex_);
    return opens_;
}

tl::expected<void, std::string> SimHidBackend::init()
{
    std::lock_guard lock(mutex_);
    if (fail_init_)
        return tl::unexpected(std::string("init failed"));
    return {};
}

tl::expected<std::vector<usb::HidDeviceInfo>, std::string> SimHidBackend::enumerate()
{
    std::lock_guard lock(mutex_);
    ++enumerations_;
    std::vector<usb::HidDeviceInfo> out;
    for (const auto &e : entries_)
        if (!e.recorder || !e.recorder->unplugged())
            out.push_back({ e.path, e.vendor_id, e.product_id });
    return out;
}

tl::expected<std::unique_ptr<usb::HidDevice>, std::string> SimHidBackend::open(const std::string &path)
{
    std::lock_guard lock(mutex_);
    // Counted before the checks, so failed attempts count too.
    ++opens_;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.path == path; });
    if (it == entries_.end() || !it->openable || !it->recorder || it->recorder->unplugged())
        return tl::unexpected(std::string("cannot open ") + path);
    return open_sim_hid(it->recorder);
}

} // namespace sim
