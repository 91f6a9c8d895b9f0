/*
 * Binds the UI's callbacks to what they set off. Simple ones turn their arguments into one command
 * and post it through a sender; ones with more logic call the on_ functions of handlers_logic.cpp.
 * A callback that needs the UI asks the UiRef for it when it runs, and must allow for getting
 * nothing. Sending does not wait for the work to be done, so no callback here gets a result back
 * from a worker; at most it learns that the send failed.
 */
#include "main/handlers.h"

#include "app_update_data.h"
#include "common/logging.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
#include "main/handler_text.h"
#include "main/table_rows.h"
#include "reports_data.h"
#include "settings_data.h"
#include "tokens_data.h"
#include "window_data.h"
#include "workers_data.h"

namespace shell {
namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}
std::shared_ptr<spdlog::logger> log()
{
    return tlg::logging::get(tlg::logging::shell);
}

// A send fails only once the worker has ended; the command is then lost.
template <typename Tx, typename Command> bool send(const Tx &tx, Command command)
{
    return static_cast<bool>(tx.send(std::move(command)));
}

// `save` picks the dialog and `make_command` turns the chosen path into a command, so one routine
// serves exports, imports and the restore. The dialog blocks until the user decides; on cancel, or
// without a file chooser, nothing is sent.
void ask_file(const HandlerServices &services, const DbTx &db_tx, bool save, const FileFilter &filter,
    const QString &proposed, auto make_command)
{
    if (!services.files)
        return;
    const auto path
        = save ? services.files->save_file({ filter }, proposed) : services.files->open_file({ filter }, proposed);
    if (!path)
        return;
    send(db_tx, make_command(s(*path)));
}

} // namespace

void register_update_handlers(const Ui &ui, const HandlerServices &services, const UpdateTx &update_tx)
{
    // Each callback holds its own copy of the sender, because it runs long after this function has
    // returned and the reference parameter may be gone.
    ui.app_update->on_check_update([tx = update_tx] { send(tx, update::CheckAppUpdate {}); });
    ui.app_update->on_download_update([tx = update_tx] { send(tx, update::DownloadAppUpdate {}); });
    ui.app_update->on_apply_update([tx = update_tx] { send(tx, update::ApplyAppUpdate {}); });
    ui.app_update->on_dismiss_update([tx = update_tx] { send(tx, update::DismissAppUpdate {}); });
    // Model and version are read when the callback runs, so they describe the recorder connected
    // at that moment and not the one at start-up.
    ui.firmware->on_check_firmware([tx = update_tx, ref = services.ui] {
        const auto u = ref();
        if (!u)
            return;
        const int model = u->devices->connected_model();
        const int version = u->firmware->installed_version();
        // A model of 0 or less sends no request. Only the low byte of the version is passed on, so
        // 300 would go out as 44.
        if (model > 0)
            send(tx, update::CheckFirmware { model, static_cast<std::uint8_t>(version & 0xFF), 0 });
    });
    ui.firmware->on_download_firmware([tx = update_tx, ref = services.ui] {
        if (const auto u = ref())
            send(tx, update::DownloadFirmware { u->devices->connected_model() });
    });
}

