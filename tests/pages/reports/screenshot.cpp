// The reports page's scenes for the screenshot tool (common/page_shots.h):
// a preview of 60 rows and 40 workers, the page alone, with the
// multi-worker dialog (some workers ticked, the list scrolled to its end
// too) and with the start-date picker; each built afresh after a page switch.

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include "int_list_model.h"
#include "main_window.h"
#include "page_shots.h"
#include "reports_data.h"
#include "reports_probe.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

// The dialog's list at its end, once it is laid out (after it is shown).
void scroll_to_end(QObject *dialog)
{
    QTimer::singleShot(200, [dialog = QPointer<QObject>(dialog)] {
        if (!dialog)
            return;
        if (auto *list = dialog->property("rows_view").value<QObject *>())
            list->setProperty("contentY", list->property("contentHeight").toReal() - list->property("height").toReal());
    });
}

} // namespace

shots::Tool shots::page_tool()
{
    shots::Tool tool;
    tool.name = QStringLiteral("reports");
    tool.page = Page::Reports;
    tool.away_ms = 100;
    tool.enter_ms = 200;
    tool.settle_ms = 600;
    tool.prepare = [](MainWindow &w) {
        auto probe = std::make_unique<ReportsProbe>(UiGlobals::instance());
        probe->load_generated_names(40);
        probe->load_generated_preview(60);
        ReportsData *reports = w.reports_data();
        reports->set_report_date_from(DateValue { 1, 1, 2024 });
        reports->set_report_date_to(DateValue { 29, 2, 2024 });
        reports->set_report_device_type(720);
        for (int i : { 0, 2, 3, 7 })
            reports->report_worker_checks()->set_value(i, 1);
        w.window_data()->set_current_page(Page::Reports);
        return probe;
    };
    tool.scenes = {
        { QStringLiteral("page"), nullptr, true },
        shots::opening("dialog", "open_multi_dialog", nullptr, true),
        shots::opening("dialog_scrolled", "open_multi_dialog", scroll_to_end, true),
        shots::opening("picker", "open_from_picker", nullptr, true),
    };
    return tool;
}
