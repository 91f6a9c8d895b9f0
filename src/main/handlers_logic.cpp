#include "main/handlers.h"

#include <QDir>
#include <QSet>

#include "common/logging.h"
#include "common/text.h"
#include "device_event_model.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "main/handler_text.h"
#include "main/settings_file.h"
#include "main/table_order.h"
#include "page.h"
#include "reports_data.h"
#include "settings_data.h"
#include "table_model.h"
#include "text_list_model.h"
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

Rows rows_of(const TableModel *model)
{
    return model ? model->rows() : Rows {};
}

const QList<FileFilter> &report_filters()
{
    static const QList<FileFilter> filters = {
        { QStringLiteral("Arkusz kalkulacyjny Excel"), { QStringLiteral("xlsx") } },
        { QStringLiteral("Dokument PDF"), { QStringLiteral("pdf") } },
        { QStringLiteral("Plik CSV"), { QStringLiteral("csv") } },
    };
    return filters;
}

// Company data and break rules as the settings hold them now.
db::ReportOptions report_options(const Ui &ui)
{
    const auto *st = ui.settings;
    return db::ReportOptions { {}, s(st->company_name()), s(st->company_addr()), s(st->company_tin()),
        s(st->company_logo()), st->count_break(), st->count_remote(), st->break_time() };
}

// Reports hold only the readings of 710 and 720 recorders; until the user
// picks one of them (0 on every entry to the page) a report would hold no
// entry and read as a period without work (M46). Told before any file dialog.
bool device_type_chosen(const HandlerServices &services, int device_type)
{
    if (device_type == 710 || device_type == 720)
        return true;
    if (services.notice)
        services.notice(QStringLiteral("Nie wybrano typu urządzenia."));
    return false;
}

} // namespace

void on_prepare_edit_event(const Ui &ui)
{
    const auto *events = ui.events->events();
    const int index = ui.events->selected_event_index();
    if (!events || !events->has_row(index))
        return;
    const QStringList row = events->row_cells(index);
    if (row.size() > 2) {
        log()->debug("datetime {}", s(row.at(2)));
        if (const auto m = read_edit_moment(row.at(2))) {
            ui.events->set_edit_day(m->day);
            ui.events->set_edit_month(m->month_index);
            ui.events->set_edit_year(m->year_index);
            ui.events->set_edit_hour(m->hour);
            ui.events->set_edit_minute(m->minute);
        }
    }
    if (row.size() > 3)
        ui.events->set_edit_kind(row.at(3));
}

void on_save_device_events(const Ui &ui, const DbTx &db_tx)
{
    db::SaveDeviceEvents command { ui.devices->connected_model(), ui.link->downloaded_events()->items(),
        s(ui.devices->connected_mac()) };
    // Without a database worker nothing would ever close the popup.
    if (!db_tx.send(std::move(command)))
        ui.window->close_download_dialog();
}

void on_sort(const Ui &ui, Table t, int column, bool ascending)
{
    TableModel *source = t == Table::workers ? ui.workers->workers()
        : t == Table::tokens                 ? ui.tokens->tokens()
        : t == Table::events                 ? ui.events->events()
                                             : ui.reports->report_rows();
    if (!source)
        return;
    const auto order = sorted_order(*source, t, column, ascending);
    if (!order) {
        tlg::logging::get(tlg::logging::shell)->error("{}", s(order.error()));
        return;
    }
    // The rows the models hold are reordered where they stand, so the
    // tables keep their cells and their place; the models then state their
    // order, which the sort mark shows.
    switch (t) {
    case Table::workers:
        source->reorder(*order, column, ascending);
        ui.workers->visible_workers()->replace(
            filtered_rows(source->rows(), ui.workers->worker_filter()), column, ascending);
        ui.workers->set_selected_worker_index(-1);
        break;
    case Table::tokens:
        source->reorder(*order, column, ascending);
        ui.tokens->visible_tokens()->replace(
            filtered_rows(source->rows(), ui.tokens->token_filter()), column, ascending);
        ui.tokens->set_selected_token_index(-1);
        break;
    case Table::events:
        ui.events->reorder_events(*order, column, ascending);
        break;
    case Table::report:
        source->reorder(*order, column, ascending);
        ui.reports->set_selected_report_row(-1);
        break;
    }
}

