#pragma once
// The handlers of the UI callbacks: each turns a user action into one
// message for a worker, or into a change of the UI globals.

#include <memory>

#include <QString>

#include "common/channel.h"
#include "db/db_command.h"
#include "main/date_presets.h"
#include "main/db_results.h"
#include "main/file_chooser.h"
#include "main/table_order.h"
#include "main/ui_ref.h"
#include "common/update_command.h"
#include "common/usb_command.h"

namespace shell {

using DbTx = tlg::Sender<db::DbCommand>;
using UsbTx = tlg::Sender<usb::UsbCommand>;
using UpdateTx = tlg::Sender<update::UpdateCommand>;

// What the handlers need besides the senders; each handler copies what it uses.
struct HandlerServices {
    UiRef ui;
    std::shared_ptr<FileChooser> files;
    TodayFn today; // today's UTC date
    ErrorNotice notice; // tells the user of a failure
    QString work_dir = QStringLiteral("."); // settings.json and the logo copy
};

// The update and firmware handlers, registered before the settings reach the window.
void register_update_handlers(const Ui &ui, const HandlerServices &services, const UpdateTx &update_tx);
// Every other handler, in the fixed order start-up uses.
void register_other_handlers(const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const UsbTx &usb_tx);

// Handlers with logic of their own, exposed for the registrations.
void on_prepare_edit_event(const Ui &ui);
void on_save_device_events(const Ui &ui, const DbTx &db_tx);
void on_sort(const Ui &ui, Table table, int column, bool ascending);
void on_filter_workers(const Ui &ui, const QString &text);
void on_filter_tokens(const Ui &ui, const QString &text);
void on_page_changed(const Ui &ui, int page, const TodayFn &today, const DbTx &db_tx);
void on_refresh_report(const Ui &ui, const DbTx &db_tx);
void on_worker_report(const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const QString &worker);
void on_collective_report(
    const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const QList<int> &checks, bool joint);
void on_save_settings(const Ui &ui, const HandlerServices &services);
void on_choose_company_logo(const Ui &ui, const HandlerServices &services);

} // namespace shell
