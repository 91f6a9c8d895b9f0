/*
 * Drives the shell's database, USB and update sinks and checks what their posts leave in the
 * window's data objects. Each sink call queues a closure through one shared UiGate and returns
 * whether it was accepted; nothing changes in the window until the UI thread's event loop runs it.
 * The tests therefore post, call run_posted() and only then look at the models, the notices or the
 * commands sent to the database. Later tests cover answers that arrive out of order, posts from
 * other threads, a window that is gone and a closed gate.
 */
#include <QCoreApplication>
#include <QThread>

#include <thread>

#include "app_update_data.h"
#include "device_entry_model.h"
#include "device_event_model.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
#include "int_list_model.h"
#include "main/db_results.h"
#include "main/device_status.h"
#include "reports_data.h"
#include "settings_data.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "text_list_model.h"
#include "tokens_data.h"
#include "window_data.h"
#include "workers_data.h"

namespace {

using Strings = std::vector<std::string>;

// Adds the three sinks to the shell fixture, which supplies the window's data in ui, the services,
// the collected notices and the commands sent to the database.
class ClosuresTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since its services are handed to the sinks below.
        ShellTest::SetUp();
        // One gate for all three sinks: closing it makes each of them refuse further posts.
        gate = std::make_shared<shell::UiGate>();
        db_sink = std::make_unique<shell::DbSink>(gate, services.ui, services.notice);
        usb_sink = std::make_unique<shell::UsbSink>(gate, services.ui);
        update_sink = std::make_unique<shell::UpdateSink>(gate, services.ui);
    }
    // Runs the closures queued so far on the calling thread, so it must be called from the test's
    // own thread and after the posts whose effect is checked.
    void run_posted() { QCoreApplication::processEvents(); }

    std::shared_ptr<shell::UiGate> gate;
    std::unique_ptr<shell::DbSink> db_sink;
    std::unique_ptr<shell::UsbSink> usb_sink;
    std::unique_ptr<shell::UpdateSink> update_sink;
};

// The defaults describe an ordinary card reading. card_id stays unset, so a test that counts
// events by card has to fill it in.
db::EventRecord ev(std::int64_t id, std::string at, std::string source = "USB", std::string type = "RFID")
{
    db::EventRecord e;
    e.id = id;
    e.occurred_at = std::move(at);
    e.event_type = std::move(type);
    e.event_marker = "Start";
    e.event_source = std::move(source);
    e.worker_name = "Jan Kowalski";
    e.token = "04A1B2C3D4";
    e.model_number = 720;
    return e;
}

// value() gives an empty string for a row shorter than c, so a missing cell shows up as a failed
// comparison instead of an assertion inside Qt.
QStringList column(const TableModel *m, int c)
{
    QStringList out;
    for (const auto &r : m->rows())
        out << r.value(c);
    return out;
}

TEST_F(ClosuresTest, EmptySnapshot)
{
    // Even with no data the events page's filter keeps its leading "wszyscy" (all) entry, while
    // the report and card lists become empty. The last event's text falls back to a dash.
    ASSERT_TRUE(db_sink->snapshot({}));
    run_posted();
    EXPECT_EQ(ui.workers->workers()->row_count(), 0);
    EXPECT_EQ(ui.tokens->tokens()->row_count(), 0);
    EXPECT_EQ(ui.events->events()->row_count(), 0);
    EXPECT_EQ(ui.events->worker_names()->items(), QStringList { "wszyscy" });
    EXPECT_TRUE(ui.reports->report_worker_names()->items().isEmpty());
    EXPECT_TRUE(ui.reports->report_worker_checks()->items().isEmpty());
    EXPECT_TRUE(ui.tokens->assign_worker_names()->items().isEmpty());
    EXPECT_EQ(ui.settings->worker_count(), 0);
    EXPECT_EQ(ui.settings->token_count(), 0);
    EXPECT_EQ(ui.settings->event_count(), 0);
    EXPECT_EQ(ui.settings->last_event_text(), QString(QChar(0x2014)));
}

