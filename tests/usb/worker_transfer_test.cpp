// The worker against in-process HID recorders: event downloads with their end
// markers and failures, the trace file, and firmware transfers.

#include <fstream>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "worker_rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::head;
using test::WorkerRig;
using Row = tlg::DeviceEventRow;

const std::array<std::uint8_t, 5> card_a { 0x04, 0xA1, 0xB2, 0xC3, 0xD4 };
// The leading zeros must survive in the text: ten hex digits, "000000002A".
const std::array<std::uint8_t, 5> card_b { 0x00, 0x00, 0x00, 0x00, 0x2A };

// Six records and the rows they must become, in memory order.
struct Memory {
    // Records and rows pair up by index, so tests can take the first n of both.
    std::vector<sim::Record> records;
    std::vector<Row> rows;
};

// The arguments after the kind are second, minute, hour, day, month and year, then the card and
// the action. Between them the six cover the kinds 0xFC, 0xFD and 0xFE, the actions 0 to 4, a leap
// day and the last day of a year. The row keeps the recorder's own digits and adds a Z: 8, 30, 9
// becomes 08:30:09Z with no hour shifted.
Memory six_events()
{
    return {
        {
            sim::record(0xFC, 0, 0, 6, 2, 1, 25, {}, 0),
            sim::record(0xFE, 9, 30, 8, 15, 3, 25, card_a, 1),
            sim::record(0xFE, 0, 0, 12, 15, 3, 25, card_a, 4),
            sim::record(0xFE, 59, 59, 23, 29, 2, 24, card_b, 3),
            sim::record(0xFD, 1, 2, 3, 31, 12, 26, {}, 0),
            sim::record(0xFE, 5, 4, 16, 15, 3, 25, card_a, 2),
        },
        {
            { "2025-01-02T06:00:00Z", "NA", "PowerON", "0000000000" },
            { "2025-03-15T08:30:09Z", "Start", "RFID", "04A1B2C3D4" },
            { "2025-03-15T12:00:00Z", "Break", "RFID", "04A1B2C3D4" },
            { "2024-02-29T23:59:59Z", "Remote", "RFID", "000000002A" },
            { "2026-12-31T03:02:01Z", "NA", "Date", "0000000000" },
            { "2025-03-15T16:04:05Z", "Stop", "RFID", "04A1B2C3D4" },
        },
    };
}

// Attaches the recorder before the worker starts, so the first pass can find it. It returns a
// value, which rules out ASSERT_TRUE; after a failed wait the calling test runs on.
std::shared_ptr<sim::RecorderSim> connect(WorkerRig &rig, sim::Generation g = sim::Generation::new_gen)
{
    auto r = rig.hid->attach_recorder(g, "/dev/hidraw0");
    rig.start();
    EXPECT_TRUE(rig.wait_connected());
    return r;
}