namespace {

// A filtered subset keeps its source's order.
TableModel *subset_of(const TableModel *source, const QString &text)
{
    Rows rows = filtered_rows(rows_of(source), text);
    return source != nullptr ? new TableModel(std::move(rows), source->sort_column(), source->sort_ascending())
                             : new TableModel(std::move(rows));
}

} // namespace

void on_filter_workers(const Ui &ui, const QString &text)
{
    ui.workers->set_visible_workers(subset_of(ui.workers->workers(), text));
}

void on_filter_tokens(const Ui &ui, const QString &text)
{
    ui.tokens->set_visible_tokens(subset_of(ui.tokens->tokens(), text));
}

namespace {

// The worker, device type and period the reports page shows.
PreviewChoice shown_preview_choice(const Ui &ui)
{
    return { ui.reports->report_worker_name(), ui.reports->report_device_type(), ui.reports->report_date_from(),
        ui.reports->report_date_to() };
}

// Another choice shown with no request sent for it: its rows are empty (M49),
// and the answer to an earlier request, still on its way, is no longer the
// newest, so it cannot fill them with another choice's rows (M47).
void preview_not_asked(const Ui &ui, const PreviewChoice &choice)
{
    if (ui.reports->preview_choice() == choice)
        return;
    (void)ui.reports->preview_requests().next();
    ui.reports->preview_asked(choice);
}

} // namespace

void on_page_changed(const Ui &ui, int page, const TodayFn &today, const DbTx &db_tx)
{
    if (page == Page::Events) {
        const Period p = current_month(today());
        ui.events->set_filter_date_from(DateValue::from(p.first));
        ui.events->set_filter_date_to(DateValue::from(p.second));
        ui.events->set_filter_worker_name(QString::fromLatin1(all_workers));
        ui.events->set_filter_device_type(0);
        (void)db_tx.send(db::Refresh {});
    } else if (page == Page::Reports) {
        const Period p = current_month(today());
        ui.reports->set_report_date_from(DateValue::from(p.first));
        ui.reports->set_report_date_to(DateValue::from(p.second));
        ui.reports->set_report_device_type(0);
        // Rows of an earlier visit answer another period or type than the page shows now (M49).
        preview_not_asked(ui, shown_preview_choice(ui));
    }
}

void on_refresh_report(const Ui &ui, const DbTx &db_tx)
{
    const PreviewChoice choice = shown_preview_choice(ui);
    // A name of fewer than two words is asked for only when it is a worker's as
    // the list shows her (stored with an empty or a blank name of her own).
    if (tlg::split_words(s(choice.worker)).size() < 2
        && !ui.reports->report_worker_names()->items().contains(choice.worker)) {
        preview_not_asked(ui, choice);
        return;
    }
    log()->info("Generate report for worker: {}", s(choice.worker));
    // Rows are emptied only for an answer that is on its way (M49).
    if (db_tx.send(db::GenerateReportTable { s(choice.worker), choice.from.to_date(), choice.to.to_date(),
            choice.device_type, ui.reports->preview_requests().next() }))
        ui.reports->preview_asked(choice);
}

void on_worker_report(const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const QString &worker)
{
    // Everything is read before the dialog: posted results run while it is open.
    db::ReportOptions options = report_options(ui);
    const int device_type = ui.reports->report_device_type();
    const tlg::Date from = ui.reports->report_date_from().to_date();
    const tlg::Date to = ui.reports->report_date_to().to_date();
    const QString proposed = worker_file_name(worker, from, to);
    log()->info("Generate report for worker: {}", s(worker));
    if (!device_type_chosen(services, device_type))
        return;
    if (!services.files)
        return;
    const auto path = services.files->save_file(report_filters(), proposed);
    if (!path)
        return;
    options.path = s(*path);
    (void)db_tx.send(db::GenerateReport { s(worker), from, to, device_type, std::move(options) });
}

