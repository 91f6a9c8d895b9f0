/*
 * Drives the window's callbacks as the user interface would and checks what comes out of them:
 * commands on the database, recorder and update queues, log lines, file dialogs, notices and
 * changed properties. The fixture renders each command as text, and reading a queue or the log
 * also empties it, so a check sees only what happened since the last one. No worker runs here;
 * where an answer matters, the test applies it itself through the same function with a request
 * number. Date presets follow the fixture's `today`, and file dialogs take their replies from a
 * scripted list, where an empty reply means cancelled.
 */
#include <QDir>
#include <QFile>

#include <functional>

#include <fmt/format.h>

#include "app_update_data.h"
#include "device_event_model.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
#include "int_list_model.h"
#include "main/db_results.h"
#include "main/settings_file.h"
#include "page.h"
#include "reports_data.h"
#include "settings_data.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "text_list_model.h"
#include "tokens_data.h"
#include "window_data.h"
#include "workers_data.h"

namespace {

using test::ShellTest;
using Strings = std::vector<std::string>;

// One user action with its complete outcome. Both lists are compared whole, so an extra command or
// log line fails the row just as a lost one does.
struct Case {
    const char *what;
    std::function<void(const shell::Ui &)> act;
    Strings sent;
    Strings logged;
};

TEST_F(ShellTest, WorkerTokenAndEventActionsBecomeOneCommandEach)
{
    const std::string triggered_add = "[INFO] Add event triggered";
    // Some rows differ on purpose. Adding an event turns the card "--" into an empty one, while
    // editing passes it on. An edit takes the kind from its last argument: with the fourth left
    // empty, "Stop" is still sent. Display words are mapped only on an exact match, so "Przerwa"
    // becomes Break and "przerwa" stays. Ids follow the strict parser: "+7" is 7, an empty or
    // unreadable one is -1, and the command still goes out.
    const Case cases[] = {
        { "add worker", [](auto &u) { u.workers->add_worker("Jan", "Kowalski", "Kierowca", "Łódź"); },
            { "AddWorker Jan|Kowalski|Kierowca|Łódź" },
            { "[INFO] Adding worker: Jan Kowalski with Position: Kierowca and Department: Łódź" } },
        { "edit worker, texts unchanged, only the new values logged",
            [](auto &u) { u.workers->edit_worker("Jan Kowalski", "K", "D", " Jan  Maria ", "", "x"); },
            { "EditWorker Jan Kowalski|K|D| Jan  Maria ||x" },
            { "[INFO] Editing worker to:  Jan  Maria  with Position:  and Department: x" } },
        { "delete worker", [](auto &u) { u.workers->delete_worker("Jan Kowalski", "K", "D"); },
            { "DeleteWorker Jan Kowalski|K|D" },
            { "[INFO] Deleting worker: Jan Kowalski with Position: K and Department: D" } },
        { "add token upper-cased, empty worker present", [](auto &u) { u.tokens->add_token("0a1b2c", ""); },
            { "AddCard 0A1B2C|Some(\"\")" }, { "[INFO] Adding token: 0A1B2C assigned to " } },
        { "only zeros is a null token", [](auto &u) { u.tokens->add_token("0000000000", "Jan Kowalski"); }, {},
            { "[INFO] Skipping null token: 0000000000" } },
        { "single zero", [](auto &u) { u.tokens->add_token("0", ""); }, {}, { "[INFO] Skipping null token: 0" } },
        { "empty token", [](auto &u) { u.tokens->add_token("", ""); }, {}, { "[INFO] Skipping null token: " } },
        { "zeros around a digit are kept", [](auto &u) { u.tokens->add_token("000A00", "Jan Kowalski"); },
            { "AddCard 000A00|Some(\"Jan Kowalski\")" }, { "[INFO] Adding token: 000A00 assigned to Jan Kowalski" } },
        { "assign keeps case, flag ignored", [](auto &u) { u.tokens->assign_token("0a1b", "Jan Kowalski", false); },
            { "AssignCard 0a1b|Some(\"Jan Kowalski\")" }, { "[INFO] Assigning token: 0a1b to Jan Kowalski" } },
        { "unassign has no worker", [](auto &u) { u.tokens->unassign_token("0a1b"); }, { "AssignCard 0a1b|None" },
            { "[INFO] Unassigning token: 0a1b" } },
        { "delete token", [](auto &u) { u.tokens->delete_token("0a1b"); }, { "DeleteCard 0a1b" },
            { "[INFO] Deleting token: 0a1b" } },
        { "tokens of a worker", [](auto &u) { u.events->load_worker_tokens("Anna Nowak"); },
            { "LoadWorkerTokens Anna Nowak #1" }, { "[INFO] Worker changed to: Anna Nowak" } },
        { "add event: Przerwa is Break, -- is no card",
            [](auto &u) { u.events->add_event("Jan Kowalski", "--", "Przerwa", "2024-03-05T07:03:00Z"); },
            { "AddEvent Some(\"Break\")|Jan Kowalski||RFID|2024-03-05T07:03:00Z" }, { triggered_add } },
        { "add event: business exit is Remote",
            [](auto &u) { u.events->add_event("Jan Kowalski", "0A", "Wyjście służbowe", "m"); },
            { "AddEvent Some(\"Remote\")|Jan Kowalski|0A|RFID|m" }, { triggered_add } },
        { "add event: lower-case kind passes unchanged",
            [](auto &u) { u.events->add_event("J K", "", "przerwa", "m"); },
            { "AddEvent Some(\"przerwa\")|J K||RFID|m" }, { triggered_add } },
        { "edit event keeps --, maps the kept display text back",
            [](auto &u) { u.events->edit_event("J K", "--", "12", "Wejście", "Rejestrator - USB", "m", "Wejście"); },
            { "EditEvent 12|J K|--|RFID|m|Start" }, { "[INFO] Edit event triggered" } },
        { "edit event with an unreadable id",
            [](auto &u) { u.events->edit_event("J K", "0A", "abc", "", "", "m", "Stop"); },
            { "EditEvent -1|J K|0A|RFID|m|Stop" }, { "[INFO] Edit event triggered" } },
        { "delete event uses the id only", [](auto &u) { u.events->delete_event("J K", "0A", "", "Wejście"); },
            { "DeleteEvent -1" }, { "[INFO] Delete event triggered" } },
        { "delete event", [](auto &u) { u.events->delete_event("", "", "+7", ""); }, { "DeleteEvent 7" },
            { "[INFO] Delete event triggered" } },
        { "refresh", [](auto &u) { u.events->refresh_events(); }, { "Refresh" }, {} },
        { "delete device", [](auto &u) { u.devices->delete_device("AA:BB"); }, { "DeleteDevice AA:BB" }, {} },
        { "rename device with an empty alias", [](auto &u) { u.devices->rename_device("AA:BB", ""); },
            { "RenameDevice AA:BB|" }, {} },
        { "device type change only logs", [](auto &u) { u.reports->device_type_changed(710); }, {},
            { "[INFO] Device type changed to: 710" } },
        { "month range does nothing",
            [](auto &u) {
                u.reports->month_range({ 1, 1, 2024 }, { 31, 1, 2024 });
            },
            {}, {} },
    };
    // The rows share one window. Reading both the queue and the log after each action empties
    // them, which keeps one row's output out of the next row's comparison.
    for (const auto &c : cases) {
        c.act(ui);
        EXPECT_EQ(db_sent(), c.sent) << c.what;
        EXPECT_EQ(logged(), c.logged) << c.what;
    }
    // Nothing in the loop reads these two queues, so one look at the end covers every row.
    EXPECT_TRUE(usb_sent().empty());
    EXPECT_TRUE(update_sent().empty());
}

TEST_F(ShellTest, RecorderRequestsAndTheDownloadPopup)
{
    // The timer tick asks for the registers with the same command as an explicit request, hence
    // two equal entries before the events.
    ui.window->request_registers();
    ui.window->timer_tick();
    ui.window->request_events();
    EXPECT_EQ(usb_sent(), (Strings { "ReadRegisters", "ReadRegisters", "ReadEvents" }));

    int popups = 0;
    // The window object announces the popup by a signal, so the test counts signals instead of
    // looking for a dialog.
    QObject::connect(ui.window, &WindowData::download_dialog_requested, [&] { ++popups; });
    ui.devices->download_events("any row");
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(ui.window->register_polling()) << "the popup stops polling before the request is queued";
    EXPECT_EQ(usb_sent(), Strings { "ReadEvents" });

    // The link's notification ends the download state: polling, switched off when the popup
    // opened, is on again.
    ui.link->notify_main_window();
    EXPECT_TRUE(ui.window->register_polling());

    // Identified model travels with the new recorder.
    ui.devices->set_connected_model(710);
    // Discards the lines logged so far; the comparison below must see only what adding the device
    // writes.
    logged();
    ui.devices->add_device("AA:BB:CC");
    EXPECT_EQ(db_sent(), Strings { "AddDevice AA:BB:CC|710" });
    EXPECT_EQ(logged(), Strings { "[INFO] Got insert macaddr" }) << "the MAC is not part of the line";

    // The request enters through the link object but comes out as a signal of the window object,
    // so the handler has to pass it from one to the other.
    int assign_popups = 0;
    QObject::connect(ui.window, &WindowData::assign_new_token_dialog_requested, [&] { ++assign_popups; });
    ui.link->show_assign_new_token();
    EXPECT_EQ(assign_popups, 1);
}

TEST_F(ShellTest, DownloadPopupClosesWhenNoWorkerCanAnswer)
{
    int closed = 0;
    QObject::connect(ui.window, &WindowData::download_dialog_close_requested, [&] { ++closed; });
    // Replacing the receiver destroys the old one, so the handler's send has nobody to reach. With
    // no worker to finish the download, the handler itself must close the popup and turn polling
    // back on, or both would stay as they are.
    usb_rx = tlg::Receiver<usb::UsbCommand>(); // the recorder worker is gone
    ui.devices->download_events("");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ui.window->register_polling());

