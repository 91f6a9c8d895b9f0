// The worker against recorders on pty pairs, through the real serial code.

#include <gtest/gtest.h>

#include "log_capture.h"
#include "sim_pty.h"
#include "worker_rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::head;
using test::WorkerRig;

const std::array<std::uint8_t, 5> card { 0x04, 0xA1, 0xB2, 0xC3, 0xD4 };

// Carries the vendor and product numbers that discovery matches; the test below changes 0x303A to
// 0x1234 to get a port that is passed over.
usb::SerialPortEntry recorder_port(const sim::PtyRecorder &p)
{
    return { p.path(), true, 0x303A, 0x4004 };
}

// A WorkerRig whose port list holds one simulated recorder on a pty. The pty is declared after the
// rig and so is destroyed before it; the destructor therefore resets the worker first, while the
// port it may be using still exists.
struct SerialRig {
    WorkerRig rig;
    std::shared_ptr<sim::RecorderSim> recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    std::unique_ptr<sim::PtyRecorder> pty;

    explicit SerialRig(sim::Faults faults = {})
    {
        // Faults given here are in force before the pty exists, so they also apply during
        // discovery. Tests that want a clean connection call set_faults after connect() instead.
        recorder->set_faults(faults);
        pty = std::make_unique<sim::PtyRecorder>(recorder);
        rig.ports = { recorder_port(*pty) };
    }
    ~SerialRig() { rig.worker.reset(); }
    bool connect()
    {
        rig.start();
        return rig.wait_connected();
    }
};

// Two ports match and a HID recorder is attached as well. The second recorder gets its own MAC and
// model byte, so the "connected" post tells which one was chosen, and the empty frame lists show
// that the others were not even spoken to.
TEST(SerialDiscovery, TheLastMatchingPortWinsOverHid)
{
    WorkerRig rig;
    auto first = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    auto second = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    auto other = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    second->set_mac({ 0x10, 0x20, 0x30, 0x40, 0x50, 0x6F });
    second->set_model_byte(4);
    sim::PtyRecorder p1(first), p2(second), p3(other);
    auto hid = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    rig.ports = { recorder_port(p1), recorder_port(p2), { p3.path(), true, 0x1234, 0x4004 }, { "/dev/ttyS0", false } };
    rig.start();
    ASSERT_TRUE(rig.wait_connected());
    EXPECT_EQ(rig.events->count("connected 10:20:30:40:50:6F 720 7 1.0.8"), 1)
        << testing::PrintToString(rig.events->posts());
    const auto frames = second->frames();
    ASSERT_EQ(frames.size(), 5u);
    // The clock frame holds second, minute, hour, day, month and two-digit year. 23:30:15 UTC on
    // 31 December 2025 plus one hour gives 15, 30, 0, 1, 1, 26, so the carry runs through day,
    // month and year.
    EXPECT_EQ(head(frames[0], 8), (Bytes { 0xFE, 0x08, 15, 30, 0, 1, 1, 26 }));
    EXPECT_EQ(head(frames[1], 6), (Bytes { 0xFD, 0x06, 0x00, 0x20, 0x00, 0x02 }));
    // A read carries a big-endian address and then a length: here 6 bytes from 0x00200013.
    EXPECT_EQ(head(frames[2], 7), (Bytes { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x13, 0x06 }));
    EXPECT_TRUE(first->frames().empty());
    EXPECT_TRUE(other->frames().empty());
    EXPECT_TRUE(hid->frames().empty());
    EXPECT_EQ(rig.firmware_checks().at(0).model_number, 720);
}

// The HID recorder is there to be found, yet gets no frames: a matching port that fails to open
// ends the pass before HID is tried.
TEST(SerialDiscovery, AMatchingPortThatWillNotOpenStopsThePass)
{
    WorkerRig rig;
    auto hid = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    rig.ports = { { "/nonexistent/ttyACM9", true, 0x303A, 0x4004 } };
    test::LogCapture log;
    rig.start();
    // Several passes are awaited, so a later pass that fell through to HID would show up too.
    ASSERT_TRUE(rig.events->wait_count("no_device", 4));
    EXPECT_EQ(rig.events->count("found"), 0);
    EXPECT_TRUE(hid->frames().empty());
    EXPECT_TRUE(log.contains("Failed to open port: "));
}