// The download may end by a read error or by kind 0xFF in the first slot of a block. Faults and
// memory are set up after connecting, so discovery is the same in every case.
TEST(WorkerDownload, DeliversEveryRecordUntilTheEndMarker)
{
    const auto memory = six_events();
    struct Case {
        const char *what;
        std::size_t stored; // records stored before the end
        sim::MemoryEnd end;
        int ff_at; // record whose kind becomes 0xFF, -1 none
        // How many not-ready replies come before the real one.
        int not_ready;
        std::size_t rows;
    } cases[] = {
        { "read error ends", 6, sim::MemoryEnd::read_error, -1, 0, 6 },
        { "empty memory", 0, sim::MemoryEnd::read_error, -1, 0, 0 },
        { "not-ready replies are read again", 6, sim::MemoryEnd::read_error, -1, 2, 6 },
        { "0xFF first record ends after its block", 6, sim::MemoryEnd::endless, 2, 0, 4 },
        { "0xFF in a second slot does not end", 6, sim::MemoryEnd::read_error, 3, 0, 6 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        auto r = connect(rig);
        for (std::size_t i = 0; i < c.stored; ++i) {
            auto rec = memory.records[i];
            // Index 2 is the first slot of the second block and ends the download after it; index
            // 3 is the second slot and is just a record of unknown kind.
            if (static_cast<int>(i) == c.ff_at)
                rec[0] = 0xFF;
            r->add_record(rec);
        }
        r->set_memory_end(c.end);
        auto f = r->faults();
        f.not_ready_before_reply = c.not_ready;
        r->set_faults(f);
        const auto before = r->frames().size();
        test::LogCapture log;
        rig.send(usb::ReadEvents {});
        ASSERT_TRUE(rig.events->wait_count("events " + std::to_string(c.rows), 1));
        EXPECT_TRUE(log.contains("Got " + std::to_string(c.rows) + " events"));

        std::vector<Row> expected(memory.rows.begin(), memory.rows.begin() + static_cast<long>(c.rows));
        // The record marked 0xFF is itself delivered, under another kind name.
        if (c.ff_at >= 0 && static_cast<std::size_t>(c.ff_at) < c.rows)
            expected[static_cast<std::size_t>(c.ff_at)].kind = "Unknown";
        EXPECT_EQ(rig.events->deliveries().at(0), expected);

        // Blocks of 32 bytes from address 0, one READ each.
        const auto frames = r->frames();
        const auto blocks = frames.size() - before;
        // With a read error the end takes a request of its own: six records make 3 blocks and 4
        // reads, and empty memory makes 1. With 0xFF the block that holds it is the last one read,
        // so 4 rows make 2 reads. The not-ready case also has 4, so reading a reply again sends no
        // new request.
        EXPECT_EQ(blocks, c.end == sim::MemoryEnd::endless ? c.rows / 2 : c.rows / 2 + 1);
        for (std::size_t b = 0; b < blocks; ++b) {
            // One byte is enough for the address: the most is 4 blocks, the last at 96.
            const auto a = static_cast<std::uint8_t>(b * 32);
            EXPECT_EQ(head(frames[before + b], 8), (Bytes { 0xFC, 0x0B, 0, 0, 0, a, 0x20, 0 }));
        }
        EXPECT_EQ(rig.events->count("disconnected_notify"), 0);
    }
}

// Over HID a record with an impossible date fails the whole download, whereas the serial test has
// only its block dropped. In each case the rows already read are discarded, the popup is closed
// through "disconnected_notify", and the worker goes back to searching.
TEST(WorkerDownload, FailuresCloseThePopupAndReturnToDiscovery)
{
    struct Case {
        const char *what;
        std::function<void(sim::RecorderSim &)> fault;
        const char *error;
    } cases[] = {
        { "a record with month 0", [](auto &r) { r.add_record(sim::record(0xFE, 0, 0, 8, 1, 0, 25, card_a, 1)); },
            "month out of range: 0" },
        { "erased memory after an odd record",
            [](auto &r) {
                r.set_memory_end(sim::MemoryEnd::erased);
                // Drops the six records the loop below has stored by the time this runs. One
                // record is left, so the second slot of the first block is erased memory and its
                // month reads as 255.
                r.set_event_memory({});
                r.add_record(sim::record(0xFE, 0, 0, 8, 1, 1, 25, card_a, 1));
            },
            "month out of range: 255" },
        { "unplugged mid-download",
            [](auto &r) {
                auto f = r.faults();
                // Counted over all frames so far, so the fault falls within the download: six
                // records need four reads.
                f.unplug_after = static_cast<int>(r.frames().size()) + 2;
                r.set_faults(f);
            },
            "No such device" },
        { "silent mid-download",
            [](auto &r) {
                auto f = r.faults();
                f.silent_after = static_cast<int>(r.frames().size()) + 2;
                r.set_faults(f);
            },
            "no reply within 400 ms" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        auto r = connect(rig);
        for (const auto &rec : six_events().records)
            r->add_record(rec);
        // Runs after the six good records are stored, so the record with month 0 comes seventh,
        // behind three valid blocks.
        c.fault(*r);
        test::LogCapture log;
        // Taken before the command, so the wait at the end needs a pass that began after the
        // failure.
        const auto no_device = rig.events->count("no_device");
        rig.send(usb::ReadEvents {});
        ASSERT_TRUE(rig.events->wait_count("disconnected_notify", 1, std::chrono::seconds(120)));
        EXPECT_TRUE(log.contains(std::string("ReadEvents failed (device disconnected?): ") + c.error)) << log.text();
        EXPECT_TRUE(rig.events->deliveries().empty());
        EXPECT_TRUE(rig.events->wait_count("no_device", no_device + 1));
    }
}

// With no end marker in memory, the address alone has to stop the download. The registers start at
// 0x200000, and 0x200000 / 16 bytes per record gives the 131072 events expected.
TEST(WorkerDownload, AFullMemoryEndsWhereTheRegistersBegin)
{
    WorkerRig rig;
    auto r = connect(rig);
    r->set_memory_end(sim::MemoryEnd::endless);
    const auto before = r->frames().size();
    rig.send(usb::ReadEvents {});
    ASSERT_TRUE(rig.events->wait_count("events 131072", 1, std::chrono::seconds(120)));
    const auto frames = r->frames();
    std::vector<Bytes> blocks;
    // Picks out the block reads by their length of 32, since reads of other lengths, such as the 6
    // bytes at discovery, use 0xFC too.
    for (auto i = before; i < frames.size(); ++i)
        if (frames[i][0] == 0xFC && frames[i][6] == 0x20)
            blocks.push_back(head(frames[i], 7));
    ASSERT_EQ(blocks.size(), 0x200000u / 32);
    // The last block starts at 0x1FFFE0; adding 32 gives 0x200000, which must not be read as
    // events.
    EXPECT_EQ(blocks.back(), (Bytes { 0xFC, 0x0B, 0x00, 0x1F, 0xFF, 0xE0, 0x20 }));
    EXPECT_EQ(rig.events->count("disconnected_notify"), 0);
}

TEST(WorkerDownload, AnUnpluggedRecorderIsFoundAgainWhenPluggedBack)
{
    WorkerRig rig;
    auto r = connect(rig);
    // Also empties the queue, so the later call returns the check of the second connection alone.
    const auto first_id = rig.firmware_checks().at(0).connection_id;
    r->unplug();
    // The command is what makes the worker touch the link and notice the loss.
    rig.send(usb::ReadEvents {});
    ASSERT_TRUE(rig.events->wait_count("disconnected_notify", 1));
    rig.hid->detach("/dev/hidraw0");
    // Two more passes, since one may already have been under way when the path was detached.
    ASSERT_TRUE(rig.events->wait_count("no_device", rig.events->count("no_device") + 2));
    auto again = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    ASSERT_TRUE(rig.events->wait_count("present", 2));
    EXPECT_EQ(rig.events->count("found"), 2);
    // The recorder plugged back in is a new simulation with no history, so this one write comes
    // from the second discovery.
    EXPECT_EQ(again->clock_writes().size(), 1u);
    const auto checks = rig.firmware_checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].connection_id, first_id) << "each link gets its own id";
}