    // The same failure one step later: the records have arrived but the database side is gone.
    // Polling is put off by hand to stand for a download in progress.
    db_rx = tlg::Receiver<db::DbCommand>();
    ui.window->set_register_polling(false);
    ui.window->save_device_events();
    EXPECT_EQ(closed, 2) << "a download that cannot be stored must not leave the popup open";
}

TEST_F(ShellTest, SaveDeviceEventsSendsTheDownload)
{
    // The rendered command holds the model, the MAC address, the number of records and then the
    // records. Saving with nothing downloaded still sends a command, with a count of 0.
    ui.devices->set_connected_mac("AA:BB");
    ui.devices->set_connected_model(720);
    ui.window->save_device_events();
    EXPECT_EQ(db_sent(), Strings { "SaveDeviceEvents 720|AA:BB|0" });
    // The second record has a card number of zeros only. It is sent on unchanged: the rule that
    // skips null tokens belongs to adding a card by hand, not to a download.
    ui.link->downloaded_events()->set_items({ { "2024-03-05T07:58:00Z", "Start", "RFID", "04A1B2C3D4" },
        { "2024-03-05T08:00:00Z", "NA", "PowerON", "0000000000" } });
    // The end of a download leads to the same command as an explicit save, so both ways in must
    // keep giving one format.
    ui.window->events_downloaded();
    EXPECT_EQ(db_sent(),
        Strings { "SaveDeviceEvents 720|AA:BB|2 (2024-03-05T07:58:00Z Start RFID 04A1B2C3D4) "
                  "(2024-03-05T08:00:00Z NA PowerON 0000000000)" });
}

