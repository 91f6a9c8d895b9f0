// The worker against in-process HID recorders: discovery, identification,
// card reports, commands without a recorder and the thread's life.

#include <atomic>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "usb/volumes.h"
#include "worker_rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::head;
using test::WorkerRig;

// The last six bytes are second, minute, hour, day, month and year: 00:30:15 on 1 January 2026.
const Bytes clock_fill { 0xFE, 0x08, 15, 30, 0, 1, 1, 26 };
const Bytes clock_save { 0xFD, 0x06, 0x00, 0x20, 0x00, 0x02 };
const Bytes read_block { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x00, 0x10 };
const Bytes read_mac { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x13, 0x06 };

// Each row lists the attached devices in order and names the one that must be opened. Model bytes
// 1 and 2 of the older generation give 710 and 720, as 3 and 4 do for the newer. The newer one is
// identified by its MAC, the older one by a name taken from its model.
TEST(WorkerDiscovery, OpensTheFirstListedRecorderOfEitherGeneration)
{
    struct Device {
        sim::Generation generation;
        std::uint16_t vendor, product;
        bool openable;
        std::uint8_t model_byte;
    };
    using G = sim::Generation;
    struct Case {
        const char *what;
        std::vector<Device> devices;
        std::size_t opened; // index into devices
        std::string connected;
        Bytes identity_read;
    } cases[] = {
        { "newer generation", { { G::new_gen, 0x303A, 0x4004, true, 3 } }, 0, "connected A4:CF:12:0B:3C:7E 710 7 1.0.8",
            read_mac },
        { "older generation, model byte 2", { { G::old_hid, 0x1FC9, 0x0004, true, 2 } }, 0,
            "connected MX72 720 7 1.0.8", read_block },
        { "older listed before newer",
            { { G::old_hid, 0x1FC9, 0x0004, true, 1 }, { G::new_gen, 0x303A, 0x4004, true, 4 } }, 0,
            "connected MX71 710 7 1.0.8", read_block },
        { "an entry that does not open is skipped",
            { { G::old_hid, 0x1FC9, 0x0004, false, 1 }, { G::new_gen, 0x303A, 0x4004, true, 4 } }, 1,
            "connected A4:CF:12:0B:3C:7E 720 7 1.0.8", read_mac },
        { "other vendors are not recorders",
            { { G::new_gen, 0x1234, 0x4004, true, 3 }, { G::new_gen, 0x303A, 0x4004, true, 3 } }, 1,
            "connected A4:CF:12:0B:3C:7E 710 7 1.0.8", read_mac },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        std::vector<std::shared_ptr<sim::RecorderSim>> sims;
        for (std::size_t i = 0; i < c.devices.size(); ++i) {
            const auto &d = c.devices[i];
            auto r = std::make_shared<sim::RecorderSim>(d.generation);
            r->set_model_byte(d.model_byte);
            sims.push_back(r);
            // The simulators are kept in the order of the devices, so one index serves both lists.
            // The sixth row member decides whether opening succeeds, which is separate from being
            // listed.
            rig.hid->attach({ "/dev/hidraw" + std::to_string(i), d.vendor, d.product, r, d.openable });
        }
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        const auto posts = rig.events->posts();
        ASSERT_GE(posts.size(), 4u);
        EXPECT_EQ(posts[0], "no_device");
        // Counted from the end, because the number of "no_device" posts before the recorder is
        // found is not fixed.
        EXPECT_EQ(posts[posts.size() - 3], "found");
        EXPECT_EQ(posts[posts.size() - 2], c.connected);

        const auto frames = sims[c.opened]->frames();
        // Connecting takes exactly five frames: the clock's fill and save, the identity read and
        // two block reads. For the older generation the identity read is a block read too, so its
        // last three frames begin alike.
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(head(frames[0], 8), clock_fill);
        EXPECT_EQ(head(frames[1], 6), clock_save);
        EXPECT_EQ(head(frames[2], 7), c.identity_read);
        EXPECT_EQ(head(frames[3], 7), read_block);
        EXPECT_EQ(head(frames[4], 7), read_block);
        for (std::size_t i = 0; i < sims.size(); ++i) {
            if (i != c.opened) {
                // Recorders not chosen get no frame at all, whether they failed to open, were
                // listed later or have another vendor.
                EXPECT_TRUE(sims[i]->frames().empty());
            }
        }

        const auto checks = rig.firmware_checks();
        ASSERT_EQ(checks.size(), 1u);
        // The expected number is taken from the connected text; the spaces around 720 keep it from
        // matching inside another field.
        EXPECT_EQ(checks[0].model_number, c.connected.find(" 720 ") != std::string::npos ? 720 : 710);
        EXPECT_EQ(checks[0].firmware_version, 7);
        EXPECT_NE(checks[0].connection_id, 0u);
    }
}