// The faults are set after connecting, so they touch the register read and not discovery. A card
// read must be handed over and then cleared in the recorder; when the fill is rejected, the
// clearing must stop there and the link counts as lost.
TEST(SerialRegisters, CardsAndRejectedWrites)
{
    struct Case {
        const char *what;
        sim::Faults faults;
        bool reported;
    } cases[] = {
        { "plain replies", {}, true },
        { "replies split in two writes",
            [] {
                sim::Faults f;
                f.split_replies = true;
                return f;
            }(),
            true },
        { "fill rejected: Device Error",
            [] {
                sim::Faults f;
                f.reject_fill = true;
                return f;
            }(),
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialRig s;
        ASSERT_TRUE(s.connect());
        s.recorder->set_faults(c.faults);
        s.recorder->swipe_card(card);
        test::LogCapture log;
        // Discovery has already sent frames, so the checks below count from here.
        const auto before = s.recorder->frames().size();
        s.rig.read_registers_and_wait();
        if (!c.reported) {
            EXPECT_EQ(s.rig.events->count("disconnected"), 1);
            EXPECT_TRUE(log.contains("GetRegisters failed (device disconnected?): Device Error"));
            const auto frames = s.recorder->frames();
            ASSERT_GE(frames.size(), before + 2);
            EXPECT_EQ(frames[before + 1][0], 0xFE);
            // The list may already hold frames of the next discovery, which sends a 0xFD frame of
            // its own, to an address ending in 0x02. The low address byte 0x0B is what singles out
            // the card's.
            for (auto i = before + 2; i < frames.size(); ++i)
                EXPECT_FALSE(frames[i][0] == 0xFD && frames[i][5] == 0x0B) << "no card SAVEBUFFER after the rejection";
            continue;
        }
        ASSERT_EQ(s.rig.events->blocks().size(), 1u);
        EXPECT_EQ(s.rig.events->blocks()[0][0], 3);
        // The last of the five card bytes. The card is cleared from 0x20000b on, and 0x0b + 4 =
        // 15.
        EXPECT_EQ(s.rig.events->blocks()[0][15], 0xD4);
        // Checked right after the token post, so the test relies on the worker clearing the card
        // before it posts.
        EXPECT_EQ(s.recorder->card(), (std::array<std::uint8_t, 5> {}));
        EXPECT_TRUE(log.contains("[reset_last_rfid_cdc][CDC] TX SAVEBUFFER @0x20000b: [253, 6, 0, 32, 0, 11, 0"));
    }
}

TEST(SerialRegisters, AShortReplyFailsWithinTheLimitAndDiscoveryResumes)
{
    SerialRig s;
    ASSERT_TRUE(s.connect());
    sim::Faults f;
    // Frames are counted from 0, so the present count is the index of the next frame, the register
    // read.
    f.short_reply_at = static_cast<int>(s.recorder->frames().size());
    s.recorder->set_faults(f);
    test::LogCapture log;
    const auto passes = s.rig.events->count("no_device");
    s.rig.send(usb::ReadRegisters {});
    ASSERT_TRUE(s.rig.events->wait_count("disconnected", 1));
    EXPECT_TRUE(log.contains("GetRegisters failed (device disconnected?): Operation timed out"));
    // Found again; the cut reply's bytes are not taken for the next reply.
    ASSERT_TRUE(s.rig.events->wait_count("present", 2));
    // At least one pass without a device lies between the failure and the second connection, so
    // the link was dropped and not simply reused.
    EXPECT_GT(s.rig.events->count("no_device"), passes);
    EXPECT_EQ(s.rig.events->count("connected A4:CF:12:0B:3C:7E 710 7 1.0.8"), 2);
}

// Stores six records one second apart and returns the rows expected from them. Record bad_at gets
// month 0, which costs its whole block of two; record ff_at gets kind 0xFF and stays in the list
// as "Unknown". Where a 0xFF ends the download early, the caller cuts the list.
std::vector<tlg::DeviceEventRow> add_six(sim::RecorderSim &r, int bad_at = -1, int ff_at = -1)
{
    std::vector<tlg::DeviceEventRow> rows;
    for (int i = 0; i < 6; ++i) {
        auto rec = sim::record(0xFE, static_cast<std::uint8_t>(i), 15, 9, 10, 6, 25, card, 1 + i % 4);
        if (i == bad_at)
            rec[5] = 0;
        if (i == ff_at)
            rec[0] = 0xFF;
        r.add_record(rec);
        static const char *actions[] = { "Start", "Stop", "Remote", "Break" };
        // Records i and i + 1 share a block when i is even, so bad_at 2 leaves out rows 2 and 3.
        // The test for a negative bad_at is needed because -1 / 2 is 0 in C++, which would leave
        // out rows 0 and 1.
        if (i / 2 != bad_at / 2 || bad_at < 0)
            rows.push_back({ "2025-06-10T09:15:0" + std::to_string(i) + "Z", actions[i % 4],
                i == ff_at ? "Unknown" : "RFID", "04A1B2C3D4" });
    }
    return rows;
}

TEST(SerialDownload, EndsAndSkipsAsTheSerialRecorderSignals)
{
    struct Case {
        const char *what;
        sim::MemoryEnd end;
        bool split;
        // Both are record indexes, with -1 for none.
        int bad_at, ff_at;
        std::size_t rows;
    } cases[] = {
        { "all-zero reply ends", sim::MemoryEnd::zero_reply, false, -1, -1, 6 },
        { "read error ends", sim::MemoryEnd::read_error, false, -1, -1, 6 },
        { "split replies", sim::MemoryEnd::zero_reply, true, -1, -1, 6 },
        { "an invalid record drops its block only", sim::MemoryEnd::zero_reply, false, 2, -1, 4 },
        { "0xFF first record ends after its block", sim::MemoryEnd::endless, false, -1, 2, 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialRig s;
        auto expected = add_six(*s.recorder, c.bad_at, c.ff_at);
        // Shortens the list only in the 0xFF case: record 2 opens the second block, that block is
        // still delivered, and 2 * 2 = 4 rows remain of six.
        expected.resize(c.rows);
        s.recorder->set_memory_end(c.end);
        sim::Faults f;
        f.split_replies = c.split;
        s.recorder->set_faults(f);
        ASSERT_TRUE(s.connect());
        s.rig.send(usb::ReadEvents {});
        ASSERT_TRUE(s.rig.events->wait_count("events " + std::to_string(c.rows), 1))
            << testing::PrintToString(s.rig.events->posts());
        EXPECT_EQ(s.rig.events->deliveries().at(0), expected);
        // Reaching the end of memory, even by a read error, must not look like a lost recorder.
        EXPECT_EQ(s.rig.events->count("disconnected_notify"), 0);
    }
}

TEST(SerialDownload, AGoneOrSilentRecorderFailsTheDownload)
{
    struct Case {
        const char *what;
        bool unplug;
        const char *log;
    } cases[]
        = { { "unplugged", true, "ReadEvents failed (device disconnected?): " }, { "silent", false, "Read timeout" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialRig s;
        add_six(*s.recorder);
        ASSERT_TRUE(s.connect());
        // The fault counts frames from the start of the simulation, so those of discovery are
        // added in; otherwise it would strike before the download.
        sim::Faults f;
        (c.unplug ? f.unplug_after : f.silent_after) = static_cast<int>(s.recorder->frames().size()) + 1;
        s.recorder->set_faults(f);
        test::LogCapture log;
        const auto passes = s.rig.events->count("no_device");
        s.rig.send(usb::ReadEvents {});
        ASSERT_TRUE(s.rig.events->wait_count("disconnected_notify", 1));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        // Nothing is delivered in part when a download fails.
        EXPECT_TRUE(s.rig.events->deliveries().empty());
        EXPECT_TRUE(s.rig.events->wait_count("no_device", passes + 1));
    }
}

// The data frames go out without waiting for replies, so a rejection is noticed only afterwards:
// with frame 1 rejected, all four frames of the 200-byte image are still sent. Progress is a
// single 100 on success, and an empty image shows none.
TEST(SerialFirmware, StreamsPackedFramesAndReadsTheAcknowledgementsAfterwards)
{
    struct Case {
        const char *what;
        std::size_t length;
        bool acks;
        int reject_at;
        // Bytes carried by each data frame, at most 62. A last frame with less than 62 closes the
        // transfer, so 124 = 62 + 62 needs an empty one after it, while 125 = 62 + 62 + 1 does
        // not.
        std::vector<std::size_t> payloads;
        std::string outcome;
        std::vector<int> progress;
    } cases[] = {
        { "124 bytes", 124, true, -1, { 62, 62, 0 }, "ota_finished", { 100 } },
        { "125 bytes", 125, true, -1, { 62, 62, 1 }, "ota_finished", { 100 } },
        { "no acknowledgements", 125, false, -1, { 62, 62, 1 }, "ota_finished", { 100 } },
        // The single empty frame goes out, and nothing was transferred to show progress for.
        { "empty image", 0, true, -1, { 0 }, "ota_finished", {} },
        { "a rejected frame", 200, true, 1, { 62, 62, 62, 14 },
            "ota_error Blad podczas aktualizacji: Urzadzenie zglosilo blad podczas transferu", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SerialRig s;
        ASSERT_TRUE(s.connect());
        sim::Faults f;
        f.answer_ota_data = c.acks;
        f.reject_ota_data_at = c.reject_at;
        s.recorder->set_faults(f);
        Bytes image(c.length);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i + 1);
        const auto before = s.recorder->frames().size();
        // The connection id comes from the firmware check queued on connecting. firmware_checks
        // empties that queue, so it is called once per rig.
        s.rig.send(usb::OtaUpdate { image, 710, s.rig.firmware_checks().at(0).connection_id });
        ASSERT_TRUE(s.rig.events->wait_count(c.outcome, 1)) << testing::PrintToString(s.rig.events->posts());

        const auto frames = s.recorder->frames();
        ASSERT_EQ(frames.size(), before + 1 + c.payloads.size());
        // The lengths here stay below 256, so one byte holds them and the three after it are 0. A
        // longer image would need them filled in.
        const auto len = static_cast<std::uint8_t>(c.length);
        EXPECT_EQ(head(frames[before], 7), (Bytes { 0xFA, len, 0, 0, 0, 0x00, 0 }));
        for (std::size_t i = 0; i < c.payloads.size(); ++i) {
            EXPECT_EQ(frames[before + 1 + i][0], 0xFB);
            // The second byte of a data frame is its payload count, not the size of the frame.
            EXPECT_EQ(frames[before + 1 + i][1], c.payloads[i]);
        }
        if (c.outcome == "ota_finished") {
            EXPECT_EQ(s.recorder->ota_image(), image);
        }
        EXPECT_EQ(s.rig.events->progress(), c.progress);
        // The acknowledgements are gone from the port: the next register read gets the registers.
        s.rig.read_registers_and_wait();
        ASSERT_EQ(s.rig.events->blocks().size(), 1u);
        EXPECT_EQ(s.rig.events->blocks()[0][0], 3);
    }
}

// The fault can be set before connecting, since discovery sends no firmware start.
TEST(SerialFirmware, ARejectedStartSendsNoData)
{
    sim::Faults f;
    f.reject_ota_start = true;
    SerialRig s(f);
    ASSERT_TRUE(s.connect());
    const auto before = s.recorder->frames().size();
    s.rig.send(usb::OtaUpdate { Bytes(300, 9), 710, 0 });
    ASSERT_TRUE(s.rig.events->wait_count("ota_error Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje", 1));
    // One frame more than before: the start itself, with no data after it.
    EXPECT_EQ(s.recorder->frames().size(), before + 1);
    EXPECT_TRUE(s.rig.events->progress().empty());
}

} // namespace