// The trace has a request line and a reply line per read. Two records fill one block and the
// second read meets the end, which makes four lines.
TEST(WorkerDownload, HidBlocksAreTracedToTheLogFile)
{
    WorkerRig rig;
    auto r = connect(rig, sim::Generation::old_hid);
    r->add_record(sim::record(0xFE, 9, 30, 8, 15, 3, 25, card_a, 1));
    r->add_record(sim::record(0xFD, 1, 2, 3, 4, 5, 25, {}, 0));
    rig.send(usb::ReadEvents {});
    ASSERT_TRUE(rig.events->wait_count("events 2", 1));
    // The worker is still running and its log still in use, so the lines must have reached the
    // file by the time the events are posted.
    std::ifstream in(rig.dir / "log.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    // The first 8 numbers and these 57 make 65: a leading 0, then 64 bytes starting with the 0xFC
    // frame.
    const std::string zeros57 = [] {
        std::string s;
        for (int i = 0; i < 57; ++i)
            s += ", 0";
        return s;
    }();
    EXPECT_EQ(lines[0], "Send Buf: [0, 252, 11, 0, 0, 0, 0, 32" + zeros57 + "]");
    // After the status 240 come the 16 bytes of the first record, with the card at its bytes 7 to
    // 11 and the action at 14; 253 is the kind of the second record.
    EXPECT_TRUE(
        lines[1].starts_with("Read buf: [240, 254, 9, 30, 8, 15, 3, 25, 4, 161, 178, 195, 212, 0, 0, 1, 0, 253"))
        << lines[1];
    EXPECT_EQ(lines[2], "Send Buf: [0, 252, 11, 0, 0, 0, 32, 32" + zeros57 + "]");
    // A status of 241 in place of 240 marks the read that failed and so ended the download.
    EXPECT_TRUE(lines[3].starts_with("Read buf: [241, 0")) << lines[3];
}

struct OtaCase {
    const char *what;
    std::size_t length;
    // Index of the data frame to reject, counted from 0, or -1 for none.
    int reject_data_at;
    bool reject_start;
    std::vector<int> progress;
    std::string outcome;
};

// Over HID progress is posted per accepted chunk of 62 bytes, as a percentage rounded down: 62 of
// 1000 gives 6, 310 gives 31 and 992 gives 99. With chunk 2 rejected, the two before it leave 6
// and 12.
TEST(WorkerFirmware, HidTransferReportsProgressAndErrors)
{
    const OtaCase cases[] = {
        { "1000 bytes", 1000, -1, false, { 6, 12, 18, 24, 31, 37, 43, 49, 55, 62, 68, 74, 80, 86, 93, 99, 100 },
            "ota_finished" },
        { "empty image", 0, -1, false, {}, "ota_finished" },
        { "third chunk rejected", 1000, 2, false, { 6, 12 },
            "ota_error Blad podczas aktualizacji: Urzadzenie zglosilo blad podczas transferu" },
        { "start rejected", 1000, -1, true, {},
            "ota_error Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        auto r = connect(rig);
        auto f = r->faults();
        f.reject_ota_data_at = c.reject_data_at;
        f.reject_ota_start = c.reject_start;
        r->set_faults(f);
        const auto id = rig.firmware_checks().at(0).connection_id;
        Bytes image(c.length);
        // The bytes wrap at 256, but neighbouring chunks still differ, so a chunk that was swapped
        // or sent twice would show in the comparison.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 31 + 7);
        rig.send(usb::OtaUpdate { image, 710, id });
        ASSERT_TRUE(rig.events->wait_count(c.outcome, 1)) << testing::PrintToString(rig.events->posts());
        EXPECT_EQ(rig.events->count("ota_started"), 1);
        EXPECT_EQ(rig.events->progress(), c.progress);
        EXPECT_EQ(r->ota_start_flag(), c.reject_start ? 0 : 1);
        if (c.outcome == "ota_finished") {
            EXPECT_EQ(r->ota_announced_length(), c.length);
            EXPECT_EQ(r->ota_image(), image);
            // Rounds up: (1000 + 61) / 62 = 17. An empty image gives 0, so unlike the serial
            // transfer no empty frame is sent.
            EXPECT_EQ(r->ota_data_frames(), static_cast<int>((c.length + 61) / 62));
        }
        // The link stays: a register read still works.
        rig.read_registers_and_wait();
        EXPECT_EQ(rig.events->count("token"), 1);
    }
}

// An image must match the model of the connected recorder, and its connection id unless that is 0.
// The three dropped here have the wrong model, the wrong connection, and a model of 0 that the
// connection id of 0 does not excuse.
TEST(WorkerFirmware, AnImageGoesOnlyIntoTheRecorderItWasAskedFor)
{
    WorkerRig rig;
    auto r = connect(rig);
    const auto id = rig.firmware_checks().at(0).connection_id;
    const Bytes image(100, 0x5A);
    test::LogCapture log;
    struct Case {
        std::int32_t model;
        std::uint64_t connection;
    } dropped[] = { { 720, id }, { 710, id + 1 }, { 0, 0 } };
    for (const auto &c : dropped)
        rig.send(usb::OtaUpdate { image, c.model, c.connection });
    // Works as a barrier: the read was queued behind the three images, so once it is answered they
    // have been dealt with and the zero counts below mean something.
    rig.read_registers_and_wait();
    EXPECT_EQ(rig.events->count("ota_started"), 0);
    EXPECT_EQ(r->ota_data_frames(), 0);
    EXPECT_TRUE(log.contains(
        "Dropping firmware image for model 720 (connection " + std::to_string(id) + "): it is for another model"));
    EXPECT_TRUE(log.contains("it was asked for by an earlier connection"));

    rig.send(usb::OtaUpdate { image, 710, 0 }); // asked from the window: any link of that model
    ASSERT_TRUE(rig.events->wait_count("ota_finished", 1));
    EXPECT_EQ(r->ota_image(), image);
}

// An older recorder is refused with a message and without a frame sent. With no recorder
// connected, the image is dropped and not kept.
TEST(WorkerFirmware, OlderRecordersAndMissingRecordersGetNoImage)
{
    {
        WorkerRig rig;
        auto r = connect(rig, sim::Generation::old_hid);
        const auto frames = r->frames().size();
        rig.send(usb::OtaUpdate { Bytes(10, 1), 710, rig.firmware_checks().at(0).connection_id });
        ASSERT_TRUE(rig.events->wait_count("ota_unsupported", 1));
        const auto posts = rig.events->posts();
        const auto unsupported = std::find(posts.begin(), posts.end(), "ota_unsupported");
        // The start is announced even here, directly before the refusal.
        EXPECT_EQ(*std::prev(unsupported), "ota_started");
        EXPECT_EQ(r->frames().size(), frames) << "nothing is sent to the recorder";
    }
    {
        WorkerRig rig;
        test::LogCapture log;
        rig.start();
        // Model 710 and connection 0 would suit the recorder attached below, so if the image were
        // still queued by then it would be sent.
        rig.send(usb::OtaUpdate { Bytes(10, 1), 710, 0 });
        ASSERT_TRUE(rig.events->wait_count("no_device", 2)); // the pause between passes read the queue
        auto r = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
        ASSERT_TRUE(rig.wait_connected());
        // The answer shows that the worker has gone past whatever was queued before, so an image
        // that had been kept would have started by now.
        rig.read_registers_and_wait();
        EXPECT_EQ(rig.events->count("ota_started"), 0) << "an image is not kept for a later recorder";
        EXPECT_TRUE(log.contains("no recorder is connected"));
    }
}

} // namespace