TEST_F(ShellTest, UpdateAndFirmwareHandlers)
{
    // Two checks in a row give two commands; the handler does not merge or hold back repeats.
    ui.app_update->check_update();
    ui.app_update->check_update();
    ui.app_update->download_update();
    ui.app_update->apply_update();
    ui.app_update->dismiss_update();
    EXPECT_EQ(update_sent(),
        (Strings { "CheckAppUpdate", "CheckAppUpdate", "DownloadAppUpdate", "ApplyAppUpdate", "DismissAppUpdate" }));

    // A check needs a positive model, while a download is passed on for whatever model is set,
    // even 0 or -720. Only the low byte of the installed version is sent with a check: 256 becomes
    // 0, and 263 becomes 263 - 256 = 7.
    struct FwCase {
        int model, installed;
        Strings check, download;
    } cases[] = {
        { 0, 5, {}, { "DownloadFirmware 0" } },
        { -720, 5, {}, { "DownloadFirmware -720" } },
        { 720, 256, { "CheckFirmware 720|0" }, { "DownloadFirmware 720" } },
        { 710, 263, { "CheckFirmware 710|7" }, { "DownloadFirmware 710" } },
    };
    for (const auto &c : cases) {
        ui.devices->set_connected_model(c.model);
        ui.firmware->set_installed_version(c.installed);
        // The queue is read after each of the two calls, so a command sent by the wrong one of
        // them shows up in the wrong comparison.
        ui.firmware->check_firmware();
        EXPECT_EQ(update_sent(), c.check) << c.model;
        ui.firmware->download_firmware();
        EXPECT_EQ(update_sent(), c.download) << c.model;
    }
}

TEST_F(ShellTest, PrepareEditEventReadsTheSelectedRow)
{
    // The date is the third cell, the kind the fourth. The second row has no weekday letters, so
    // its date text is too short to be cut at the fixed positions; the third begins with a letter
    // of two UTF-8 bytes, which must count as one character.
    ui.events->set_events(new TableModel({ { "Jan Kowalski", "0A", "PN 2024-03-04 07:05", "Wejście", "APP", "1" },
        { "", "--", " 2024-02-30 08:00", "Zmiana daty", "USB", "2" },
        { "", "--", "ŚR 2024-03-06 08:00", "Przerwa", "USB", "3" } }));
    ui.events->set_selected_event_index(0);
    ui.events->prepare_edit_event();
    EXPECT_EQ(ui.events->edit_day(), 4);
    EXPECT_EQ(ui.events->edit_month(), 2);
    EXPECT_EQ(ui.events->edit_year(), 4);
    EXPECT_EQ(ui.events->edit_hour(), "07");
    EXPECT_EQ(ui.events->edit_minute(), "05");
    EXPECT_EQ(ui.events->edit_kind(), "Wejście");

    // The date fields keep what the first row left in them, day 4, because the date as a whole
    // could not be read. The kind is set independently of that.
    ui.events->set_selected_event_index(1);
    ui.events->prepare_edit_event();
    EXPECT_EQ(ui.events->edit_day(), 4) << "a short date cell sets only the kind";
    EXPECT_EQ(ui.events->edit_kind(), "Zmiana daty");

    ui.events->set_selected_event_index(2);
    ui.events->prepare_edit_event();
    EXPECT_EQ(ui.events->edit_day(), 6);
    EXPECT_EQ(ui.events->edit_hour(), "08");

    // With three rows, -1 and 3 are the nearest indexes outside the table. Both must leave the
    // form as the last valid row filled it: day 6 and "Przerwa".
    for (int none : { -1, 3 }) {
        ui.events->set_selected_event_index(none);
        ui.events->prepare_edit_event();
        EXPECT_EQ(ui.events->edit_day(), 6);
        EXPECT_EQ(ui.events->edit_kind(), "Przerwa");
    }
    // Preparing an edit only fills the form; nothing reaches the database until the edit itself is
    // confirmed.
    EXPECT_TRUE(db_sent().empty());
}

TEST_F(ShellTest, PeriodPresetsAndPageChanges)
{
    auto period = [](DateValue a, DateValue b) {
        return fmt::format("{}.{}.{}-{}.{}.{}", a.day, a.month, a.year, b.day, b.month, b.year);
    };
    // The presets read `today` at the moment of the call, so the test can move the date between
    // calls. From January the previous month lies in the year before.
    today = { 15, 1, 2025 };
    ui.events->select_previous_month();
    EXPECT_EQ(period(ui.events->filter_date_from(), ui.events->filter_date_to()), "1.12.2024-31.12.2024");
    ui.events->select_current_month();
    EXPECT_EQ(period(ui.events->filter_date_from(), ui.events->filter_date_to()), "1.1.2025-31.1.2025");
    today = { 20, 3, 2024 };
    ui.reports->select_previous_month();
    EXPECT_EQ(period(ui.reports->report_date_from(), ui.reports->report_date_to()), "1.2.2024-29.2.2024");
    ui.reports->select_all_time();
    EXPECT_EQ(period(ui.reports->report_date_from(), ui.reports->report_date_to()), "1.1.2000-31.12.2099");
    ui.reports->select_current_month();
    EXPECT_EQ(period(ui.reports->report_date_from(), ui.reports->report_date_to()), "1.3.2024-31.3.2024");

    // A reset widens the period to the whole range and puts the worker back to the word for
    // everybody, but it leaves the device type alone and asks the database for nothing.
    ui.events->set_filter_device_type(720);
    ui.events->set_filter_worker_name("Jan Kowalski");
    ui.events->reset_filters();
    EXPECT_EQ(period(ui.events->filter_date_from(), ui.events->filter_date_to()), "1.1.2000-31.12.2099");
    EXPECT_EQ(ui.events->filter_worker_name(), "wszyscy");
    EXPECT_EQ(ui.events->filter_device_type(), 720) << "the device filter survives a reset";
    EXPECT_TRUE(db_sent().empty());

    // Entering any of these pages must have no effect on the filters. The device type of 720 set
    // above is what would reveal one.
    for (int page : { 0, 1, 3, 5 })
        ui.window->page_changed(page);
    EXPECT_TRUE(db_sent().empty());
    EXPECT_EQ(ui.events->filter_device_type(), 720);

    // Page 2 sets the current month, clears the device type and asks for a refresh on each entry,
    // even when it is entered twice in a row. The last day of February in a leap year checks that
    // the month's end is computed, not taken from the day.
    today = { 29, 2, 2024 };
    ui.window->page_changed(2);
    ui.window->page_changed(2);
    EXPECT_EQ(db_sent(), (Strings { "Refresh", "Refresh" }));
    EXPECT_EQ(period(ui.events->filter_date_from(), ui.events->filter_date_to()), "1.2.2024-29.2.2024");
    EXPECT_EQ(ui.events->filter_device_type(), 0);

    // Page 4 resets the period and the device type like page 2, but keeps the chosen worker and
    // sends nothing: the preview is asked for separately.
    ui.reports->set_report_device_type(710);
    ui.reports->set_report_worker_name("Anna Nowak");
    today = { 1, 4, 2023 };
    ui.window->page_changed(4);
    EXPECT_TRUE(db_sent().empty());
    EXPECT_EQ(period(ui.reports->report_date_from(), ui.reports->report_date_to()), "1.4.2023-30.4.2023");
    EXPECT_EQ(ui.reports->report_device_type(), 0);
    EXPECT_EQ(ui.reports->report_worker_name(), "Anna Nowak");
}

