// A new worker's first card: read at the recorder, offered by the new-card
// popup, given to the worker; the readings made with it then carry the
// worker's name into the events page and the worker's report.

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "desk.h"
#include "events_data.h"
#include "office.h"
#include "tokens_data.h"
#include "ui_globals.h"
#include "window_data.h"
#include "workdays.h"
#include "workers_data.h"

namespace journey {
namespace {

// Compares only the leading cells, so a table may have further columns: { token, "Marek Zając" }
// matches any row that starts with those two. A row with fewer cells than asked for never matches,
// because mid() then returns a shorter list.
bool has_row(QQuickItem *table, const QStringList &cells)
{
    for (const auto &r : Desk::rows(table))
        if (r.mid(0, cells.size()) == cells)
            return true;
    return false;
}

TEST(Journey, NewCardAssigned)
{
    Office office("new_card");
    // The empty token leaves Marek in the register without a card; Anna holds card 0, so exactly
    // one worker is waiting for a card.
    office.seed_register({ { "Anna Nowak", token(card(0)) }, { "Marek Zając", "" } });
    const Card new_card = card(77);
    const QString new_token = QString::fromStdString(token(new_card));
    // Shared between the test and the simulated USB layer: the journey goes on swiping cards and
    // loading memory on the same object the program is reading.
    auto recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    recorder->set_model_byte(4);
    recorder->set_mac({ 0x24, 0x6F, 0x28, 0x11, 0x22, 0x33 });
    office.recorders.plug_hid(recorder, "/dev/hidraw2");

    const int status = office.run([&](Desk &desk) {
        UiGlobals &g = desk.globals();
        desk.go_to("nav_tokens", "tokens_page");
        QQuickItem *table = desk.item("tokens_table");
        desk.wait("the recorder",
            [&] { return Desk::text_of(desk.find("connected_devices_text")) == "Podłączone urządzenia: 1"; });
        desk.shot("tokens_before");

        // Marek swipes his new card; the next register read finds it.
        recorder->swipe_card(new_card);
        QObject *offer = desk.popup("new_token_dialog");
        EXPECT_EQ(Desk::text_of(desk.find("id_line", offer)), "ID: " + new_token);
        EXPECT_FALSE(g.window_data()->register_polling()) << "the recorder is not read while the popup is open";
        desk.shot("new_card_offered");
        desk.click("add_assign_button", offer);
        desk.wait_closed("new_token_dialog");
        QObject *assign = desk.popup("assign_new_token_dialog");
        EXPECT_EQ(Desk::text_of(desk.find("token_text", assign)), new_token);
        desk.choose(desk.item("worker_picker", assign), "Marek Zając");
        desk.shot("worker_chosen");
        desk.click("confirm_button", assign);
        desk.wait_closed("assign_new_token_dialog");
        desk.wait("the card shown as Marek's", [&] { return has_row(table, { new_token, "Marek Zając" }); });
        // Polling stopped while the offer was open; it has to resume after the assignment, or no
        // later swipe would be noticed.
        EXPECT_TRUE(g.window_data()->register_polling());
        desk.shot("card_assigned");
        desk.wait("the card register cleared", [&] { return recorder->card() == Card {}; });

        // His first week, read from the recorder with the rest of the office's readings.
        std::vector<Swipe> week;
        // Five days with four readings each, for two cards: 40 swipes in time order. The minutes
        // count from midnight, so 12 * 60 + 30 = 750 gives hour 12, minute 30. Anna's reading
        // comes one minute after Marek's, and the largest minute used is 31, so the addition never
        // runs past the hour.
        for (int d = 3; d <= 7; ++d)
            for (const auto &[minutes, action] :
                { std::pair { 8 * 60, start }, { 12 * 60, brk }, { 12 * 60 + 30, start }, { 16 * 60 + 30, stop } }) {
                week.push_back({ 2025, 3, d, minutes / 60, minutes % 60, new_card, action });
                week.push_back({ 2025, 3, d, minutes / 60, minutes % 60 + 1, card(0), action });
            }
        recorder->set_event_memory(event_memory(week));
        // Watching starts before the click, so a snapshot that arrives while the popup is still
        // open is counted too.
        const auto snapshots = Desk::watch(g.workers_data(), "workers");
        desk.click_in("navigation_column", "download_events_button");
        desk.popup("download_events_dialog");
        desk.wait_closed("download_events_dialog");
        desk.wait("the download stored", [&] { return snapshots->count() > 0; });

        desk.go_to("nav_events", "events_page");
        QQuickItem *events = desk.item("events_table");
        desk.wait("this month's events", [&] { return Desk::rows(events).size() == 40; });
        int marek = 0;
        for (const auto &r : desk.table_rows(events))
            if (r.value(1) == new_token) {
                ++marek;
                EXPECT_EQ(r.value(0), "Marek Zając") << r.join('|').toStdString();
            }
        // Half of the 40 rows. Without this count the name check in the loop would also pass if no
        // row carried the new token.
        EXPECT_EQ(marek, 20);
        desk.shot("events_with_marek");

        desk.go_to("nav_reports", "reports_page");
        desk.choose(desk.item("device_combo"), "720");
        desk.choose(desk.item("worker_combo"), "Marek Zając");
        QQuickItem *preview = desk.item("preview_table");
        // Work, break, work on each of five days.
        desk.wait("Marek's preview", [&] {
            // Four readings a day bound three intervals, so five days give 15 rows. The size is
            // tested as well because all_of is true for an empty table.
            const auto shown = Desk::rows(preview);
            return shown.size() == 15 && std::all_of(shown.begin(), shown.end(), [](const QStringList &r) {
                return r.value(0) == "Marek Zając";
            });
        });
        desk.shot("marek_preview");
        // The answer is queued before the click, since the file dialog takes it from the queue as
        // soon as it is asked.
        office.files->answer(office.path("marek.csv"));
        desk.click("generate_button");
        desk.wait("Marek's report", [&] { return office.opened().size() == 1; });
    });
    EXPECT_EQ(status, 0);

    // The SQL spells out the token of card 77, so this literal and the card number above must
    // change together.
    EXPECT_EQ(office.rows("SELECT w.first_name || ' ' || w.last_name FROM cards c JOIN workers w ON c.worker_id = w.id "
                          "WHERE c.token = '045A10004D'"),
        (std::vector<std::vector<std::string>> { { "Marek Zając" } }));
    // Anna's seeded card and Marek's new one.
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM cards"), 2) << "the card is registered once";
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events e JOIN cards c ON e.card_id = c.id WHERE c.token = "
                           "'045A10004D'"),
        20);

    const auto csv = read_csv_report(office.path("marek.csv").string());
    EXPECT_EQ(csv.title, "Pracownik: Marek Zając Okres: 01.03.2025 - 31.03.2025");
    ASSERT_EQ(csv.days.size(), 5u);
    // Per day: 08:00 to 12:00 and 12:30 to 16:30 make 08:00 of work, the pause makes 00:30, and
    // the total of 08:30 includes that pause.
    for (const auto &[day, sums] : csv.days)
        EXPECT_EQ(sums, (std::array<std::string, 4> { "08:00", "00:30", "00:00", "08:30" })) << day;
}

} // namespace
} // namespace journey
