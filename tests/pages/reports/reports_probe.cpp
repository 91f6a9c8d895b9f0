/*
 * Puts recording callbacks behind the reports page and feeds it data. The constructor registers
 * the callbacks and change listeners, which append to one ordered record through add(); sorting
 * and the period presets also go on to shell code or write the period back. The load methods fill
 * the worker list and preview, mostly through the shell's own functions. The two use methods
 * register handlers that need more of the shell, and a test calls them only when it wants that
 * behaviour.
 */
#include "reports_probe.h"

#include <chrono>
#include <vector>

#include <QGuiApplication>

#include "db/records.h"
#include "db/report_entry.h"
#include "main/date_presets.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/table_order.h"
#include "main/ui_ref.h"
#include "page.h"
#include "reports_data.h"
#include "table_model.h"
#include "text_list_model.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

// The day the presets take as today: 15 March 2025.
tlg::Date fixed_today()
{
    // A plain function rather than a lambda value, so that its address can also be handed to the
    // page handler in use_page_handler().
    return tlg::Date { 15, 3, 2025 };
}

// Day first: 15 March 2025 gives [15, 3, 2025].
QVariantList date_list(const DateValue &d)
{
    return { d.day, d.month, d.year };
}

} // namespace

ReportsProbe::ReportsProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    ReportsData *r = globals.reports_data();
    const shell::Ui ui = shell::ui_of(globals);
    // Holds r by value, because the preset callbacks keep copies of this lambda after the
    // constructor has returned. Each preset records its own name before calling it, so the entries
    // for the date writes come after the preset's.
    auto set_period = [r](shell::Period p) {
        r->set_report_date_from(DateValue::from(p.first));
        r->set_report_date_to(DateValue::from(p.second));
    };
    r->on_refresh_report([this] { add({ QStringLiteral("refresh_report") }); });
    r->on_sort_report_rows([this, ui](int column, bool ascending) {
        add({ QStringLiteral("sort_report_rows"), column, ascending });
        shell::on_sort(ui, shell::Table::report, column, ascending);
    });
    // Only recorded: no report is made, so a test checks just the arguments the page sent.
    r->on_generate_report([this](QString worker, QString kind) {
        add({ QStringLiteral("generate_report"), worker, kind });
    });
    r->on_generate_joint_report([this](QString label, QList<int> checks, bool joint) {
        // Must be read during the callback, since the page may close the popup afterwards. The
        // guarded pointer makes this false when nothing is watched or the popup is already
        // destroyed.
        watched_was_open_ = watched_ && watched_->property("opened").toBool();
        QVariantList ticks;
        for (int c : checks)
            ticks.append(c);
        add({ QStringLiteral("generate_joint_report"), label, ticks, joint });
    });
    r->on_select_all_time([this, set_period] {
        add({ QStringLiteral("select_all_time") });
        set_period(shell::whole_range());
    });
    r->on_select_previous_month([this, set_period] {
        add({ QStringLiteral("select_previous_month") });
        set_period(shell::previous_month(fixed_today()));
    });
    r->on_select_current_month([this, set_period] {
        add({ QStringLiteral("select_current_month") });
        set_period(shell::current_month(fixed_today()));
    });
    r->on_month_range([this](DateValue, DateValue) { add({ QStringLiteral("month_range") }); });
    r->on_device_type_changed([this](int code) { add({ QStringLiteral("device_type_changed"), code }); });
    // The listeners read the value back from the data object, so the record shows what was stored,
    // whoever wrote it.
    connect(r, &ReportsData::report_worker_name_changed, this, [this, r] {
        add({ QStringLiteral("report_worker_name"), r->report_worker_name() });
    });
    connect(r, &ReportsData::report_date_from_changed, this, [this, r] {
        add({ QStringLiteral("report_date_from"), QVariant(date_list(r->report_date_from())) });
    });
    connect(r, &ReportsData::report_date_to_changed, this, [this, r] {
        add({ QStringLiteral("report_date_to"), QVariant(date_list(r->report_date_to())) });
    });
    connect(r, &ReportsData::report_device_type_changed, this, [this, r] {
        add({ QStringLiteral("report_device_type"), r->report_device_type() });
    });
}