TEST_F(ShellTest, SortAndFilterHandlers)
{
    // The names are chosen to show the order used. "Zenon" sorts before "adam" because the capital
    // Z has a lower character code than the small a, and "Łukasz" comes last for the same reason.
    ui.workers->set_workers(new TableModel(
        { { "adam Zieliński", "B", "x", "" }, { "Zenon Kowal", "A", "y", "04A1" }, { "Łukasz Nowak", "A", "z", "" } }));
    // The stored filter and the handler's argument differ on purpose: "a" matches all three rows,
    // "KOWAL" just one. A single visible row proves that the argument was used, and that case does
    // not matter.
    ui.workers->set_worker_filter("a");
    ui.workers->filter_workers("KOWAL");
    ASSERT_EQ(ui.workers->visible_workers()->row_count(), 1);
    // The handler uses its argument; a later sort uses the stored text.
    ui.workers->sort_workers(0, true);
    EXPECT_EQ(ui.workers->workers()->cell(0, 0), "Zenon Kowal");
    EXPECT_EQ(ui.workers->visible_workers()->row_count(), 3) << "stored filter 'a' matches all three";
    // The text is found in the token column, again regardless of case. Setting it changes nothing
    // yet; the sort that follows applies it.
    ui.workers->set_worker_filter("04a1");
    // Descending by position puts the one "B" first. The two rows with "A" keep the order they
    // had, Zenon before Łukasz, so equal cells are not reversed.
    ui.workers->sort_workers(1, false);
    EXPECT_EQ(ui.workers->workers()->cell(0, 0), "adam Zieliński");
    EXPECT_EQ(ui.workers->workers()->cell(1, 0), "Zenon Kowal");
    ASSERT_EQ(ui.workers->visible_workers()->row_count(), 1);
    EXPECT_EQ(ui.workers->visible_workers()->cell(0, 0), "Zenon Kowal");

    // Tokens follow the same pattern: sorting filters again by the stored text, and the filter
    // looks at the worker's column too, which is how "JAN" finds the row 0B.
    ui.tokens->set_tokens(new TableModel({ { "0B", "Jan" }, { "0A", "" } }));
    ui.tokens->set_token_filter("0a");
    ui.tokens->sort_tokens(0, true);
    EXPECT_EQ(ui.tokens->tokens()->cell(0, 0), "0A");
    ASSERT_EQ(ui.tokens->visible_tokens()->row_count(), 1);
    ui.tokens->filter_tokens("JAN");
    EXPECT_EQ(ui.tokens->visible_tokens()->cell(0, 0), "0B");

    // Compared as plain text, "ND" would come before "SO" and leave row 1 first. Row 2 is expected
    // because the date after the weekday letters decides.
    ui.events->set_events(new TableModel(
        { { "", "", "ND 2024-03-10 08:00", "", "", "1" }, { "", "", "SO 2024-03-09 08:00", "", "", "2" } }));
    ui.events->sort_events(2, true);
    EXPECT_EQ(ui.events->events()->cell(0, 5), "2");
    ui.reports->set_report_rows(new TableModel({ { "b", "", "", "", "", "" }, { "a", "", "", "", "", "" } }));
    ui.reports->sort_report_rows(0, true);
    EXPECT_EQ(ui.reports->report_rows()->cell(0, 0), "a");

    // The initial one-row-without-cells table cannot be sorted and stays as it is.
    ui.tokens->set_tokens(new TableModel());
    // The model's address is compared, so even an equal copy put in its place would count as a
    // change.
    const auto *before = ui.tokens->tokens();
    ui.tokens->sort_tokens(0, true);
    EXPECT_EQ(ui.tokens->tokens(), before);
}

// Gives each report test the same known choice and company settings, which then appear word for
// word in the expected commands. The period from 5.1.2009 to 28.2.2009 is also the source of the
// suffix 090105_090228 in the file names.
class ReportHandlersTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base class comes first: the lines below write through the `ui` it provides.
        ShellTest::SetUp();
        ui.reports->set_report_date_from({ 5, 1, 2009 });
        ui.reports->set_report_date_to({ 28, 2, 2009 });
        ui.reports->set_report_device_type(710);
        ui.settings->set_company_name("Firma");
        ui.settings->set_company_addr("Adres");
        ui.settings->set_company_tin("123");
        ui.settings->set_company_logo("company_image.png");
        ui.settings->set_count_break(false);
        ui.settings->set_count_remote(true);
        // A negative break time is passed on as it stands, and the commands below end in -5.
        ui.settings->set_break_time(-5);
    }
};