TEST(WorkerDiscovery, NothingAttachedKeepsLookingAndAnswersTheQueue)
{
    WorkerRig rig;
    // A device with a foreign vendor and no simulator behind it: it fills the list, but must not
    // be taken for a recorder.
    rig.hid->attach({ "/dev/hidraw0", 0x046D, 0xC52B, nullptr, true });
    rig.start();
    rig.send(usb::ReadRegisters {});
    rig.send(usb::ReadRegisters {});
    // Without a recorder only the event read is answered, with "disconnected_notify"; the two
    // register reads are dropped silently. Being sent last, its answer also shows that the reads
    // before it have left the queue.
    rig.send(usb::ReadEvents {});
    ASSERT_TRUE(rig.events->wait_count("disconnected_notify", 1));
    ASSERT_TRUE(rig.events->wait_count("no_device", 3));
    EXPECT_GE(rig.hid->enumerations(), 3) << "the HID list is taken anew after each empty pass";

    // The register reads sent while nothing was attached are not replayed later.
    auto r = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw1");
    ASSERT_TRUE(rig.wait_connected());
    // The queue is served in order: a replayed read would be answered before this one.
    rig.read_registers_and_wait();
    EXPECT_EQ(rig.events->count("token"), 1) << "only the read sent now is answered";
    EXPECT_EQ(rig.events->count("disconnected_notify"), 1);
    EXPECT_EQ(rig.events->count("found"), 1);
}

