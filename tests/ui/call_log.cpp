/*
 * Records the calls that reach the logic from the UI, in order, and fills list models so that
 * pages have rows to show. The constructor puts a handler on each watched callback, and each
 * handler appends a short text to calls_ and signals the change. The handlers capture this object,
 * so it must still exist whenever one of them fires.
 */
#include "call_log.h"

#include "app_update_data.h"
#include "device_link_data.h"
#include "int_list_model.h"
#include "reports_data.h"
#include "table_model.h"
#include "text_list_model.h"
#include "tokens_data.h"
#include "ui_globals.h"
#include "window_data.h"
#include "workers_data.h"

CallLog::CallLog(UiGlobals &globals)
    : globals_(globals)
{
    WindowData *w = globals.window_data();
    // The page is logged as its number, so a change to page 2 reads "page_changed:2".
    w->on_page_changed([this](Page::Value page) { add(QStringLiteral("page_changed:%1").arg(int(page))); });
    w->on_request_registers([this] { add(QStringLiteral("request_registers")); });
    w->on_request_events([this] { add(QStringLiteral("request_events")); });
    w->on_save_device_events([this] { add(QStringLiteral("save_device_events")); });
    AppUpdateData *u = globals.app_update_data();
    u->on_download_update([this] { add(QStringLiteral("download_update")); });
    u->on_apply_update([this] { add(QStringLiteral("apply_update")); });
    u->on_dismiss_update([this] { add(QStringLiteral("dismiss_update")); });
    DeviceLinkData *link = globals.device_link_data();
    link->on_notify_main_window([this] { add(QStringLiteral("notify_main_window")); });
}

void CallLog::clear()
{
    calls_.clear();
    emit calls_changed();
}

void CallLog::add(QString call)
{
    calls_ << std::move(call);
    emit calls_changed();
}

void CallLog::show_workers(const QVariantList &rows)
{
    QList<QStringList> table;
    for (const QVariant &row : rows)
        table.append(row.toStringList());
    WorkersData *w = globals_.workers_data();
    // The full and the visible table each get a model of their own. The copy has to come first,
    // since the move leaves table without its rows.
    w->set_workers(new TableModel(table));
    w->set_visible_workers(new TableModel(std::move(table)));
}

void CallLog::show_token_workers(const QStringList &names)
{
    globals_.tokens_data()->assign_worker_names()->set_items(names);
}

void CallLog::show_report_workers(const QStringList &names)
{
    ReportsData *r = globals_.reports_data();
    QList<int> ticks(names.size(), 0);
    // An empty list has no first entry to tick; three names give 1, 0, 0.
    if (!ticks.isEmpty())
        ticks[0] = 1;
    r->report_worker_names()->set_items(names);
    r->report_worker_checks()->set_items(std::move(ticks));
}