TEST_F(ReportHandlersTest, PreviewNeedsAWorkerOfTwoWords)
{
    // Empty, one word and only spaces: none of them can be split into a first and a last name, so
    // no request is sent. A name that stands in the list of workers is treated differently, as a
    // later test shows.
    for (const char *none : { "", "Jan", "   " }) {
        ui.reports->set_report_worker_name(none);
        ui.reports->refresh_report();
    }
    EXPECT_TRUE(db_sent().empty());
    // Numbers are expected relative to this one, so the test does not depend on how many requests
    // were numbered before it.
    const std::uint64_t before = ui.reports->preview_requests().newest();
    ui.reports->set_report_worker_name("Anna Maria Nowak");
    ui.reports->refresh_report();
    ui.reports->set_report_device_type(720);
    ui.reports->refresh_report();
    // Each request numbered anew, so that only the newest one's answer is shown (M47).
    EXPECT_EQ(db_sent(),
        (Strings { fmt::format("GenerateReportTable Anna Maria Nowak|5.1.2009|28.2.2009|710 #{}", before + 1),
            fmt::format("GenerateReportTable Anna Maria Nowak|5.1.2009|28.2.2009|720 #{}", before + 2) }));
    EXPECT_EQ(ui.reports->preview_requests().newest(), before + 2);
}