void on_collective_report(
    const Ui &ui, const HandlerServices &services, const DbTx &db_tx, const QList<int> &checks, bool joint)
{
    db::ReportOptions options = report_options(ui);
    const int device_type = ui.reports->report_device_type();
    const tlg::Date from = ui.reports->report_date_from().to_date();
    const tlg::Date to = ui.reports->report_date_to().to_date();
    const QStringList names = ui.reports->report_worker_names()->items();
    // Each display name once: two workers of one name are one report subject.
    QStringList chosen;
    QSet<QString> seen;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        if (checks[i] != 1)
            continue;
        const QString name = i < names.size() ? names[i] : QString();
        if (!seen.contains(name)) {
            seen.insert(name);
            chosen.append(name);
        }
    }
    // Said before any file dialog: with nobody ticked there is nothing to write.
    if (chosen.isEmpty()) {
        if (services.notice)
            services.notice(QStringLiteral("Nie wybrano żadnego pracownika."));
        return;
    }
    if (!device_type_chosen(services, device_type))
        return;
    if (!services.files)
        return;
    if (joint) {
        const auto path = services.files->save_file(report_filters(), joint_file_name(from, to));
        if (!path)
            return;
        std::vector<std::string> worker_names;
        for (const auto &n : chosen)
            worker_names.push_back(s(n));
        options.path = s(*path);
        (void)db_tx.send(
            db::GenerateJointReport { std::move(worker_names), from, to, device_type, std::move(options) });
        return;
    }
    const auto folder = services.files->choose_folder(QStringLiteral("~"));
    if (!folder)
        return;
    // Separate reports are written as workbooks, the format the save dialogs propose first.
    // One command for all of them, so the events are read once.
    const QString extension = report_filters().first().extensions.first();
    db::GenerateSeparateReports command { {}, from, to, device_type, std::move(options) };
    for (const auto &name : chosen) {
        const auto path = path_in_folder(*folder, worker_file_name(name, from, to), extension);
        if (!path) {
            if (services.notice)
                services.notice(QStringLiteral("Nie można utworzyć pliku raportu dla %1").arg(name));
            continue;
        }
        command.reports.push_back({ s(name), s(*path) });
    }
    if (!command.reports.empty())
        (void)db_tx.send(std::move(command));
}

void on_save_settings(const Ui &ui, const HandlerServices &services)
{
    const auto *st = ui.settings;
    const db::Settings settings { st->auto_update(), s(st->company_name()), s(st->company_addr()), s(st->company_tin()),
        s(st->company_logo()), st->count_break(), st->count_remote(), st->break_time() };
    const QString path = QDir(services.work_dir).filePath(QString::fromLatin1(settings_file_name));
    if (auto saved = save_settings(settings, path); !saved)
        tlg::logging::get(tlg::logging::shell)->error("Failed to save settings: {}", s(saved.error()));
}

void on_choose_company_logo(const Ui &ui, const HandlerServices &services)
{
    if (!services.files)
        return;
    const auto picked = services.files->open_file(
        { { QStringLiteral("Obrazy"), { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg") } } },
        QString());
    if (!picked)
        return;
    auto copied = copy_company_logo(*picked, services.work_dir);
    if (!copied) {
        tlg::logging::get(tlg::logging::shell)->error("Failed to copy the company logo: {}", s(copied.error()));
        if (services.notice)
            services.notice(QStringLiteral("Nie udało się skopiować logo firmy."));
        return;
    }
    ui.settings->set_company_logo(*copied);
    ui.settings->save_settings();
}

} // namespace shell