// The filters, the selection and the ticks are set before the snapshot arrives, so the closure
// itself has to reapply or reset them when it swaps the tables.
TEST_F(ClosuresTest, SnapshotReplacesTablesKeepsFiltersAndTicks)
{
    db::Snapshot s;
    // Two workers may share a name; the lists must keep both entries in the given order, since the
    // expectations below count three names.
    s.names = { "Jan Kowalski", "Anna KOWAL", "Jan Kowalski" };
    s.workers = { { 1, "Jan", "Kowalski", "Kierowca", "A", { "04A1B2C3D4", "04A1B2C3D5" } },
        { 2, "Anna", "KOWAL", "", "", {} }, { 3, "Piotr", "Nowak", "", "kowalnia", {} } };
    s.cards = { { 1, "04A1B2C3D4", 1, "Jan Kowalski" }, { 2, "0B", {}, {} } };
    s.events
        = { ev(3, "2024-02-10T09:00:00Z", "DELETED"), ev(2, "2024-02-10T08:00:00Z"), ev(1, "2024-01-31T23:59:59Z") };
    // Matches each worker for a different reason: "Kowalski" in the name, "KOWAL" in another case,
    // and Piotr Nowak only through his department, "kowalnia".
    ui.workers->set_worker_filter("kow");
    ui.tokens->set_token_filter("0b");
    // February 2024, both days included. Event 1, at 23:59:59 on 31 January, falls one second
    // short; a shift from UTC to Polish time would wrongly bring it in.
    ui.events->set_filter_date_from({ 1, 2, 2024 });
    ui.events->set_filter_date_to({ 29, 2, 2024 });
    ui.events->set_filter_device_type(0);
    // A valid index beforehand, so that the negative one expected later can only come from the
    // snapshot.
    ui.events->set_selected_event_index(1);
    // Both old names are ticked. The new list is Jan, Anna, Jan, so Anna's tick moves from place 0
    // to place 1, Ewa's disappears with her name and the others start unticked, giving 0, 1, 0.
    ui.reports->report_worker_names()->set_items({ "Anna KOWAL", "Ewa Bąk" });
    ui.reports->report_worker_checks()->set_items({ 1, 1 });

    ASSERT_TRUE(db_sink->snapshot(s));
    run_posted();
    EXPECT_EQ(ui.workers->workers()->row_cells(0),
        (QStringList { "Jan Kowalski", "Kierowca", "A", "04A1B2C3D4\n04A1B2C3D5" }));
    EXPECT_EQ(column(ui.workers->visible_workers(), 0), (QStringList { "Jan Kowalski", "Anna KOWAL", "Piotr Nowak" }))
        << "any cell, any case";
    EXPECT_EQ(ui.tokens->tokens()->row_cells(1), (QStringList { "0B", "" }));
    EXPECT_EQ(column(ui.tokens->visible_tokens(), 0), QStringList { "0B" });
    EXPECT_EQ(column(ui.events->events(), 5), (QStringList { "3", "2" })) << "the page's period applies";
    // A deleted event keeps its row and is only marked in this column.
    EXPECT_EQ(ui.events->events()->row_cells(0).at(4), "Usunięte");
    EXPECT_LT(ui.events->selected_event_index(), 0) << "a replaced table has no selected row";
    EXPECT_EQ(
        ui.events->worker_names()->items(), (QStringList { "wszyscy", "Jan Kowalski", "Anna KOWAL", "Jan Kowalski" }));
    EXPECT_EQ(ui.tokens->assign_worker_names()->items().size(), 3);
    EXPECT_EQ(ui.reports->report_worker_names()->items(), ui.tokens->assign_worker_names()->items());
    EXPECT_EQ(ui.reports->report_worker_checks()->items(), (QList<int> { 0, 1, 0 })) << "ticks stay with their names";
    EXPECT_EQ(ui.settings->worker_count(), 3);
    EXPECT_EQ(ui.settings->token_count(), 2);
    EXPECT_EQ(ui.settings->event_count(), 3) << "deleted events are counted";
    // Taken from event 3, the newest, although it is deleted; the seconds are cut off and the hour
    // stays as stored.
    EXPECT_EQ(ui.settings->last_event_text(), "2024-02-10 09:00");
}