// Without a MAC a newer recorder goes by its model name, and an unknown model becomes number 0.
// With neither, the post is "state" instead of "connected". A firmware check is asked for only
// when the model is known. The last part of the version text is one above the firmware byte and
// wraps: 7 gives 1.0.8, 0 gives 1.0.1 and 255 gives 1.0.0.
TEST(WorkerIdentification, IdentityModelAndFirmwareFallbacks)
{
    using G = sim::Generation;
    struct Case {
        const char *what;
        G generation;
        std::uint8_t model_byte;
        std::uint8_t firmware_byte;
        bool mac_fails;
        std::string post;
        bool firmware_check;
    } cases[] = {
        { "MAC read fails, model known", G::new_gen, 3, 7, true, "connected MX71A 710 7 1.0.8", true },
        { "unknown model with a MAC", G::new_gen, 5, 7, false, "connected A4:CF:12:0B:3C:7E 0 7 1.0.8", false },
        { "unknown model, no MAC", G::new_gen, 1, 255, true, "state 0 255 1.0.0", false },
        { "older generation, unknown model byte", G::old_hid, 4, 0, false, "state 0 0 1.0.1", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        auto r = rig.hid->attach_recorder(c.generation, "/dev/hidraw0");
        r->set_model_byte(c.model_byte);
        r->set_firmware_byte(c.firmware_byte);
        auto f = r->faults();
        f.mac_read_fails = c.mac_fails;
        f.not_ready_before_reply = 1; // every reply is read again once
        // Set before the worker starts, so that the faults already apply to the identification.
        r->set_faults(f);
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        EXPECT_EQ(rig.events->count(c.post), 1) << testing::PrintToString(rig.events->posts());
        EXPECT_EQ(rig.firmware_checks().size(), c.firmware_check ? 1u : 0u);
    }
}

TEST(WorkerIdentification, ASilentRecorderIsStillConnectedAsUnknown)
{
    WorkerRig rig;
    auto r = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    sim::Faults f;
    // No request is answered from the very first on, so model and firmware both stay 0 in the post
    // expected below.
    f.silent_after = 0;
    r->set_faults(f);
    // Created before the start, because the clock error is logged while connecting.
    test::LogCapture log;
    rig.start();
    ASSERT_TRUE(rig.wait_connected());
    EXPECT_EQ(rig.events->count("state 0 0 1.0.1"), 1);
    EXPECT_TRUE(log.contains("Error writing datetime"));

    // The register read then fails within its limit and discovery resumes.
    const auto no_device_before = rig.events->count("no_device");
    rig.send(usb::ReadRegisters {});
    ASSERT_TRUE(rig.events->wait_count("disconnected", 1));
    EXPECT_TRUE(log.contains("GetRegisters failed (device disconnected?): no reply within 400 ms"));
    ASSERT_TRUE(rig.events->wait_count("no_device", no_device_before + 1));
}

// A register read that finds a card reports it and then clears it on the recorder with a fill and
// a save. A rejected fill skips the save and keeps the connection; a rejected save drops it.
TEST(WorkerCards, ACardIsReportedOnceAndClearedOnTheRecorder)
{
    struct Case {
        const char *what;
        bool reject_fill, reject_save;
        bool cleared;
        bool disconnects;
    } cases[] = {
        { "accepted", false, false, true, false },
        { "fill rejected: HID goes on", true, false, false, false },
        { "save rejected: Device Error", false, true, false, true },
    };
    const std::array<std::uint8_t, 5> card { 0x04, 0xA1, 0xB2, 0xC3, 0x0D };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        auto r = rig.hid->attach_recorder(sim::Generation::old_hid, "/dev/hidraw0");
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        r->swipe_card(card);
        auto f = r->faults();
        f.reject_fill = c.reject_fill;
        f.reject_save = c.reject_save;
        // Set only after connecting, since the clock write uses a fill and a save as well and
        // would meet the same rejection.
        r->set_faults(f);
        // Index of the first frame that the next register read sends.
        const auto before = r->frames().size();
        test::LogCapture log;
        rig.read_registers_and_wait();

        const auto frames = r->frames();
        ASSERT_GE(frames.size(), before + 2);
        EXPECT_EQ(head(frames[before], 7), read_block);
        EXPECT_EQ(head(frames[before + 1], 8), (Bytes { 0xFE, 0x07, 0, 0, 0, 0, 0, 0 }));
        if (!c.disconnects) { // after a drop the recorder is found again at once
            // A rejected fill leaves two frames, the block read and the fill; otherwise the save
            // makes three.
            EXPECT_EQ(frames.size(), before + (c.reject_fill ? 2 : 3));
        }
        const Bytes card_save { 0xFD, 0x06, 0x00, 0x20, 0x00, 0x0B, 0x00 };
        if (!c.reject_fill) {
            EXPECT_EQ(head(frames[before + 2], 7), card_save);
        }
        const std::array<std::uint8_t, 5> no_card {};
        EXPECT_EQ(r->card() == no_card, c.cleared);
        if (c.disconnects) {
            // The block had been read by then, but the failed save makes the whole register read
            // fail, so nothing is reported.
            EXPECT_EQ(rig.events->count("token"), 0);
            EXPECT_EQ(rig.events->count("disconnected"), 1);
            EXPECT_TRUE(log.contains("GetRegisters failed (device disconnected?): Device Error"));
            continue;
        }
        ASSERT_EQ(rig.events->blocks().size(), 1u);
        const auto block = rig.events->blocks()[0];
        EXPECT_EQ(block[0], 1) << "model byte";
        // Within the 16 bytes the model is at 0, the clock at 2 to 7 and the card at 11 to 15.
        const Bytes clock(block.begin() + 2, block.begin() + 8);
        EXPECT_EQ(clock, (Bytes { 15, 30, 0, 1, 1, 26 })) << "the clock written on connecting";
        // The card is still in the reported block although the recorder's copy is cleared, because
        // the block was read before the clearing.
        EXPECT_EQ(Bytes(block.begin() + 11, block.end()), Bytes(card.begin(), card.end()));
        if (c.reject_fill) {
            EXPECT_TRUE(log.contains("[reset_last_rfid][HID] device error on FILLBUFFER, skipping SAVEBUFFER"));
        }

        // The next read sees the register cleared (or the same card, when the recorder kept it).
        rig.read_registers_and_wait();
        ASSERT_EQ(rig.events->blocks().size(), 2u);
        // The rejection is still in force at this second read, so in that row the same card shows
        // up again.
        EXPECT_EQ(rig.events->blocks()[1][11] == 0, c.cleared);
    }
}

