// Grabs the window on the reports page with a preview of 60 rows and 40
// workers, alone, with the multi-worker dialog (some workers ticked, the
// list scrolled to its end too) and with the start-date picker, in the light
// and the dark look:
//   tlg_reports_screenshot <folder>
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

#include "int_list_model.h"
#include "main_window.h"
#include "page.h"
#include "reports_data.h"
#include "reports_probe.h"
#include "theme.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

struct Shot {
    QString name;
    const char *open; // the page's opening function, or nullptr
    bool scrolled; // the dialog's list at its end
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
    ReportsProbe probe(UiGlobals::instance());
    probe.load_generated_names(40);
    probe.load_generated_preview(60);
    ReportsData *reports = w.reports_data();
    reports->set_report_date_from(DateValue { 1, 1, 2024 });
    reports->set_report_date_to(DateValue { 29, 2, 2024 });
    reports->set_report_device_type(720);
    for (int i : { 0, 2, 3, 7 })
        reports->report_worker_checks()->set_value(i, 1);
    w.window_data()->set_current_page(Page::Reports);
    w.window()->show();

    const std::vector<Shot> shots { { QStringLiteral("page"), nullptr, false },
        { QStringLiteral("dialog"), "open_multi_dialog", false },
        { QStringLiteral("dialog_scrolled"), "open_multi_dialog", true },
        { QStringLiteral("picker"), "open_from_picker", false } };
    int status = 0;
    std::size_t next = 0;
    std::function<void(const Shot &, bool)> take;
    std::function<void()> step = [&] {
        if (next == shots.size() * 2) {
            w.window()->close();
            return;
        }
        const Shot &shot = shots[next / 2];
        const bool dark = next % 2 == 1;
        ++next;
        w.theme()->use_dark_scheme(dark);
        // A page switch first, so each look is the one a page built afresh takes.
        w.window_data()->set_current_page(Page::Workers);
        QTimer::singleShot(100, [&, shot, dark] {
            w.window_data()->set_current_page(Page::Reports);
            QTimer::singleShot(200, [&, shot, dark] { take(shot, dark); });
        });
    };
    take = [&](const Shot &shot, bool dark) {
        QQuickItem *page = w.window()->findChild<QQuickItem *>(QStringLiteral("reports_page"));
        if (page == nullptr) {
            std::fprintf(stderr, "Error: the reports page is not shown\n");
            status = 1;
            w.window()->close();
            return;
        }
        QPointer<QObject> opened;
        if (shot.open != nullptr) {
            QVariant popup;
            QMetaObject::invokeMethod(page, shot.open, Q_RETURN_ARG(QVariant, popup));
            opened = popup.value<QObject *>();
        }
        // The list is laid out once the dialog is shown.
        QTimer::singleShot(200, [shot, opened] {
            if (!shot.scrolled || !opened)
                return;
            if (auto *list = opened->property("rows_view").value<QObject *>())
                list->setProperty(
                    "contentY", list->property("contentHeight").toReal() - list->property("height").toReal());
        });
        QTimer::singleShot(600, [&, shot, dark, page = QPointer<QQuickItem>(page)] {
            const QString file = QStringLiteral("reports_%1_%2.png").arg(shot.name, dark ? "dark" : "light");
            if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                status = 1;
            for (const char *slot : { "multi_dialog", "from_picker", "to_picker" }) {
                if (QObject *d = page ? page->property(slot).value<QObject *>() : nullptr)
                    QMetaObject::invokeMethod(d, "close");
            }
            QTimer::singleShot(100, step);
        });
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}
