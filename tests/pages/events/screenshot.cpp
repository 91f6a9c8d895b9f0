// Grabs the window on the events page with 200 events, alone, after a switch
// to another page and back, with each dialog and with a date picker, in the
// light and the dark look:
//   tlg_events_screenshot <folder>
// Run it under Xvfb for the GL scene graph.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "events_data.h"
#include "events_probe.h"
#include "main_window.h"
#include "page.h"
#include "theme.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

struct Shot {
    QString name;
    const char *open; // the page's opening function, or nullptr
    bool refused; // confirm with both time fields empty
    bool switched; // shown again after another page
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1, QStringLiteral("."));
    auto made = MainWindow::create();
    if (!made) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(made.error()));
        return 1;
    }
    MainWindow &w = **made;
    EventsProbe probe(UiGlobals::instance());
    EventsData *events = w.events_data();
    probe.load_generated(200);
    // As start-up does: today's date for the add dialog.
    events->set_today_day(15);
    events->set_today_month(1);
    events->set_today_year(2025);
    w.window()->show();

    const std::vector<Shot> shots { { QStringLiteral("page"), nullptr, false, false },
        { QStringLiteral("page_switched"), nullptr, false, true },
        { QStringLiteral("add"), "open_add_event_dialog", false, false },
        { QStringLiteral("add_refused"), "open_add_event_dialog", true, false },
        { QStringLiteral("edit"), "open_edit_event_dialog", false, false },
        { QStringLiteral("edit_refused"), "open_edit_event_dialog", true, false },
        { QStringLiteral("start_picker"), "open_start_date_picker", false, false } };
    int status = 0;
    std::size_t next = 0;
    QPointer<QObject> dialog;
    std::function<void()> step = [&] {
        if (next == shots.size() * 2) {
            w.window()->close();
            return;
        }
        const Shot &shot = shots[next / 2];
        const bool dark = next % 2 == 1;
        ++next;
        w.theme()->use_dark_scheme(dark);
        if (shot.switched) {
            w.window_data()->set_current_page(Page::Workers);
            QCoreApplication::processEvents();
        }
        // As the navigation does it; then the whole register of every kind.
        w.window_data()->set_current_page(Page::Events);
        w.window_data()->page_changed(Page::Events);
        events->reset_filters();
        events->set_filter_event_kind_index(2);
        probe.snapshot();
        QTimer::singleShot(300, [&, shot] {
            QQuickItem *page = w.window()->findChild<QQuickItem *>(QStringLiteral("events_page"));
            if (page == nullptr) {
                std::fprintf(stderr, "Error: the events page is not shown\n");
                status = 1;
                w.window()->close();
                return;
            }
            events->set_selected_event_index(3);
            if (shot.open != nullptr) {
                QVariant opened;
                QMetaObject::invokeMethod(page, shot.open, Q_RETURN_ARG(QVariant, opened));
                dialog = opened.value<QObject *>();
                if (shot.refused && dialog) {
                    // 31 February: the date's own mark beside the empty fields'.
                    dialog->setProperty("day", 31);
                    dialog->setProperty("month_index", 1);
                    QMetaObject::invokeMethod(dialog, "confirm");
                }
            }
            QTimer::singleShot(400, [&, shot] {
                const bool dark_now = w.theme()->dark();
                const QString file = QStringLiteral("events_%1_%2.png").arg(shot.name, dark_now ? "dark" : "light");
                if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                    status = 1;
                if (dialog)
                    QMetaObject::invokeMethod(dialog, "close");
                QTimer::singleShot(100, step);
            });
        });
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}