// The volume callback plays a recorder in disk mode. Its volume is listed until the readme starts
// with the switch text; after that the volume is gone and a HID recorder appears in its place.
TEST(WorkerDiskMode, SwitchesTheVolumeAndFindsTheRecorderTwoPassesLater)
{
    WorkerRig rig;
    const auto volume = rig.dir / "volume";
    std::filesystem::create_directory(volume);
    {
        std::ofstream(volume / "Readme.txt") << "0123456789 and the rest of the readme";
    }
    const auto other = rig.dir / "other";
    std::filesystem::create_directory(other);
    std::atomic<bool> switched = false;
    rig.volumes = [&] {
        // This label lacks the "Disk" part, so the volume must be left alone although it is listed
        // first.
        std::vector<usb::Volume> v { { other.string(), "TLG" } };
        std::ifstream in(volume / "Readme.txt");
        std::string text;
        std::getline(in, text);
        if (!text.starts_with("prfwgscz"))
            v.push_back({ volume.string(), "TLG Disk2" });
        else if (!switched.exchange(true))
            rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
        return v;
    };
    test::LogCapture log;
    rig.start();
    ASSERT_TRUE(rig.wait_connected());
    EXPECT_TRUE(log.contains("Found TLG Disk"));
    std::ifstream in(volume / "Readme.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The eight characters replace 01234567 in place; the rest of the file, from 89 on, is neither
    // cut off nor moved.
    EXPECT_EQ(text, "prfwgscz89 and the rest of the readme");
    EXPECT_FALSE(std::filesystem::exists(other / "Readme.txt"));

    const auto posts = rig.events->posts();
    const auto found = std::find(posts.begin(), posts.end(), "found");
    ASSERT_NE(found, posts.end());
    // Counts only the posts before the first "found", one for each of the three passes named in
    // the message.
    EXPECT_EQ(std::count(posts.begin(), found, "no_device"), 3) << "switch pass, list renewed, opened";
}

TEST(DiskModeSwitch, WritesOnlyARegularFileOnThatVolume)
{
    const auto dir = test::make_temp_dir();
    const auto outside = dir / "outside.txt";
    {
        std::ofstream(outside) << "precious";
    }
    struct Case {
        const char *what;
        std::function<void(const std::filesystem::path &)> prepare;
        bool ok;
        std::string content;
    } cases[] = {
        { "missing file is created", [](auto &) {}, true, "prfwgscz" },
        { "short file grows", [](auto &root) { std::ofstream(root / "Readme.txt") << "abc"; }, true, "prfwgscz" },
        { "a link is not followed", [&](auto &root) { std::filesystem::create_symlink(outside, root / "Readme.txt"); },
            false, "" },
        { "a directory is refused", [](auto &root) { std::filesystem::create_directory(root / "Readme.txt"); }, false,
            "" },
        { "a FIFO is refused", [](auto &root) { ::mkfifo((root / "Readme.txt").c_str(), 0644); }, false, "" },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own directory, so a file left by one cannot affect the next.
        const auto root = dir / fmt::format("v{}", n++);
        std::filesystem::create_directory(root);
        c.prepare(root);
        auto done = usb::enter_hid_mode(root.string());
        EXPECT_EQ(bool(done), c.ok) << (done ? "" : done.error());
        if (c.ok) {
            std::ifstream in(root / "Readme.txt");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, c.content);
        }
    }
    std::ifstream in(outside);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
    EXPECT_TRUE(usb::is_disk_mode_label("TLG Disk"));
    // Text after "TLG Disk" is accepted, while a label without "Disk" or in lower case is not.
    EXPECT_TRUE(usb::is_disk_mode_label("TLG Disk2"));
    EXPECT_FALSE(usb::is_disk_mode_label("TLG"));
    EXPECT_FALSE(usb::is_disk_mode_label("tlg disk"));
    std::filesystem::remove_all(dir);
}