// The counts cover what would go with a card if it were deleted, so they must come from the whole
// snapshot and not from the filtered events table.
TEST_F(ClosuresTest, EachCardCountsEveryEventDeletedWithIt)
{
    db::Snapshot s;
    s.cards = { { 7, "04A1B2C3D4", {}, {} }, { 9, "0B", {}, {} }, { 12, "0C", {}, {} } };
    // Takes the record by value and returns the changed copy, which lets the list below be written
    // in place; nullopt makes an event that belongs to no card.
    auto of_card = [](db::EventRecord e, std::optional<std::int64_t> card) {
        e.card_id = card;
        return e;
    };
    // Outside the events page's period, deleted or corrected by hand: the card takes them all.
    s.events = { of_card(ev(1, "2019-01-01T08:00:00Z"), 7), of_card(ev(2, "2024-02-10T08:00:00Z", "DELETED"), 7),
        of_card(ev(3, "2024-02-10T09:00:00Z", "APP"), 7), of_card(ev(4, "2024-02-11T09:00:00Z"), 9),
        of_card(ev(5, "2024-02-12T09:00:00Z", "APP"), std::nullopt) };
    // The period leaves out event 1 from 2019, yet card 7 must still count events 1, 2 and 3.
    // Event 5 has no card and adds to no count.
    ui.events->set_filter_date_from({ 1, 2, 2024 });
    ui.events->set_filter_date_to({ 29, 2, 2024 });
    ASSERT_TRUE(db_sink->snapshot(s));
    run_posted();
    EXPECT_EQ(ui.tokens->token_event_count("04A1B2C3D4"), 3);
    EXPECT_EQ(ui.tokens->token_event_count("0B"), 1);
    EXPECT_EQ(ui.tokens->token_event_count("0C"), 0);
    EXPECT_EQ(ui.tokens->token_event_count("FFFF"), 0) << "a card the register does not hold";

    // The next snapshot's counts replace the old ones.
    s.events.erase(0);
    // Card 9 leaves the register while event 4 still points to it, so "0B" drops to 0 because the
    // card is unknown, not because its event went. Card 7 has lost event 1 and keeps two.
    s.cards.erase(s.cards.begin() + 1);
    ASSERT_TRUE(db_sink->snapshot(s));
    run_posted();
    EXPECT_EQ(ui.tokens->token_event_count("04A1B2C3D4"), 2);
    EXPECT_EQ(ui.tokens->token_event_count("0B"), 0);
}

