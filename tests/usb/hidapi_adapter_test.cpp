// The worker's hidapi adapter, run against hidapi functions of our own that
// serve a simulated recorder (this machine has no HID devices). They take the
// place of the library's in this test program only.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>
#include <hidapi.h>

#include "log_capture.h"
#include "recorder_sim.h"
#include "worker_rig.h"

// hidapi only declares this type, so the program can define it: here an open device is a queue of
// replies that hid_write fills and hid_read_timeout empties.
struct hid_device_ {
    std::deque<sim::Bytes> replies;
};

namespace {

// Held while the enumerate, read and write functions use the recorder, and while the test sets or
// drops it.
std::mutex shim_mutex;
std::shared_ptr<sim::RecorderSim> shim_recorder;
const wchar_t *shim_error = L"";

} // namespace

extern "C" {

int hid_init(void)
{
    return 0;
}
int hid_exit(void)
{
    return 0;
}

// The vendor and product filters are ignored; a null list means that no device is present.
hid_device_info *hid_enumerate(unsigned short, unsigned short)
{
    std::lock_guard lock(shim_mutex);
    if (!shim_recorder || shim_recorder->unplugged())
        return nullptr;
    // Zeroed memory leaves `next` null, which ends the list after this one entry. The path comes
    // from strdup because hid_free_enumeration releases it with free.
    auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
    info->path = strdup("/dev/hidraw7");
    info->vendor_id = 0x303A;
    info->product_id = 0x4004;
    return info;
}

void hid_free_enumeration(hid_device_info *devs)
{
    while (devs) {
        // Taken before the node is freed, as it can't be read afterwards.
        auto *next = devs->next;
        std::free(devs->path);
        std::free(devs);
        devs = next;
    }
}

hid_device *hid_open_path(const char *path)
{
    if (std::strcmp(path, "/dev/hidraw7") != 0) {
        shim_error = L"no such device";
        return nullptr;
    }
    return new hid_device_();
}

int hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    std::lock_guard lock(shim_mutex);
    if (shim_recorder->unplugged()) {
        shim_error = L"urządzenie odłączone"; // the library's texts are wide; they reach the log as UTF-8
        return -1;
    }
    // hidapi puts the report number in the first byte, so the recorder gets the data after it: 64
    // bytes of a 65-byte report. The length must be at least 1.
    for (auto &r : shim_recorder->handle(std::span(data + 1, length - 1)))
        dev->replies.push_back(std::move(r));
    return static_cast<int>(length);
}

int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int)
{
    std::lock_guard lock(shim_mutex);
    if (shim_recorder->unplugged()) {
        shim_error = L"urządzenie odłączone";
        return -1;
    }
    // Zero is hidapi's answer for a timeout; it comes at once, without waiting.
    if (dev->replies.empty())
        return 0;
    const auto r = std::move(dev->replies.front());
    dev->replies.pop_front();
    // A reply longer than the caller's buffer is cut, and the rest is lost because the reply has
    // already left the queue.
    const auto n = std::min(length, r.size());
    std::memcpy(data, r.data(), n);
    return static_cast<int>(n);
}

const wchar_t *hid_error(hid_device *)
{
    return shim_error;
}

void hid_close(hid_device *dev)
{
    delete dev;
}

} // extern "C"

namespace {

TEST(HidapiAdapter, ConnectsDownloadsAndReportsTheLibrarysErrors)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    {
        std::lock_guard lock(shim_mutex);
        shim_recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
        // The time runs from seconds to year, so 9, 30, 8, 15, 3, 25 is the 2025-03-15T08:30:09Z
        // expected below; the closing 1 is the action shown as "Start".
        shim_recorder->add_record(sim::record(0xFE, 9, 30, 8, 15, 3, 25, { 4, 0xA1, 0xB2, 0xC3, 0xD4 }, 1));
        shim_recorder->add_record(sim::record(0xFD, 0, 0, 0, 1, 1, 25, {}, 0));
    }
    test::WorkerRig rig;
    rig.hid = nullptr; // the hidapi backend
    rig.start();
    ASSERT_TRUE(rig.wait_connected());
    EXPECT_EQ(rig.events->count("connected A4:CF:12:0B:3C:7E 710 7 1.0.8"), 1);

    rig.send(usb::ReadEvents {});
    ASSERT_TRUE(rig.events->wait_count("events 2", 1));
    EXPECT_EQ(rig.events->deliveries()[0][0],
        (tlg::DeviceEventRow { "2025-03-15T08:30:09Z", "Start", "RFID", "04A1B2C3D4" }));

    // Capturing begins after the connection, so the text checked below can't come from earlier
    // lines.
    test::LogCapture log;
    shim_recorder->unplug();
    rig.send(usb::ReadRegisters {});
    ASSERT_TRUE(rig.events->wait_count("disconnected", 1));
    EXPECT_TRUE(log.contains("GetRegisters failed (device disconnected?): urządzenie odłączone")) << log.text();
    // The worker goes before the recorder, since hid_write and hid_read_timeout need shim_recorder
    // set. The lock is taken only afterwards, because a worker still inside one of them may need
    // it to finish.
    rig.worker.reset();
    std::lock_guard lock(shim_mutex);
    shim_recorder.reset();
}

} // namespace
