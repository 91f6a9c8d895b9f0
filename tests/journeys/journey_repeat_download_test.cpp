// Downloads that go wrong the way they do in an office: the same download
// done twice, and a download cut by pulling the recorder's cable half-way.
// Nothing is stored twice, the popup always closes and the recorder is read
// again once it is back.

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "desk.h"
#include "office.h"
#include "ui_globals.h"
#include "window_data.h"
#include "workdays.h"
#include "workers_data.h"

namespace journey {
namespace {

constexpr const char *duplicates = "SELECT COUNT(*) FROM (SELECT 1 FROM events GROUP BY card_id, occurred_at, "
                                   "event_type, event_marker HAVING COUNT(*) > 1)";

std::shared_ptr<sim::RecorderSim> recorder_with(const std::vector<Swipe> &swipes)
{
    auto r = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    r->set_model_byte(4);
    r->set_event_memory(event_memory(swipes));
    return r;
}

// Frames that read the register block, the once-a-second poll.
int register_reads(const sim::RecorderSim &r)
{
    int n = 0;
    for (const auto &f : r.frames())
        if (f.size() >= 7 && f[0] == 0xFC && f[2] == 0x00 && f[3] == 0x20 && f[4] == 0x00 && f[5] == 0x00)
            ++n;
    return n;
}

TEST(Journey, DownloadTwiceAndCut)
{
    Office office("repeat_download");
    std::vector<std::pair<std::string, std::string>> staff;
    for (int w = 0; w < 6; ++w)
        staff.emplace_back("Pracownik" + std::string(1, char('A' + w)) + " Zmiana", token(card(w)));
    office.seed_register(staff);
    // Six cards over January (138 readings per card), then February as well.
    const auto january = working_month(2025, 1, 6);
    auto both = january;
    const auto february = working_month(2025, 2, 6);
    both.insert(both.end(), february.begin(), february.end());
    const auto first = recorder_with(january);
    std::shared_ptr<sim::RecorderSim> again;

    const int status = office.run([&](Desk &desk) {
        UiGlobals &g = desk.globals();
        office.recorders.plug_serial(first);
        desk.go_to("nav_devices", "devices_page");
        QQuickItem *count_text = desk.item("connected_devices_text");
        // The recorder's row is made again whenever the recorder list changes.
        const auto connection = [&] { return desk.text_in("device_row", "connection_text"); };
        desk.wait("the recorder", [&] { return Desk::text_of(count_text) == "Podłączone urządzenia: 1"; });
        desk.wait("the recorder's row", [&] { return connection() == "Podłączone (USB)"; });
        desk.shot("connected");

        // Once from its row on the devices page, once from the window's own button.
        for (int round = 1; round <= 2; ++round) {
            desk.click_in(round == 1 ? "device_row" : "navigation_column", "download_events_button");
            desk.popup("download_events_dialog");
            if (round == 1)
                desk.shot("downloading");
            desk.wait_closed("download_events_dialog");
            desk.wait("polling again", [&] { return g.window_data()->register_polling(); });
            desk.wait("January stored", [&] { return office.count("SELECT COUNT(*) FROM events") == 690; });
            EXPECT_EQ(office.count(duplicates), 0) << "after download " << round;
        }
        desk.shot("downloaded_twice");

        // February is on the recorder too; the cable comes out half-way through reading it.
        first->set_event_memory(event_memory(both));
        sim::Faults cut;
        cut.unplug_after = static_cast<int>(first->frames().size()) + 500;
        first->set_faults(cut);
        desk.click_in("navigation_column", "download_events_button");
        desk.popup("download_events_dialog");
        desk.wait("the cable pulled", [&] { return first->unplugged(); });
        office.recorders.unplug_serial();
        desk.wait_closed("download_events_dialog");
        desk.wait("no recorder", [&] { return Desk::text_of(count_text) == "Podłączone urządzenia: 0"; });
        desk.wait("the row shown disconnected", [&] { return connection() == "Nie podłączone"; });
        EXPECT_TRUE(g.window_data()->register_polling());
        EXPECT_EQ(office.count("SELECT COUNT(*) FROM events"), 690) << "a cut download stores nothing";
        desk.shot("download_cut");

        // Plugged in again: found, read once a second again, and read whole.
        again = recorder_with(both);
        office.recorders.plug_serial(again);
        desk.wait("the recorder back", [&] { return connection() == "Podłączone (USB)"; });
        desk.wait("register reads again", [&] { return register_reads(*again) >= 2; });
        desk.shot("plugged_in_again");
        desk.click_in("device_row", "download_events_button");
        desk.popup("download_events_dialog");
        desk.wait_closed("download_events_dialog");
        desk.wait("February stored", [&] { return office.count("SELECT COUNT(*) FROM events") == 1290; });
        desk.shot("downloaded_whole");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(office.count(duplicates), 0);
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events WHERE event_source = 'USB'"), 1290);
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM devices"), 1) << "the recorder plugged in again is the same one";
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM cards"), 6);
}

} // namespace
} // namespace journey