TEST_F(ClosuresTest, DevicesTokensPreviewAndStoredNotice)
{
    ASSERT_TRUE(db_sink->devices({ { "Biuro", "AA:BB", 720, 0 }, { "", "CC:DD", 710, 0 } }));
    // The answer carries the number of the newest request; with an older one the list would not be
    // applied.
    ASSERT_TRUE(db_sink->worker_tokens({ "04A1", "04A2" }, ui.events->worker_token_requests().next()));
    // Polling is switched off first so that events_stored() is seen to turn it back on as well as
    // to ask for the download dialog to close.
    ui.window->set_register_polling(false);
    int closed = 0;
    QObject::connect(ui.window, &WindowData::download_dialog_close_requested, [&] { ++closed; });
    ASSERT_TRUE(db_sink->events_stored());
    using namespace std::chrono;
    report::ReportEntry entry;
    entry.worker_name = "Jan Kowalski";
    entry.kind = "Work";
    entry.remarks = "uwaga";
    entry.start = sys_days { year { 2024 } / 3 / 4 } + hours { 7 };
    // 3725 s is 1 h 2 min 5 s, so a start at 07:00:00 gives an end of 08:02:05 and the duration
    // text 01:02:05. 4 March 2024 is a Monday, hence "PN" in the row.
    entry.end = entry.start + seconds { 3725 };
    entry.duration = seconds { 3725 };
    ASSERT_TRUE(db_sink->report_table({ entry }, "Jan Kowalski", ui.reports->preview_requests().next()));
    // Goes to the notice service rather than to a model; the single notice expected below also
    // shows that the other posts raise none.
    ASSERT_TRUE(db_sink->user_error("Nie udało się wygenerować raportu"));
    run_posted();
    ASSERT_EQ(ui.devices->devices()->count(), 2);
    EXPECT_EQ(ui.devices->devices()->items()[1].mac, "CC:DD");
    EXPECT_EQ(ui.events->worker_tokens()->items(), (QStringList { "04A1", "04A2" }));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ui.window->register_polling());
    EXPECT_EQ(ui.reports->report_worker_name(), "Jan Kowalski");
    ASSERT_EQ(ui.reports->report_rows()->row_count(), 1);
    EXPECT_EQ(ui.reports->report_rows()->row_cells(0),
        (QStringList {
            "Jan Kowalski", "PN 2024-03-04 07:00:00", "PN 2024-03-04 08:02:05", "01:02:05", "Work", "uwaga" }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Nie udało się wygenerować raportu");
}

// The user chose again before the answer came (M47): whichever order the
// answers land in, only the newest request's is shown, rows and name alike,
// and the cards offered are the newest pick's.
TEST_F(ClosuresTest, OnlyTheAnswerToTheNewestRequestIsApplied)
{
    const auto entry_of = [](const char *name) {
        using namespace std::chrono;
        report::ReportEntry e;
        e.worker_name = name;
        e.kind = "Work";
        e.start = sys_days { year { 2024 } / 3 / 4 } + hours { 7 };
        e.end = e.start + hours { 8 };
        e.duration = hours { 8 };
        return e;
    };
    // Each pass takes fresh request numbers and posts the same answers in the opposite order, so
    // the result cannot depend on which one lands last.
    for (const bool newest_last : { true, false }) {
        SCOPED_TRACE(newest_last ? "the older answer first" : "the newer answer first");
        const std::uint64_t earlier = ui.reports->preview_requests().next();
        // Asking for a second number is what makes the first one stale, even though neither has
        // been answered yet.
        const std::uint64_t newest = ui.reports->preview_requests().next();
        const std::uint64_t earlier_cards = ui.events->worker_token_requests().next();
        const std::uint64_t newest_cards = ui.events->worker_token_requests().next();
        // The stale report has two rows and the newest one, so the row count alone tells whether
        // the wrong answer was shown or the two were mixed.
        const auto post_earlier = [&] {
            ASSERT_TRUE(
                db_sink->report_table({ entry_of("Jan Kowalski"), entry_of("Jan Kowalski") }, "Jan Kowalski", earlier));
            ASSERT_TRUE(db_sink->worker_tokens({ "04A1", "04A2" }, earlier_cards));
        };
        if (newest_last)
            post_earlier();
        ASSERT_TRUE(db_sink->report_table({ entry_of("Anna Nowak") }, "Anna Nowak", newest));
        ASSERT_TRUE(db_sink->worker_tokens({ "04B1" }, newest_cards));
        if (!newest_last)
            post_earlier();
        // Both answers are queued before any runs, so the choice between them is made by the
        // closures and not when they are posted.
        run_posted();
        EXPECT_EQ(ui.reports->report_worker_name(), "Anna Nowak");
        ASSERT_EQ(ui.reports->report_rows()->row_count(), 1);
        EXPECT_EQ(ui.reports->report_rows()->cell(0, 0), "Anna Nowak");
        EXPECT_EQ(ui.events->worker_tokens()->items(), QStringList { "04B1" });
    }
    EXPECT_TRUE(notices.empty());
}

// Follows one recorder through connection, a read that does not identify it, and unplugging,
// checking at each step which fields are replaced, cleared or left alone.
TEST_F(ClosuresTest, IdentifiedRecorderIsRegisteredWithItsModel)
{
    // Two posts about the same recorder must still give one connected device.
    ASSERT_TRUE(usb_sink->show_device_found());
    ASSERT_TRUE(usb_sink->show_device_connected("AA:BB:CC", 710, 12, "1.0.12"));
    run_posted();
    EXPECT_EQ(ui.window->connected_devices(), 1);
    // Identification also sends the recorder to the database, as its address and model joined by a
    // bar.
    EXPECT_EQ(db_sent(), Strings { "AddDevice AA:BB:CC|710" });
    EXPECT_EQ(ui.devices->connected_mac(), "AA:BB:CC");
    EXPECT_EQ(ui.devices->connected_model(), 710);
    EXPECT_FALSE(ui.devices->connected_via_wifi());
    EXPECT_EQ(ui.firmware->installed_version(), 12);
    EXPECT_EQ(ui.firmware->installed_version_text(), "1.0.12");

    // An offer and a status left from the previous recorder; they must be cleared when another
    // state arrives, or the page would offer firmware checked for a different device.
    ui.firmware->set_update_available(true);
    ui.firmware->set_status_text("x");
    ASSERT_TRUE(usb_sink->show_device_state(0, 3, "1.0.3"));
    run_posted();
    // Only the new command is expected, as db_sent() hands over what was sent since it was last
    // called. A recorder without an address is registered as "Unknown" with model 0.
    EXPECT_EQ(db_sent(), Strings { "AddDevice Unknown|0" });
    EXPECT_EQ(ui.devices->connected_mac(), "Unknown");
    EXPECT_EQ(ui.devices->connected_model(), 0);
    EXPECT_FALSE(ui.firmware->update_available());
    EXPECT_EQ(ui.firmware->status_text(), "");

    // Both kinds of disconnection are tried from this paused state: the plain one leaves polling
    // off, and the notifying one turns it on again.
    ui.window->set_register_polling(false);
    ASSERT_TRUE(usb_sink->show_device_disconnected());
    run_posted();
    EXPECT_EQ(ui.window->connected_devices(), 0);
    EXPECT_EQ(ui.devices->connected_mac(), "");
    EXPECT_EQ(ui.devices->connected_model(), 0) << "kept after unplugging";
    EXPECT_FALSE(ui.window->register_polling()) << "a failed register read leaves the popup alone";
    ASSERT_TRUE(usb_sink->show_device_present());
    ASSERT_TRUE(usb_sink->show_device_disconnected_notify());
    run_posted();
    EXPECT_EQ(ui.window->connected_devices(), 0);
    EXPECT_TRUE(ui.window->register_polling()) << "a failed download closes the popup";
    ASSERT_TRUE(usb_sink->show_device_present());
    run_posted();
    EXPECT_EQ(ui.window->connected_devices(), 1);
    ASSERT_TRUE(usb_sink->post_no_device());
    run_posted();
    EXPECT_EQ(ui.window->connected_devices(), 0);
}

TEST_F(ClosuresTest, NewCardOpensThePopupOnlyWhenUnknown)
{
    std::array<std::uint8_t, 16> block {};
    // The token is the last five bytes of the block, two upper-case hex digits each with the
    // leading zero kept: 0x0D becomes "0D", giving "04A1B2C30D".
    block[11] = 0x04, block[12] = 0xA1, block[13] = 0xB2, block[14] = 0xC3, block[15] = 0x0D;
    EXPECT_EQ(shell::last_card_token(block), "04A1B2C30D");
    QStringList popped;
    // Reads the token while the signal is being handled, so the test fails if the popup is
    // requested before new_token is set.
    QObject::connect(ui.window, &WindowData::new_token_dialog_requested, [&] { popped << ui.link->new_token(); });
    struct Case {
        const char *what;
        shell::Rows tokens;
        std::array<std::uint8_t, 16> block;
        bool popup;
    } cases[] = {
        { "known card", { { "0B", "" }, { "04A1B2C30D", "Jan" } }, block, false },
        { "known only in lower case", { { "04a1b2c30d", "" } }, block, true },
        { "empty table", {}, block, true },
        { "no card", {}, std::array<std::uint8_t, 16> {}, false },
    };
    for (const auto &c : cases) {
        popped.clear();
        ui.tokens->set_tokens(new TableModel(c.tokens));
        // Turned on again in each round, so that finding it off afterwards shows that this round's
        // popup paused it.
        ui.window->set_register_polling(true);
        ASSERT_TRUE(usb_sink->report_new_token(c.block));
        run_posted();
        EXPECT_EQ(popped.size(), c.popup ? 1 : 0) << c.what;
        if (c.popup) {
            EXPECT_EQ(popped.value(0), "04A1B2C30D");
            EXPECT_FALSE(ui.window->register_polling()) << c.what;
        }
    }
}

TEST_F(ClosuresTest, DownloadedEventsReplaceTheLastAndAreStored)
{
    // The delivered events do not say which recorder they came from; the model and address for the
    // save command are those of the connected device.
    ui.devices->set_connected_mac("AA:BB");
    ui.devices->set_connected_model(720);
    ASSERT_TRUE(usb_sink->deliver_device_events({ { "2024-03-05T07:58:00Z", "Start", "RFID", "04A1B2C3D4" },
        { "2024-03-05T08:58:00Z", "Stop", "RFID", "04A1B2C3D4" } }));
    // Delivered before the first batch has been applied. The list on show keeps only this batch,
    // but both must reach the database, or the first one's readings would be lost.
    ASSERT_TRUE(usb_sink->deliver_device_events({ { "2024-03-06T07:58:00Z", "NA", "PowerON", "0000000000" } }));
    run_posted();
    ASSERT_EQ(ui.link->downloaded_events()->count(), 1);
    EXPECT_EQ(ui.link->downloaded_events()->items()[0].kind, "PowerON");
    const auto sent = db_sent();
    ASSERT_EQ(sent.size(), 2u);
    // The first 28 characters reach just past the event count, so the two events' own texts are
    // left out of this comparison.
    EXPECT_EQ(sent[0].substr(0, 28), "SaveDeviceEvents 720|AA:BB|2");
    EXPECT_EQ(sent[1], "SaveDeviceEvents 720|AA:BB|1 (2024-03-06T07:58:00Z NA PowerON 0000000000)");
}

TEST_F(ClosuresTest, FirmwareTransferStatuses)
{
    ASSERT_TRUE(usb_sink->show_ota_started());
    run_posted();
    EXPECT_TRUE(ui.firmware->updating());
    // Must end the updating state as well as set the text, otherwise the page would stay busy
    // after a refusal.
    ASSERT_TRUE(usb_sink->show_ota_unsupported());
    run_posted();
    EXPECT_FALSE(ui.firmware->updating());
    EXPECT_EQ(ui.firmware->status_text(), "Stare urzadzenia nie wspieraja OTA");

    // Starting again has to wipe the text left by the refused transfer, which is why the status is
    // empty at 40 percent.
    ASSERT_TRUE(usb_sink->show_ota_started());
    ASSERT_TRUE(usb_sink->show_ota_progress(40));
    run_posted();
    EXPECT_EQ(ui.firmware->status_text(), "");
    EXPECT_EQ(ui.firmware->update_progress(), 40);
    ASSERT_TRUE(usb_sink->show_ota_finished());
    run_posted();
    EXPECT_FALSE(ui.firmware->updating());
    EXPECT_TRUE(ui.firmware->update_finished());
    EXPECT_EQ(ui.firmware->update_progress(), 100);
    // Started anew after a finished transfer, so that the error is seen to end an update actually
    // under way.
    ASSERT_TRUE(usb_sink->show_ota_started());
    ASSERT_TRUE(usb_sink->show_ota_error("Blad zapisu"));
    run_posted();
    EXPECT_FALSE(ui.firmware->updating());
    EXPECT_EQ(ui.firmware->status_text(), "Blad zapisu");
}

TEST_F(ClosuresTest, ApplicationUpdateStatuses)
{
    auto *a = ui.app_update;
    QString offered_when_shown;
    // Copies the version at the moment the popup is requested, which makes the order of steps
    // inside the closure visible to the test.
    QObject::connect(ui.window, &WindowData::update_popup_requested, [&] { offered_when_shown = a->new_version(); });
    ASSERT_TRUE(update_sink->show_app_update_checking());
    // 5,000,000,000 bytes does not fit an int, whose largest value is 2,147,483,647, so the size
    // is held at that limit. Posted right after the checking state, it must also run after it for
    // checking() to end false.
    ASSERT_TRUE(update_sink->show_app_update_available("4.1.0", "Poprawki", 5'000'000'000ULL));
    run_posted();
    EXPECT_FALSE(a->checking());
    EXPECT_TRUE(a->update_available());
    EXPECT_EQ(a->new_version(), "4.1.0");
    EXPECT_EQ(a->release_notes(), "Poprawki");
    EXPECT_EQ(a->update_size(), std::numeric_limits<int>::max()) << "a size past the int range is not wrapped";
    EXPECT_EQ(offered_when_shown, "4.1.0") << "the popup opens after the offer is in place";

    ASSERT_TRUE(update_sink->show_app_update_checking());
    // Only the checking flag and the status text may change here; an offer found by an earlier
    // check stays valid.
    ASSERT_TRUE(update_sink->show_app_update_check_failed("Nie udalo sie sprawdzic aktualizacji: x"));
    run_posted();
    EXPECT_FALSE(a->checking());
    EXPECT_TRUE(a->update_available()) << "a failed check keeps the offer";
    EXPECT_EQ(a->status_text(), "Nie udalo sie sprawdzic aktualizacji: x");

    ASSERT_TRUE(update_sink->show_app_download_started());
    run_posted();
    EXPECT_TRUE(a->downloading());
    EXPECT_EQ(a->status_text(), "");
    ASSERT_TRUE(update_sink->show_app_download_progress(55));
    run_posted();
    EXPECT_EQ(a->download_progress(), 55);
    ASSERT_TRUE(update_sink->show_app_download_done());
    run_posted();
    EXPECT_TRUE(a->downloaded());
    EXPECT_FALSE(a->downloading());
    EXPECT_EQ(a->download_progress(), 100);
    // Hiding resets the finished download, flag and progress alike, not just the popup.
    ASSERT_TRUE(update_sink->hide_app_update());
    run_posted();
    EXPECT_FALSE(a->downloaded()) << "a dismissed download cannot be applied";
    EXPECT_EQ(a->download_progress(), 0);

    ASSERT_TRUE(update_sink->show_app_download_started());
    ASSERT_TRUE(update_sink->show_app_download_failed("Pobieranie nie powiodlo sie: y"));
    run_posted();
    EXPECT_FALSE(a->downloading());
    EXPECT_EQ(a->status_text(), "Pobieranie nie powiodlo sie: y");
    // The offer made at the beginning has survived a failed check and two downloads; only this
    // answer withdraws it.
    ASSERT_TRUE(update_sink->show_app_up_to_date());
    run_posted();
    EXPECT_FALSE(a->update_available());
}

TEST_F(ClosuresTest, FirmwareUpdateStatuses)
{
    auto *f = ui.firmware;
    // The installed version arrives with the start of the check and is stored at once, before any
    // outcome is known.
    ASSERT_TRUE(update_sink->show_firmware_checking(9));
    run_posted();
    EXPECT_TRUE(f->checking());
    EXPECT_EQ(f->installed_version(), 9);
    // Pairs an outcome with its status text. The sink call is wrapped in a function so that it is
    // posted inside the loop, after a new check has begun.
    struct Case {
        std::function<bool()> post;
        const char *status;
    } outcomes[] = {
        { [&] { return update_sink->show_firmware_manifest_failed(); }, "Nie udalo sie pobrac manifestu" },
        { [&] { return update_sink->show_no_firmware_for_model(); }, "Brak firmware dla tego modelu" },
    };
    for (const auto &c : outcomes) {
        // Sets checking again before each outcome; otherwise the second pass would find it already
        // cleared by the first.
        ASSERT_TRUE(update_sink->show_firmware_checking(9));
        ASSERT_TRUE(c.post());
        run_posted();
        EXPECT_FALSE(f->checking());
        EXPECT_EQ(f->status_text(), c.status);
    }
    // Version 7 is offered although 9 is installed: the sink shows what it is told and compares
    // nothing. The text "1.0.7" is formed from the number alone.
    ASSERT_TRUE(update_sink->show_firmware_available("Nowe", 4096, 7));
    run_posted();
    EXPECT_TRUE(f->update_available());
    EXPECT_EQ(f->available_version(), 7);
    EXPECT_EQ(f->available_version_text(), "1.0.7");
    EXPECT_EQ(f->available_notes(), "Nowe");
    EXPECT_EQ(f->available_size(), 4096);
    ASSERT_TRUE(update_sink->show_firmware_up_to_date());
    run_posted();
    EXPECT_FALSE(f->update_available());
    ASSERT_TRUE(update_sink->show_firmware_download_started());
    ASSERT_TRUE(update_sink->show_firmware_download_progress(30));
    run_posted();
    EXPECT_TRUE(f->downloading());
    EXPECT_EQ(f->download_progress(), 30);
    ASSERT_TRUE(update_sink->show_firmware_download_done());
    run_posted();
    EXPECT_FALSE(f->downloading());
    EXPECT_EQ(f->download_progress(), 100);
    // Posted with no new download started: the message must reach the status text all the same.
    ASSERT_TRUE(update_sink->show_firmware_download_failed("Pobieranie firmware nie powiodlo sie: z"));
    run_posted();
    EXPECT_EQ(f->status_text(), "Pobieranie firmware nie powiodlo sie: z");
}

TEST_F(ClosuresTest, PostsFromWorkerThreadsLandOnTheUiThreadOnly)
{
    // Posting needs no access to the window's data, which is why it is accepted on a thread where
    // services.ui() yields nothing.
    std::thread worker([&] {
        EXPECT_FALSE(services.ui()) << "the globals are not reachable off the UI thread";
        EXPECT_TRUE(db_sink->snapshot(db::Snapshot { { "Jan Kowalski" }, {}, {}, {} }));
    });
    // After the join the closure is certainly queued, so the count of 0 that follows shows that it
    // waits for the UI thread's loop and not merely for the worker.
    worker.join();
    EXPECT_EQ(ui.tokens->assign_worker_names()->count(), 0) << "nothing runs before the loop";
    run_posted();
    EXPECT_EQ(ui.tokens->assign_worker_names()->count(), 1);

    // Accepted, because the gate is still open. The closure then finds no window and does nothing,
    // so the count stays at 1 instead of becoming 2.
    ASSERT_TRUE(db_sink->snapshot(db::Snapshot { { "A B", "C D" }, {}, {}, {} }));
    alive.reset(); // the window goes before the closure runs
    run_posted();
    EXPECT_EQ(ui.tokens->assign_worker_names()->count(), 1);

    // From here on a post is refused at once and the caller learns it from the false result; an
    // open gate with the window gone still returns true.
    gate->close();
    EXPECT_FALSE(db_sink->snapshot({}));
    EXPECT_FALSE(usb_sink->post_no_device());
    EXPECT_FALSE(update_sink->hide_app_update());
}

// The worker asks for the exit before exec() has started. A direct QCoreApplication::exit() would
// have no effect then, so the request has to wait in the queue; once the loop runs, it ends with
// code 3.
TEST_F(ClosuresTest, OrderlyExitEndsTheEventLoopFromAWorker)
{
    const auto exit = shell::orderly_exit(gate);
    std::thread worker([&] { exit(3); });
    worker.join();
    EXPECT_EQ(QCoreApplication::exec(), 3);
}

} // namespace