TEST(WorkerLifecycle, EndsWhenTheWindowIsGoneOrAResourceIsMissing)
{
    {
        WorkerRig rig;
        rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
        rig.start();
        ASSERT_TRUE(rig.wait_connected());
        // No command follows, so the worker has to notice the closed window through its own
        // posting and end by itself.
        rig.events->refuse();
        EXPECT_TRUE(rig.wait_worker_ended());
    }
    {
        WorkerRig rig;
        rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
        // Here the window goes away in the middle of connecting: "found" is still accepted and the
        // identification post is the first one refused.
        rig.events->refuse_from("connected");
        // The capture has to begin before the worker starts, and is read only after it has ended,
        // so that the message is complete.
        testing::internal::CaptureStderr();
        rig.start();
        EXPECT_TRUE(rig.wait_worker_ended());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cant upgrade"), std::string::npos);
        EXPECT_EQ(rig.events->count("present"), 0);
        // The check is asked for only once the window knows the recorder, so
        // its answer can never arrive before the identification resets the offer.
        EXPECT_TRUE(rig.firmware_checks().empty());
    }
    {
        WorkerRig rig;
        rig.hid->fail_init(true);
        testing::internal::CaptureStderr();
        rig.start();
        EXPECT_TRUE(rig.wait_worker_ended());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create HID API instance"), std::string::npos);
    }
    {
        WorkerRig rig;
        testing::internal::CaptureStderr();
        // The parent directory does not exist, so the log file cannot be created and the worker
        // ends without looking for a recorder.
        rig.start((rig.dir / "missing" / "log.txt").string());
        EXPECT_TRUE(rig.wait_worker_ended());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create log file"), std::string::npos);
    }
}

TEST(WorkerLifecycle, AStopRequestEndsAHungTransactionPromptly)
{
    WorkerRig rig;
    rig.timings = usb::Timings {}; // the real limits: 5 s per transaction
    auto r = rig.hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    rig.start();
    ASSERT_TRUE(rig.wait_connected());
    sim::Faults f;
    // The recorder falls silent only now, after the identification, so the next transaction is the
    // one that hangs.
    f.silent_after = 0;
    r->set_faults(f);
    rig.send(usb::ReadEvents {});
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Connecting took five frames, so the sixth belongs to the event download. Waiting for it
    // makes sure that the stop meets a transaction already under way; the time limit keeps a
    // failing test from looping for ever.
    while (r->frames().size() < 6 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(r->frames().size(), 6u) << "the download's frames reached the recorder";
    const auto began = std::chrono::steady_clock::now();
    rig.worker.reset();
    // A stop noticed only when the transaction ran out would take about 5 s, so a bound of 2 s
    // tells the two apart.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

} // namespace

namespace {

// The real hidapi, serial port list and volume list of this machine, which has no recorder.
TEST(WorkerDiscovery, RunsOnTheRealPlatformLayers)
{
    auto events = std::make_shared<test::RecordingEvents>();
    const auto dir = test::make_temp_dir();
    auto [update_tx, update_rx] = tlg::channel<update::UpdateCommand>();
    usb::UsbWorkerConfig config;
    config.trace_path = (dir / "log.txt").string();
    // Only the timings are shortened; no simulated backend, clock or volume list is put into the
    // configuration.
    config.timings = test::fast_timings();
    auto worker = usb::start_usb_worker(events, update_tx, std::move(config));
    ASSERT_TRUE(worker) << worker.error();
    ASSERT_TRUE(worker->tx.send(usb::ReadEvents {}));
    EXPECT_TRUE(events->wait_count("disconnected_notify", 1));
    // Several such posts show that the search goes on after an empty pass instead of ending the
    // worker.
    EXPECT_TRUE(events->wait_count("no_device", 3));
    EXPECT_EQ(events->count("found"), 0);
    // The thread is replaced before the directory is removed, as the worker keeps its log file
    // there.
    worker->thread = {};
    EXPECT_TRUE(std::filesystem::exists(dir / "log.txt"));
    std::filesystem::remove_all(dir);
}

} // namespace