void ReportsProbe::load_names(const QStringList &names)
{
    // Only the names are filled in; the other parts of the snapshot keep their defaults.
    db::Snapshot snapshot;
    for (const QString &n : names)
        snapshot.names.push_back(n.toStdString());
    shell::apply_snapshot(shell::ui_of(globals_), snapshot);
}

void ReportsProbe::load_generated_names(int count)
{
    QStringList names;
    // One arg() call replaces both places: 3 gives "Imię3 Nazwisko3".
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Imię%1 Nazwisko%1").arg(i);
    load_names(names);
}

// Sets the table directly, without the shell and without regard to preview requests, unlike
// load_generated_preview().
void ReportsProbe::load_rows(const QVariantList &rows)
{
    QList<QStringList> table = table_of(rows);
    globals_.reports_data()->set_report_rows(new TableModel(std::move(table)));
}

void ReportsProbe::use_font_pixels(int pixels)
{
    // The font is remembered at the first positive size only. Asking for 20 and then 30 therefore
    // still keeps the original, and a 0 before any change does nothing.
    if (!font_before_) {
        if (pixels <= 0)
            return;
        font_before_ = QGuiApplication::font();
    }
    // Starts from the original each time, so sizes do not build on one another and 0 sets the
    // original unchanged.
    QFont font = *font_before_;
    if (pixels > 0)
        font.setPixelSize(pixels);
    QGuiApplication::setFont(font);
}

void ReportsProbe::load_generated_preview(int count)
{
    using namespace std::chrono;
    std::vector<report::ReportEntry> entries;
    const sys_days first = sys_days(year(2024) / January / 1);
    for (int i = 0; i < count; ++i) {
        report::ReportEntry e;
        e.worker_name = "Jan Kowalski";
        e.kind = i % 2 ? "Break" : "Work";
        e.start = first + days(i) + hours(8);
        // Even entries last from 8:00 to 16:00, odd ones from 8:00 to 8:15. With 60 entries the
        // last, i = 59, falls on 29 February 2024.
        e.end = e.start + hours(i % 2 ? 0 : 8) + minutes(i % 2 ? 15 : 0);
        e.duration = e.end - e.start;
        e.worker_id = 1;
        entries.push_back(std::move(e));
    }
    // As the answer to the newest request.
    shell::apply_report_table(shell::ui_of(globals_), std::move(entries), "Jan Kowalski",
        globals_.reports_data()->preview_requests().newest());
}

QVariantList ReportsProbe::rows() const
{
    return rows_of(globals_.reports_data()->report_rows());
}

QVariantList ReportsProbe::ticks() const
{
    QVariantList out;
    for (int t : globals_.reports_data()->report_worker_checks()->items())
        out.append(t);
    return out;
}

void ReportsProbe::use_page_handler()
{
    const shell::Ui ui = shell::ui_of(globals_);
    globals_.window_data()->on_page_changed([this, ui](Page::Value page) {
        add({ QStringLiteral("page_changed"), static_cast<int>(page) });
        // The sender given here is not tied to the channel of use_preview_handler(), so nothing
        // this handler sends arrives there.
        shell::on_page_changed(ui, page, &fixed_today, shell::DbTx());
    });
}

void ReportsProbe::use_preview_handler()
{
    auto [tx, rx] = tlg::channel<db::DbCommand>();
    // Both ends move into members because the callback below uses the sender long after this
    // method returns. They must be in place before the callback is registered.
    db_tx_ = std::make_unique<tlg::Sender<db::DbCommand>>(std::move(tx));
    db_rx_ = std::make_unique<tlg::Receiver<db::DbCommand>>(std::move(rx));
    globals_.reports_data()->on_refresh_report([this, ui = shell::ui_of(globals_)] {
        add({ QStringLiteral("refresh_report") });
        shell::on_refresh_report(ui, *db_tx_);
    });
}
