// The recorder clock set by the worker: on connecting, again when Polish civil
// time changes its offset, and again after a write that failed.

#include <atomic>

#include <gtest/gtest.h>

#include "worker_rig.h"

namespace {

using test::WorkerRig;

// The clock follows a change between winter and summer time at the first register
// read after it, with the recorder connected all the while.
TEST(WorkerClock, IsSetAgainWhenPolishCivilTimeChangesItsOffset)
{
    using namespace std::chrono;
    struct Case {
        const char *what;
        system_clock::time_point change;
        std::array<std::uint8_t, 6> on_connecting, after_change;
    } cases[] = {
        // 00:59:50 UTC is 01:59:50 in winter; from 01:00 UTC it is 03:00 summer time.
        { "to summer time", sys_days(year(2025) / March / 30) + hours(1), { 50, 59, 1, 30, 3, 25 },
            { 0, 0, 3, 30, 3, 25 } },
        // 00:59:50 UTC is 02:59:50 in summer; from 01:00 UTC it is 02:00 winter time.
        { "to winter time", sys_days(year(2025) / October / 26) + hours(1), { 50, 59, 2, 26, 10, 25 },
            { 0, 0, 2, 26, 10, 25 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto now
            = std::make_shared<std::atomic<system_clock::rep>>((c.change - seconds(10)).time_since_epoch().count());
        WorkerRig rig;
        rig.utc_now = [now] { return system_clock::time_point(system_clock::duration(now->load())); };
        const auto set_time = [&](system_clock::time_point t) { now->store(t.time_since_epoch().count()); };
        auto r = rig.hid->attach_recorder(sim::Generation::old_hid, "/dev/hidraw0");
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        ASSERT_EQ(r->clock_writes(), (std::vector<std::array<std::uint8_t, 6>> { c.on_connecting }));
        // Still before the change: register reads leave the clock alone.
        set_time(c.change - seconds(1));
        rig.read_registers_and_wait();
        EXPECT_EQ(r->clock_writes().size(), 1u);
        set_time(c.change);
        rig.read_registers_and_wait();
        ASSERT_EQ(r->clock_writes().size(), 2u);
        EXPECT_EQ(r->clock_writes()[1], c.after_change);
        // The read that set it already reports the recorder's new clock.
        const auto block = rig.events->blocks().back();
        EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 2, block.begin() + 8),
            std::vector<std::uint8_t>(c.after_change.begin(), c.after_change.end()));
        // Once only: later reads in the same offset write nothing.
        set_time(c.change + minutes(5));
        rig.read_registers_and_wait();
        EXPECT_EQ(r->clock_writes().size(), 2u);
        EXPECT_EQ(rig.events->count("disconnected"), 0);
    }
}

// HID devices of the simulator whose next writes fail as a transport error,
// the recorder staying attached.
class FlakyWrites final : public usb::HidBackend {
public:
    explicit FlakyWrites(std::shared_ptr<sim::SimHidBackend> inner)
        : inner_(std::move(inner))
    {
    }
    std::atomic<int> failing { 0 }; // writes still to fail
    std::atomic<int> clock_fills { 0 }; // fills of the clock tried, failed ones too

    tl::expected<std::vector<usb::HidDeviceInfo>, std::string> enumerate() override { return inner_->enumerate(); }
    tl::expected<std::unique_ptr<usb::HidDevice>, std::string> open(const std::string &path) override
    {
        auto dev = inner_->open(path);
        if (!dev)
            return dev;
        return std::make_unique<Device>(std::move(*dev), *this);
    }

private:
    class Device final : public usb::HidDevice {
    public:
        Device(std::unique_ptr<usb::HidDevice> inner, FlakyWrites &owner)
            : inner_(std::move(inner))
            , owner_(owner)
        {
        }
        tl::expected<std::size_t, std::string> write(std::span<const std::uint8_t> report) override
        {
            if (report.size() > 2 && report[1] == 0xFE && report[2] == 0x08)
                ++owner_.clock_fills;
            if (owner_.failing > 0) {
                --owner_.failing;
                return tl::unexpected(std::string("Input/output error"));
            }
            return inner_->write(report);
        }
        tl::expected<std::size_t, std::string> read(
            std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
        {
            return inner_->read(buffer, timeout);
        }

    private:
        std::unique_ptr<usb::HidDevice> inner_;
        FlakyWrites &owner_;
    };
    std::shared_ptr<sim::SimHidBackend> inner_;
};

// A clock write that failed is tried again at the next register read, once per
// read, until the recorder takes it; only then is its offset noted.
TEST(WorkerClock, AFailedWriteIsTriedAgainAtTheNextRegisterRead)
{
    using namespace std::chrono;
    const system_clock::time_point change = sys_days(year(2025) / March / 30) + hours(1);
    struct Case {
        const char *what;
        bool at_change; // else on connecting
        int failures;
        std::array<std::uint8_t, 6> written;
    } cases[] = {
        { "on connecting, once", false, 1, { 50, 59, 1, 30, 3, 25 } },
        { "on connecting, three reads running", false, 3, { 50, 59, 1, 30, 3, 25 } },
        { "at the change to summer time", true, 1, { 0, 0, 3, 30, 3, 25 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto now = std::make_shared<std::atomic<system_clock::rep>>((change - seconds(10)).time_since_epoch().count());
        WorkerRig rig;
        rig.utc_now = [now] { return system_clock::time_point(system_clock::duration(now->load())); };
        auto flaky = std::make_shared<FlakyWrites>(rig.hid);
        rig.hid_backend = flaky;
        auto r = rig.hid->attach_recorder(sim::Generation::old_hid, "/dev/hidraw0");
        if (!c.at_change)
            flaky->failing = 1; // the clock write on connecting
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        std::size_t set = 0;
        if (c.at_change) {
            ASSERT_EQ(r->clock_writes().size(), 1u);
            set = 1;
            now->store(change.time_since_epoch().count());
        }
        EXPECT_EQ(r->clock_writes().size(), set);
        // A failed write leaves the register read itself alone, and one read tries once.
        for (int i = 0; i < (c.at_change ? c.failures : c.failures - 1); ++i) {
            const int tried = flaky->clock_fills;
            flaky->failing = 1;
            rig.read_registers_and_wait();
            EXPECT_EQ(flaky->failing, 0) << "read " << i;
            EXPECT_EQ(flaky->clock_fills, tried + 1) << "read " << i;
            EXPECT_EQ(r->clock_writes().size(), set) << "read " << i;
        }
        const int tried = flaky->clock_fills;
        rig.read_registers_and_wait();
        EXPECT_EQ(flaky->clock_fills, tried + 1);
        ASSERT_EQ(r->clock_writes().size(), set + 1);
        EXPECT_EQ(r->clock_writes().back(), c.written);
        // Taken: later reads in the same offset write nothing.
        now->store(now->load() + duration_cast<system_clock::duration>(seconds(5)).count());
        rig.read_registers_and_wait();
        rig.read_registers_and_wait();
        EXPECT_EQ(r->clock_writes().size(), set + 1);
        EXPECT_EQ(flaky->clock_fills, tried + 1);
        EXPECT_EQ(rig.events->count("disconnected"), 0);
        EXPECT_EQ(rig.events->count("token"), c.failures + (c.at_change ? 3 : 2));
    }
}

} // namespace
