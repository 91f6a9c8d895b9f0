// The events page's scenes for the screenshot tool (common/page_shots.h):
// 200 events of every kind, the page alone, after a switch to another page
// and back, with each dialog and with a date picker.

#include <QQuickItem>

#include "events_data.h"
#include "events_probe.h"
#include "main_window.h"
#include "page_shots.h"
#include "ui_globals.h"
#include "window_data.h"

shots::Tool shots::page_tool()
{
    // The probe the window holds, for the snapshot each shot takes.
    auto probe = std::make_shared<EventsProbe *>(nullptr);
    shots::Tool tool;
    tool.name = QStringLiteral("events");
    tool.page = Page::Events;
    tool.prepare = [probe](MainWindow &w) {
        auto made = std::make_unique<EventsProbe>(UiGlobals::instance());
        made->load_generated(200);
        // As start-up does: today's date for the add dialog.
        w.events_data()->set_today_day(15);
        w.events_data()->set_today_month(1);
        w.events_data()->set_today_year(2025);
        *probe = made.get();
        return made;
    };
    // As the navigation does it; then the whole register of every kind, the
    // fourth row current.
    tool.enter = [probe](MainWindow &w) {
        w.window_data()->page_changed(Page::Events);
        w.events_data()->reset_filters();
        w.events_data()->set_filter_event_kind_index(2);
        (*probe)->snapshot();
        w.events_data()->set_selected_event_index(3);
    };
    tool.enter_ms = 300;
    // 31 February: the date's own mark beside the empty fields'.
    const auto refused = [](QObject *dialog) {
        dialog->setProperty("day", 31);
        dialog->setProperty("month_index", 1);
        shots::confirm(dialog);
    };
    tool.scenes = {
        { QStringLiteral("page"), nullptr },
        { QStringLiteral("page_switched"), nullptr, true },
        shots::opening("add", "open_add_event_dialog"),
        // Confirmed with the time fields empty and 31 February.
        shots::opening("add_refused", "open_add_event_dialog", refused),
        shots::opening("edit", "open_edit_event_dialog"),
        shots::opening("edit_refused", "open_edit_event_dialog", refused),
        shots::opening("start_picker", "open_start_date_picker"),
        // End pressed, then "Data i Godzina" clicked: the view stays at the
        // last rows and shows the sorted rows there.
        { QStringLiteral("sorted_at_end"),
            [](MainWindow &, QQuickItem *page) -> QObject * {
                auto *table = page->findChild<QQuickItem *>(QStringLiteral("events_table"));
                auto *header = page->findChild<QQuickItem *>(QStringLiteral("table_header"));
                if (!table || !header)
                    return nullptr;
                QMetaObject::invokeMethod(table, "choose", Q_ARG(QVariant, table->property("row_count").toInt() - 1));
                QMetaObject::invokeMethod(header, "toggle", Q_ARG(QVariant, 2));
                return nullptr;
            } },
    };
    return tool;
}