void register_other_handlers(const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const UsbTx &usb_tx)
{
    // The callbacks capture this copy and never the `ui` parameter, which is only promised to be
    // valid during registration.
    const UiRef ref = services.ui;
    // The callbacks below call `today` without testing it, so an absent clock has to be replaced
    // here.
    const TodayFn today = services.today ? services.today : TodayFn(&tlg::today_utc);

    ui.events->on_add_event([db = db_tx](QString name, QString token, QString kind, QString moment) {
        const QString marker = kind_to_marker(kind);
        // "--" stands for no token in the UI; it is cleared so that the dashes are not sent as a
        // card number.
        if (token == QLatin1String("--"))
            token.clear();
        send(db, db::AddEvent { s(marker), s(name), s(token), "RFID", s(moment) });
        log()->info("Add event triggered");
    });
    ui.events->on_edit_event([db = db_tx](QString name, QString token, QString id, QString, QString, QString moment,
                                 QString kind) {
        log()->info("Edit event triggered");
        // Text that is not a plain 64-bit integer becomes id -1, and the command is still sent
        // with it.
        send(db, db::EditEvent { parse_event_id(id), s(name), s(token), "RFID", s(moment), s(kind_to_marker(kind)) });
    });
    ui.events->on_prepare_edit_event([ref] {
        if (const auto u = ref())
            on_prepare_edit_event(*u);
    });
    // The id alone names the event; the other cells the UI passes are ignored.
    ui.events->on_delete_event([db = db_tx](QString, QString, QString id, QString) {
        log()->info("Delete event triggered");
        send(db, db::DeleteEvent { parse_event_id(id) });
    });
    // Returns a callback that writes a preset's period into the two date filters of the events
    // page. The preset is evaluated on each call and not here, so "current month" stays right when
    // the program runs past the end of a month. Only the filters change; no command is sent.
    auto set_events_period = [ref](auto preset) {
        return [ref, preset] {
            if (const auto u = ref()) {
                const Period p = preset();
                u->events->set_filter_date_from(DateValue::from(p.first));
                u->events->set_filter_date_to(DateValue::from(p.second));
            }
        };
    };
    // Widens the period to whole_range() and puts the worker filter back on the all_workers entry,
    // the one on_page_changed also sets when the events page opens.
    ui.events->on_reset_filters([ref] {
        if (const auto u = ref()) {
            const Period p = whole_range();
            u->events->set_filter_date_from(DateValue::from(p.first));
            u->events->set_filter_date_to(DateValue::from(p.second));
            u->events->set_filter_worker_name(QString::fromLatin1(all_workers));
        }
    });
    ui.events->on_select_current_month(set_events_period([today] { return current_month(today()); }));
    ui.events->on_select_previous_month(set_events_period([today] { return previous_month(today()); }));
    // The same for the reports page, which has dates of its own: a preset chosen there leaves the
    // filters of the events page alone.
    auto set_report_period = [ref](auto preset) {
        return [ref, preset] {
            if (const auto u = ref()) {
                const Period p = preset();
                u->reports->set_report_date_from(DateValue::from(p.first));
                u->reports->set_report_date_to(DateValue::from(p.second));
            }
        };
    };
    ui.reports->on_select_all_time(set_report_period([] { return whole_range(); }));
    ui.reports->on_select_current_month(set_report_period([today] { return current_month(today()); }));
    ui.reports->on_select_previous_month(set_report_period([today] { return previous_month(today()); }));
    // Opening the events page resets its filters and sends a Refresh, hence the sender. Opening
    // the reports page resets period and device type and sends nothing; other pages are left as
    // they are.
    ui.window->on_page_changed([ref, today, db = db_tx](Page::Value page) {
        if (const auto u = ref())
            on_page_changed(*u, page, today, db);
    });
    ui.workers->on_add_worker([db = db_tx](QString first, QString last, QString position, QString department) {
        log()->info(
            "Adding worker: {} {} with Position: {} and Department: {}", s(first), s(last), s(position), s(department));
        send(db, db::AddWorker { s(first), s(last), s(position), s(department) });
    });
    // The UI passes no id, so the worker is named by the old name, position and department. These
    // three go into the command first and the new values after them; all six are strings, so a
    // swapped order would still compile.
    ui.workers->on_edit_worker([db = db_tx](QString name, QString position, QString department, QString new_name,
                                   QString new_position, QString new_department) {
        log()->info("Editing worker to: {} with Position: {} and Department: {}", s(new_name), s(new_position),
            s(new_department));
        send(db,
            db::EditWorker { s(name), s(position), s(department), s(new_name), s(new_position), s(new_department) });
    });
    ui.workers->on_delete_worker([db = db_tx](QString name, QString position, QString department) {
        log()->info("Deleting worker: {} with Position: {} and Department: {}", s(name), s(position), s(department));
        send(db, db::DeleteWorker { s(name), s(position), s(department) });
    });
    // Binds one table to the sort callback. on_sort reorders the rows the models already hold, so
    // sorting needs no command to the database worker.
    auto sorter = [ref](Table table) {
        return [ref, table](int column, bool ascending) {
            if (const auto u = ref())
                on_sort(*u, table, column, ascending);
        };
    };
    ui.workers->on_sort_workers(sorter(Table::workers));
    ui.tokens->on_sort_tokens(sorter(Table::tokens));
    // Filtering also works on rows in memory: on_filter_tokens builds a new visible list from the
    // full one and keeps its sort order. The workers' filter below does the same.
    ui.tokens->on_filter_tokens([ref](QString text) {
        if (const auto u = ref())
            on_filter_tokens(*u, text);
    });
    ui.reports->on_sort_report_rows(sorter(Table::report));
    ui.events->on_sort_events(sorter(Table::events));
    // The settings file is written right here, not by a worker, and a failure is only logged.
    ui.settings->on_save_settings([ref, services] {
        if (const auto u = ref())
            on_save_settings(*u, services);
    });
    ui.devices->on_add_device([db = db_tx, ref](QString mac) {
        log()->info("Got insert macaddr");
        const auto u = ref();
        // The address is sent together with the model connected now. If the UI can no longer be
        // reached, the command still goes out, with model 0.
        send(db, db::AddDevice { s(mac), u ? u->devices->connected_model() : 0 });
    });
    ui.workers->on_filter_workers([ref](QString text) {
        if (const auto u = ref())
            on_filter_workers(*u, text);
    });
    ui.tokens->on_add_token([db = db_tx](QString token, QString worker) {
        // The token is sent in upper case, so "00a1" and "00A1" name the same card. An empty token
        // or one of zeros only is logged and dropped.
        const auto upper = card_token(token);
        if (!upper) {
            log()->info("Skipping null token: {}", s(token));
            return;
        }
        log()->info("Adding token: {} assigned to {}", s(*upper), s(worker));
        send(db, db::AddCard { s(*upper), s(worker) });
    });
    ui.tokens->on_assign_token([db = db_tx](QString token, QString worker, bool) {
        log()->info("Assigning token: {} to {}", s(token), s(worker));
        send(db, db::AssignCard { s(token), s(worker) });
    });
    ui.tokens->on_unassign_token([db = db_tx](QString token) {
        log()->info("Unassigning token: {}", s(token));
        // Assigning and unassigning use the same command; here the worker is an absent value,
        // which differs from an empty name.
        send(db, db::AssignCard { s(token), std::nullopt });
    });
    ui.tokens->on_delete_token([db = db_tx](QString token) {
        log()->info("Deleting token: {}", s(token));
        send(db, db::DeleteCard { s(token) });
    });
    ui.events->on_load_worker_tokens([db = db_tx, ref](QString worker) {
        log()->info("Worker changed to: {}", s(worker));
        const auto u = ref();
        if (!u)
            return;
        // Each request takes a fresh number, as the report preview does, so that a late answer for
        // a worker picked earlier can be told from the newest one. Without the UI there is no
        // number to take, and nothing is sent.
        send(db, db::LoadWorkerTokens { s(worker), u->events->worker_token_requests().next() });
    });
    // Written once while the handlers are registered, not when registers are read; the same holds
    // for "get events" and "Save events in db" below.
    log()->info("read registers");
    ui.window->on_request_registers([usb = usb_tx] { send(usb, usb::ReadRegisters {}); });
    ui.events->on_refresh_events([db = db_tx] { send(db, db::Refresh {}); });
    // The unnamed second argument is ignored: on_worker_report takes the period and the device
    // type from the reports page's own fields.
    ui.reports->on_generate_report([ref, services, db = db_tx](QString worker, QString) {
        if (const auto u = ref())
            on_worker_report(*u, services, db, worker);
    });
    ui.reports->on_refresh_report([ref, db = db_tx] {
        if (const auto u = ref())
            on_refresh_report(*u, db);
    });
    log()->info("get events");
    // A request the recorder worker can no longer take must not leave the popup open.
    ui.window->on_request_events([usb = usb_tx, ref] {
        if (!send(usb, usb::ReadEvents {}))
            if (const auto u = ref())
                u->window->close_download_dialog();
    });
    ui.link->on_notify_main_window([ref] {
        if (const auto u = ref())
            u->window->resume_polling();
    });
    ui.link->on_show_assign_new_token([ref] {
        if (const auto u = ref())
            u->window->open_assign_new_token_dialog();
    });
    log()->info("Save events in db");
    // on_save_device_events takes the downloaded events from the link's list and closes the popup
    // itself if the command cannot be sent.
    ui.window->on_save_device_events([ref, db = db_tx] {
        if (const auto u = ref())
            on_save_device_events(*u, db);
    });
    // `checks` runs parallel to the reports page's list of worker names: {0, 1, 1} picks the
    // second and third. `joint` decides between one file for all of them and one file for each.
    ui.reports->on_generate_joint_report([ref, services, db = db_tx](QString, QList<int> checks, bool joint) {
        if (const auto u = ref())
            on_collective_report(*u, services, db, checks, joint);
    });
    // The callbacks copy these filters, which end with this function. The first extension also
    // completes a name typed without one.
    const FileFilter workers_csv { QStringLiteral("Plik Oddzielany przecinkami"), { QStringLiteral("csv") } };
    const FileFilter legacy_txt { QStringLiteral("Plik danych pracowników"), { QStringLiteral("txt") } };
    const FileFilter database { QStringLiteral("Baza danych"), { QStringLiteral("db") } };
    ui.settings->on_export_database([services, db = db_tx, database] {
        ask_file(services, db, true, database, QStringLiteral("TLG.db"),
            [](std::string p) { return db::ExportDatabase { std::move(p) }; });
    });
    // Sends the same ImportWorkers command as the CSV import further down. Only the dialog's
    // filter and proposed name differ, and this code passes on nothing but the path, so the
    // receiver is not told which of the two was used.
    ui.settings->on_import_legacy_workers([services, db = db_tx, legacy_txt] {
        ask_file(services, db, false, legacy_txt, QString(),
            [](std::string p) { return db::ImportWorkers { std::move(p) }; });
    });
    // Proposes the same name as the export, so a copy saved under the default name is the one
    // suggested.
    ui.settings->on_restore_database([services, db = db_tx, database] {
        ask_file(services, db, false, database, QStringLiteral("TLG.db"),
            [](std::string p) { return db::RestoreDatabase { std::move(p) }; });
    });
    ui.settings->on_export_workers([services, db = db_tx, workers_csv] {
        ask_file(services, db, true, workers_csv, QStringLiteral("employees.csv"),
            [](std::string p) { return db::ExportWorkersCsv { std::move(p) }; });
    });
    ui.settings->on_import_workers([services, db = db_tx, workers_csv] {
        ask_file(services, db, false, workers_csv, QStringLiteral("employees.csv"),
            [](std::string p) { return db::ImportWorkers { std::move(p) }; });
    });
    ui.settings->on_choose_company_logo([ref, services] {
        if (const auto u = ref())
            on_choose_company_logo(*u, services);
    });
    ui.devices->on_delete_device([db = db_tx](QString mac) { send(db, db::DeleteDevice { s(mac) }); });
    ui.devices->on_rename_device([db = db_tx](QString mac, QString alias) {
        send(db, db::RenameDevice { s(mac), s(alias) });
    });
    // Unlike the window's own request for events, this one opens the popup itself. It does so
    // before sending, so the popup is already up when the recorder worker starts, and a failed
    // send closes it again at once.
    ui.devices->on_download_events([usb = usb_tx, ref](QString) {
        const auto u = ref();
        if (!u)
            return;
        u->window->show_download_dialog();
        if (!send(usb, usb::ReadEvents {}))
            u->window->close_download_dialog();
    });
    ui.reports->on_month_range([](DateValue, DateValue) {});
    // Logging is enough here, because the preview and the reports read the device type from the
    // reports page when they are asked for.
    ui.reports->on_device_type_changed([](int code) { log()->info("Device type changed to: {}", code); });
}

} // namespace shell