// Rows stand only under the choice they answer (M49): a request for another
// worker, device type or period empties them at once, and they stay empty
// whatever earlier answer lands (M47) until the newest one does; a request
// for the choice shown, or a refresh that sends nothing, leaves them as they
// are, rows, model, order and selection alike, until its answer replaces them.
TEST_F(ReportHandlersTest, PreviewRowsAreEmptiedOnlyForAnotherChoice)
{
    // Builds one eight-hour entry a day from 5 January 2009, 07:00 to 15:00. The count tells
    // answers apart later: three rows for the first answer, two for the final one.
    const auto entries = [](const std::string &name, int count) {
        using namespace std::chrono;
        std::vector<report::ReportEntry> out;
        for (int d = 0; d < count; ++d) {
            report::ReportEntry e;
            e.worker_name = name;
            e.kind = "Work";
            e.start = sys_days { year { 2009 } / 1 / 5 } + days { d } + hours { 7 };
            e.end = e.start + hours { 8 };
            e.duration = hours { 8 };
            out.push_back(e);
        }
        return out;
    };
    // `asked` says whether the refresh sends a command, `emptied` whether the rows shown are
    // dropped. They are separate because a name that cannot be split drops the rows without asking
    // for new ones.
    struct Case {
        const char *what;
        std::function<void(ReportsData &)> change;
        bool asked;
        bool emptied;
    };
    // The three period changes each alter a single field of a date: the day of the start, the year
    // of the end, the month of the start. A comparison of choices that overlooked one of the
    // fields would fail its row.
    const Case cases[] = {
        { "the same choice again", [](ReportsData &) {}, true, false },
        { "the same worker picked again", [](ReportsData &r) { r.set_report_worker_name("Jan Kowalski"); }, true,
            false },
        { "another worker", [](ReportsData &r) { r.set_report_worker_name("Anna Nowak"); }, true, true },
        { "another device type", [](ReportsData &r) { r.set_report_device_type(720); }, true, true },
        { "another start",
            [](ReportsData &r) {
                r.set_report_date_from({ 6, 1, 2009 });
            },
            true, true },
        { "another end",
            [](ReportsData &r) {
                r.set_report_date_to({ 28, 2, 2010 });
            },
            true, true },
        { "a start a month later, same day",
            [](ReportsData &r) {
                r.set_report_date_from({ 5, 2, 2009 });
            },
            true, true },
        // Nothing is asked for a name the register cannot split, yet its rows are not Jan Kowalski's.
        { "a name of one word", [](ReportsData &r) { r.set_report_worker_name("Jan"); }, false, true },
        // A worker stored with an empty first name is shown so, and is asked for.
        { "a listed name of one word",
            [](ReportsData &r) {
                // The leading space is the empty first name. Being in the list is what makes this
                // name valid for a request. The loop does not restore the list, so a row added
                // after this one would run with these names.
                r.report_worker_names()->set_items({ "Jan Kowalski", " Zielonka" });
                r.set_report_worker_name(" Zielonka");
            },
            true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same choice and the same answered preview, since the window is
        // shared and the case before has changed both.
        ui.reports->set_report_worker_name("Jan Kowalski");
        ui.reports->set_report_device_type(710);
        ui.reports->set_report_date_from({ 5, 1, 2009 });
        ui.reports->set_report_date_to({ 28, 2, 2009 });
        ui.reports->refresh_report();
        shell::apply_report_table(
            ui, entries("Jan Kowalski", 3), "Jan Kowalski", ui.reports->preview_requests().newest());
        // A sort and a selection that differ from those of a new table, where both are -1. Without
        // them, rows left alone could not be told from rows built again.
        ui.reports->sort_report_rows(1, false);
        ui.reports->set_selected_report_row(1);
        TableModel *const shown = ui.reports->report_rows();
        const auto rows = shown->rows();
        ASSERT_EQ(rows.size(), 3);
        // Taken before the change, so that it names a request the next refresh may overtake. The
        // queue is emptied too, which lets the count below cover that refresh alone.
        const std::uint64_t earlier = ui.reports->preview_requests().newest();
        (void)db_sent();

        c.change(*ui.reports);
        ui.reports->refresh_report();
        // Run twice with the same expectations: right after the refresh, and again once an
        // outdated answer has arrived, which must alter nothing in either kind of case.
        const auto check = [&](const char *when) {
            SCOPED_TRACE(when);
            if (c.emptied) {
                EXPECT_NE(ui.reports->report_rows(), shown);
                EXPECT_EQ(ui.reports->report_rows()->row_count(), 0);
                EXPECT_EQ(ui.reports->report_rows()->sort_column(), -1);
                EXPECT_EQ(ui.reports->selected_report_row(), -1);
            } else {
                EXPECT_EQ(ui.reports->report_rows(), shown);
                EXPECT_EQ(ui.reports->report_rows()->rows(), rows);
                EXPECT_EQ(ui.reports->report_rows()->sort_column(), 1);
                EXPECT_EQ(ui.reports->selected_report_row(), 1);
            }
        };
        check("asked");
        ASSERT_EQ(db_sent().size(), c.asked ? 1u : 0u);
        // This answer is valid in itself but bears the older number. It must be refused even for
        // the name "Jan", where no newer command was sent; otherwise Jan Kowalski's three rows
        // would return under another name.
        shell::apply_report_table(ui, entries("Jan Kowalski", 3), "Jan Kowalski", earlier);
        check("an earlier answer landed");
        if (!c.asked) {
            // The choice is remembered although nothing was asked, so the empty table stands for
            // the name now shown.
            EXPECT_EQ(ui.reports->report_worker_name(), ui.reports->preview_choice()->worker);
            continue;
        }
        const QString name = ui.reports->report_worker_name();
        // The newest number is accepted: two rows replace whatever was there, and the sort mark
        // returns to -1 because the earlier order is not carried over to a new answer.
        shell::apply_report_table(
            ui, entries(name.toStdString(), 2), name.toStdString(), ui.reports->preview_requests().newest());
        ASSERT_EQ(ui.reports->report_rows()->row_count(), 2);
        EXPECT_EQ(ui.reports->report_rows()->cell(0, 0), name);
        EXPECT_EQ(ui.reports->report_rows()->sort_column(), -1);
    }
}

// Entering the page shows the current month and no device type: rows of an
// earlier visit's choice are not left standing under it (M49); nothing is asked.
TEST_F(ReportHandlersTest, EnteringThePageEmptiesRowsOfAnotherChoice)
{
    ui.reports->set_report_worker_name("Jan Kowalski");
    // Sent so that the answer applied below has a current request number; with an outdated one the
    // row would not be shown.
    ui.reports->refresh_report();
    report::ReportEntry e;
    e.worker_name = "Jan Kowalski";
    e.kind = "Work";
    e.start = std::chrono::sys_days { std::chrono::year { 2009 } / 1 / 5 } + std::chrono::hours { 7 };
    e.end = e.start + std::chrono::hours { 8 };
    e.duration = std::chrono::hours { 8 };
    shell::apply_report_table(ui, { e }, "Jan Kowalski", ui.reports->preview_requests().newest());
    ASSERT_EQ(ui.reports->report_rows()->row_count(), 1);
    (void)db_sent();

    // A request of the earlier visit still on its way: its answer lands after the page is entered.
    ui.reports->set_report_device_type(720);
    ui.reports->refresh_report();
    // The number of the request still unanswered when the page is entered.
    const std::uint64_t earlier = ui.reports->preview_requests().newest();
    (void)db_sent();

    ui.window->page_changed(Page::Reports);
    EXPECT_EQ(ui.reports->report_rows()->row_count(), 0);
    // Entering the page changed the choice without sending anything, and that alone must be enough
    // to make this number outdated.
    shell::apply_report_table(ui, { e }, "Jan Kowalski", earlier);
    EXPECT_EQ(ui.reports->report_rows()->row_count(), 0);
    EXPECT_EQ(ui.reports->report_worker_name(), "Jan Kowalski");
    EXPECT_TRUE(db_sent().empty());
    // The choice shown again: the (empty) rows already answer it.
    TableModel *const emptied = ui.reports->report_rows();
    ui.window->page_changed(Page::Reports);
    EXPECT_EQ(ui.reports->report_rows(), emptied);
}

TEST_F(ReportHandlersTest, SingleReportProposesTheWorkerFileName)
{
    // Each dialog takes one reply: the first report gets a path, the second is cancelled. Both
    // dialogs are opened, but only the first leads to a command.
    files->answers = { QStringLiteral("/out/r.pdf"), std::nullopt };
    ui.reports->generate_report("Anna Maria Nowak", "report");
    ui.reports->generate_report("", "report");
    ASSERT_EQ(files->asked.size(), 2u);
    EXPECT_EQ(files->asked[0].kind, "save");
    EXPECT_EQ(files->asked[0].proposed, "AnnaMariaNowak_090105_090228");
    ASSERT_EQ(files->asked[0].filters.size(), 3);
    EXPECT_EQ(files->asked[0].filters[0].name, "Arkusz kalkulacyjny Excel");
    EXPECT_EQ(files->asked[0].filters[0].extensions, QStringList { "xlsx" });
    EXPECT_EQ(files->asked[0].filters[1].extensions, QStringList { "pdf" });
    EXPECT_EQ(files->asked[0].filters[2].extensions, QStringList { "csv" });
    // An empty worker name leaves just the period with its leading underscore. The proposed names
    // have no extension; that is left to the filters.
    EXPECT_EQ(files->asked[1].proposed, "_090105_090228");
    EXPECT_EQ(db_sent(),
        Strings { "GenerateReport Anna Maria Nowak|5.1.2009|28.2.2009|710|/out/r.pdf [Firma|Adres|123|"
                  "company_image.png] break=false remote=true -5" });
    files->answers = { QStringLiteral("/out/x.xlsx") };
    ui.reports->generate_report("../../etc/Jan Kowalski", "report");
    // The name is cleaned before it is proposed, so separators in it cannot point to another
    // folder.
    EXPECT_EQ(files->asked.back().proposed, "____etc_JanKowalski_090105_090228");
}

TEST_F(ReportHandlersTest, JointAndSeparateReports)
{
    ui.reports->report_worker_names()->set_items({ "Jan Kowalski", "Anna Nowak", "Jan Kowalski", "../x y" });

    // Flags: 1 chosen, anything else not; a flag past the names gives an empty name; one report per name.
    IntListModel checks;
    // The flags at 0 and 2 both name Jan Kowalski, who is listed once. The value 2 does not count
    // as a tick, and the flag at 5 lies past the four names, which gives the empty entry after the
    // comma.
    checks.set_items({ 1, 0, 1, 2, 0, 1 });
    files->answers = { QStringLiteral("/out/joint.pdf") };
    ui.reports->generate_joint_report("report", &checks, true);
    EXPECT_EQ(files->asked.back().proposed, "raport_zbiorczy_090105_090228");
    const auto joint = db_sent();
    ASSERT_EQ(joint.size(), 1u);
    EXPECT_EQ(joint[0],
        "GenerateJointReport [Jan Kowalski,]|5.1.2009|28.2.2009|710|/out/joint.pdf [Firma|Adres|123|"
        "company_image.png] break=false remote=true -5");

    files->answers = { std::nullopt };
    ui.reports->generate_joint_report("report", &checks, true);
    EXPECT_TRUE(db_sent().empty()) << "cancelled";

    // All four are ticked, but the repeated name leaves three files. Separate reports ask for a
    // folder instead of a file, starting at "~".
    checks.set_items({ 1, 1, 1, 1 });
    files->answers = { dir.path() };
    ui.reports->generate_joint_report("report", &checks, false);
    EXPECT_EQ(files->asked.back().kind, "folder");
    EXPECT_EQ(files->asked.back().proposed, "~");
    // One command for the three files, so the events are read once.
    const auto separate = db_sent();
    ASSERT_EQ(separate.size(), 1u);
    const std::string folder = dir.path().toStdString();
    // The text is cut before the period, so this comparison covers just the pairs of worker and
    // file. The worker keeps the name as stored, "../x y", while the file gets the cleaned one,
    // "__xy", and so stays in the folder. The files are xlsx, as no dialog offers a choice of
    // format here.
    EXPECT_EQ(separate[0].substr(0, separate[0].find("|5.1.2009")),
        "GenerateSeparateReports (Jan Kowalski -> " + folder + "/JanKowalski_090105_090228.xlsx)(Anna Nowak -> "
            + folder + "/AnnaNowak_090105_090228.xlsx)(../x y -> " + folder + "/__xy_090105_090228.xlsx)");
    // The place after the device type, where the other reports have their path, is empty because
    // each pair above has a path of its own.
    EXPECT_NE(separate[0].find("|5.1.2009|28.2.2009|710| [Firma|Adres|123|"), std::string::npos) << separate[0];

    EXPECT_TRUE(notices.empty());
}

TEST_F(ReportHandlersTest, NobodyTickedIsSaidBeforeAnyFileDialog)
{
    ui.reports->report_worker_names()->set_items({ "Jan Kowalski", "Anna Nowak" });
    IntListModel checks;
    // No flags, all flags clear, and one with the value 2, which is not a tick. All three must
    // count as nobody chosen, for the joint report and for the separate ones.
    const QList<int> flags[] = { {}, { 0, 0 }, { 0, 2 } };
    for (const bool joint : { true, false }) {
        for (const auto &f : flags) {
            checks.set_items(f);
            // The list of dialogs grows through the whole test, so its size before the call is
            // what the check compares with.
            const auto asked = files->asked.size();
            notices.clear();
            ui.reports->generate_joint_report("report", &checks, joint);
            EXPECT_EQ(files->asked.size(), asked) << "no file dialog";
            EXPECT_TRUE(db_sent().empty()) << "nothing chosen, nothing to write";
            EXPECT_EQ(notices, std::vector<QString> { QStringLiteral("Nie wybrano żadnego pracownika.") });
        }
    }
    // No tick list at all is nobody ticked too.
    notices.clear();
    ui.reports->generate_joint_report("report", nullptr, true);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(db_sent().empty());
}

// With no device type chosen (as entering the page leaves it) each of the
// three actions says so before any file dialog and writes nothing (M46);
// with 710 or 720 each goes on to its dialog and its command.
TEST_F(ReportHandlersTest, NoDeviceTypeChosenIsSaidBeforeAnyFileDialog)
{
    ui.reports->report_worker_names()->set_items({ "Jan Kowalski", "Anna Nowak" });
    IntListModel checks;
    checks.set_items({ 1, 1 });
    // The three actions need different replies: two ask for a file, the last for a folder. The
    // command names end with a space so that "GenerateReport " cannot match the preview's
    // "GenerateReportTable".
    const struct Action {
        const char *name;
        std::function<void()> act;
        const char *sent; // the command's name
        QString answer; // the file or the folder chosen
    } actions[] = {
        { "Generuj raport", [&] { ui.reports->generate_report("Jan Kowalski", "report"); }, "GenerateReport ",
            dir.path() + "/r.xlsx" },
        { "Generuj wspólny raport", [&] { ui.reports->generate_joint_report("report", &checks, true); },
            "GenerateJointReport ", dir.path() + "/r.xlsx" },
        { "Generuj osobne raporty", [&] { ui.reports->generate_joint_report("report", &checks, false); },
            "GenerateSeparateReports ", dir.path() },
    };
    for (const auto &a : actions) {
        // 730 is refused just like 0, so the check is for the known types and not merely for a
        // value other than zero.
        for (const int device_type : { 0, 730, 710, 720 }) {
            SCOPED_TRACE(std::string(a.name) + ", device type " + std::to_string(device_type));
            ui.reports->set_report_device_type(device_type);
            notices.clear();
            const auto asked = files->asked.size();
            // Set anew in each round. A refused round leaves its reply unused, and this assignment
            // keeps it from being handed to a later dialog.
            files->answers = { a.answer };
            a.act();
            const auto sent = db_sent();
            if (device_type == 0 || device_type == 730) {
                EXPECT_EQ(notices, std::vector<QString> { QStringLiteral("Nie wybrano typu urządzenia.") });
                EXPECT_EQ(files->asked.size(), asked) << "no file dialog";
                EXPECT_TRUE(sent.empty());
                continue;
            }
            EXPECT_TRUE(notices.empty());
            EXPECT_EQ(files->asked.size(), asked + 1);
            ASSERT_EQ(sent.size(), 1u);
            // A search limited to position 0 tests that the text begins with the command's name.
            EXPECT_EQ(sent[0].rfind(a.sent, 0), 0u) << sent[0];
            // The end date and the bars around the number fix its place in the command, so the
            // same digits elsewhere cannot satisfy the check.
            EXPECT_NE(sent[0].find("|28.2.2009|" + std::to_string(device_type) + "|"), std::string::npos) << sent[0];
        }
    }
    // Nobody ticked is told as before, once.
    ui.reports->set_report_device_type(0);
    checks.set_items({ 0, 0 });
    notices.clear();
    ui.reports->generate_joint_report("report", &checks, true);
    EXPECT_EQ(notices, std::vector<QString> { QStringLiteral("Nie wybrano żadnego pracownika.") });
}

TEST_F(ShellTest, FileDialogsOfTheSettingsPanel)
{
    // One button of the settings panel with the dialog it opens and the command it sends. The two
    // imports differ in their filter and proposed name but send the same command, so the kind of
    // file is not told to the worker by the command's name.
    struct FileCase {
        std::function<void()> act;
        const char *kind, *filter, *ext, *proposed, *sent;
    } cases[] = {
        { [&] { ui.settings->export_workers(); }, "save", "Plik Oddzielany przecinkami", "csv", "employees.csv",
            "ExportWorkersCsv /p" },
        { [&] { ui.settings->import_workers(); }, "open", "Plik Oddzielany przecinkami", "csv", "employees.csv",
            "ImportWorkers /p" },
        { [&] { ui.settings->import_legacy_workers(); }, "open", "Plik danych pracowników", "txt", "",
            "ImportWorkers /p" },
        { [&] { ui.settings->export_database(); }, "save", "Baza danych", "db", "TLG.db", "ExportDatabase /p" },
        { [&] { ui.settings->restore_database(); }, "open", "Baza danych", "db", "TLG.db", "RestoreDatabase /p" },
    };
    for (const auto &c : cases) {
        // One path and one cancel for the two calls below. A single command in the queue
        // afterwards shows that the cancelled call sent nothing.
        files->answers = { QStringLiteral("/p"), std::nullopt };
        c.act();
        c.act(); // cancelled
        ASSERT_GE(files->asked.size(), 2u);
        // The second to last dialog is the one that got the path, as each case opens two.
        const auto &ask = files->asked[files->asked.size() - 2];
        EXPECT_EQ(ask.kind, c.kind) << c.sent;
        ASSERT_EQ(ask.filters.size(), 1) << c.sent;
        EXPECT_EQ(ask.filters[0].name, QString::fromUtf8(c.filter));
        EXPECT_EQ(ask.filters[0].extensions, QStringList { c.ext });
        EXPECT_EQ(ask.proposed, c.proposed);
        EXPECT_EQ(db_sent(), Strings { c.sent });
    }
}

TEST_F(ShellTest, SettingsAreSavedFromTheGlobalsAndTheLogoIsCopied)
{
    // The settings file lies in the fixture's folder, and reading it back with the program's own
    // loader checks the saved values without relying on the file's layout.
    const QString settings_path = QDir(dir.path()).filePath("settings.json");
    ui.settings->set_auto_update(false);
    ui.settings->set_company_name("Zakład");
    ui.settings->set_break_time(-5);
    ui.settings->save_settings();
    EXPECT_TRUE(logged().empty());
    const db::Settings saved = shell::load_settings(settings_path);
    EXPECT_FALSE(saved.auto_update);
    EXPECT_EQ(saved.company_name, "Zakład");
    EXPECT_EQ(saved.break_time, -5);

    QTemporaryDir pictures;
    // The extension is in capitals to show that it is kept as picked: logo.PNG is stored as
    // company_image.PNG.
    const QString picked = QDir(pictures.path()).filePath("logo.PNG");
    {
        // The block ends the file's life before it is picked, which closes it and writes its bytes
        // out, so the copy finds them.
        QFile f(picked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    // The second reply is not used until the cancelled call further down.
    files->answers = { picked, std::nullopt };
    ui.settings->choose_company_logo();
    ASSERT_FALSE(files->asked.empty());
    EXPECT_EQ(files->asked.back().filters[0].name, "Obrazy");
    EXPECT_EQ(files->asked.back().filters[0].extensions, (QStringList { "png", "jpg", "jpeg" }));
    EXPECT_EQ(ui.settings->company_logo(), "company_image.PNG");
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("company_image.PNG")));
    EXPECT_EQ(shell::load_settings(settings_path).company_logo, "company_image.PNG") << "saved at once";

    {
        // A save that cannot be written is logged and leaves the values in place.
        QTemporaryDir blocked;
        // A folder that already has the settings file's name makes the write fail on each
        // platform, without changing any permissions.
        ASSERT_TRUE(QDir(blocked.path()).mkdir("settings.json"));
        // A copy with another folder, given straight to the handler. The window's own callbacks
        // keep the fixture's folder, so the calls after this block still work there.
        auto elsewhere = services;
        elsewhere.work_dir = blocked.path();
        shell::on_save_settings(ui, elsewhere);
        const auto lines = logged();
        ASSERT_EQ(lines.size(), 1u);
        // Only the beginning is compared, because the rest of the line is the reason for the
        // failure.
        EXPECT_EQ(lines[0].rfind("[ERROR] Failed to save settings: ", 0), 0u) << lines[0];
        EXPECT_EQ(ui.settings->company_name(), "Zakład");
    }
    ui.settings->choose_company_logo(); // cancelled
    EXPECT_EQ(ui.settings->company_logo(), "company_image.PNG");

    // The file does not exist, so the copy fails: the earlier logo stays in the settings. The
    // single notice also shows that the cancelled call before it was silent.
    files->answers = { QDir(pictures.path()).filePath("missing.jpg") };
    ui.settings->choose_company_logo();
    EXPECT_EQ(ui.settings->company_logo(), "company_image.PNG");
    EXPECT_EQ(notices.size(), 1u) << "a failed copy is told to the user";
}

TEST_F(ShellTest, HandlersDoNothingOnceTheWindowIsGone)
{
    // The handlers look at this object before they act. The property set next is plain data and
    // still changes, but entering page 2 would normally put the device type back to 0 and send a
    // refresh; the 720 that remains shows the handler stopped at once.
    alive.reset();
    ui.events->set_filter_device_type(720);
    ui.window->page_changed(2);
    ui.events->reset_filters();
    ui.firmware->check_firmware();
    EXPECT_EQ(ui.events->filter_device_type(), 720);
    EXPECT_TRUE(db_sent().empty());
    EXPECT_TRUE(update_sent().empty());
}

} // namespace
