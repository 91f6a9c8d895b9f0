// The reports page's scenes for the screenshot tool (common/page_shots.h):
// a preview of 60 rows and 40 workers, the page alone, with the
// multi-worker dialog (some workers ticked, the list scrolled to its end
// too, the list driven by the keys), with the start-date picker and the
// worker picker's list open; each built afresh after a page switch. Last, a
// cut name in the preview shown whole in its tooltip.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "int_list_model.h"
#include "main_window.h"
#include "page_shots.h"
#include "reports_data.h"
#include "reports_probe.h"
#include "table_model.h"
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

// A key as the window gets it from the keyboard.
void press(QQuickWindow *window, int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &up);
}

// The pointer moved onto a point of an item, with no button held.
void hover(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    const QPointF scene = item->mapToScene(at);
    QMouseEvent move(
        QEvent::MouseMove, scene, scene, window->mapToGlobal(scene), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

// Tab onto the dialog's list, a page down and a row on, that row ticked.
void drive_list(QObject *dialog)
{
    // No window manager gives the window the keyboard under Xvfb.
    if (auto *item = dialog->property("contentItem").value<QQuickItem *>(); item && item->window())
        item->window()->requestActivate();
    QTimer::singleShot(200, [dialog = QPointer<QObject>(dialog)] {
        auto *item = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
        QQuickWindow *window = item ? item->window() : nullptr;
        if (window == nullptr)
            return;
        press(window, Qt::Key_Tab);
        press(window, Qt::Key_PageDown);
        press(window, Qt::Key_Down);
        press(window, Qt::Key_Space, QStringLiteral(" "));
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
    tool.settle_ms = 900;
    auto held = std::make_shared<ReportsProbe *>(nullptr);
    tool.prepare = [held](MainWindow &w) {
        auto probe = std::make_unique<ReportsProbe>(UiGlobals::instance());
        *held = probe.get();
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
        shots::opening("dialog_keys", "open_multi_dialog", drive_list, true),
        shots::opening("picker", "open_from_picker", nullptr, true),
        // The worker picker's 40 names open, moved well down by the keys.
        { QStringLiteral("worker_list"),
            [](MainWindow &w, QQuickItem *page) -> QObject * {
                auto *combo = page->findChild<QQuickItem *>(QStringLiteral("worker_combo"));
                QObject *list = combo ? combo->property("popup").value<QObject *>() : nullptr;
                if (list == nullptr)
                    return nullptr;
                w.window()->requestActivate();
                combo->forceActiveFocus();
                QMetaObject::invokeMethod(list, "open");
                QTimer::singleShot(200, [window = w.window()] {
                    for (int i = 0; i < 25; ++i)
                        press(window, Qt::Key_Down);
                });
                return list;
            },
            true },
        // The first row's name too long for its column, the pointer on it.
        { QStringLiteral("cell_tooltip"),
            [held](MainWindow &w, QQuickItem *page) -> QObject * {
                TableModel *rows = w.reports_data()->report_rows();
                QVariantList cells;
                for (int r = 0; r < rows->row_count(); ++r) {
                    QStringList row = rows->row_cells(r);
                    if (r == 0)
                        row[0] = QStringLiteral("Bartłomiej Wielkopolski-Grzybowski");
                    cells.append(row);
                }
                (*held)->load_rows(cells);
                QTimer::singleShot(50, [window = w.window(), page = QPointer<QQuickItem>(page)] {
                    auto *table = page ? page->findChild<QQuickItem *>(QStringLiteral("preview_table")) : nullptr;
                    if (table != nullptr)
                        hover(window, table, QPointF(40, 40));
                });
                return nullptr;
            } },
    };
    return tool;
}
