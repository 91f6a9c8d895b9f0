// Grabs the window on the workers page with 30 workers, alone and with each
// of its dialogs, in the light and the dark look:
//   tlg_workers_screenshot <folder>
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

#include "main_window.h"
#include "theme.h"
#include "ui_globals.h"
#include "window_data.h"
#include "workers_data.h"
#include "workers_probe.h"

namespace {

struct Shot {
    QString name;
    const char *open; // the page's opening function, or nullptr
    bool refused; // confirm a blank-only first name and an empty last name
    bool switched = false; // another page first, so this one is built again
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
    WorkersProbe probe(UiGlobals::instance());
    probe.load_generated(30);
    w.window()->show();

    const std::vector<Shot> shots { { QStringLiteral("page"), nullptr, false },
        { QStringLiteral("add"), "open_add_dialog", false }, { QStringLiteral("add_refused"), "open_add_dialog", true },
        { QStringLiteral("edit"), "open_edit_dialog", false },
        { QStringLiteral("delete"), "open_delete_dialog", false },
        { QStringLiteral("page_after_switch"), nullptr, false, true },
        { QStringLiteral("edit_after_switch"), "open_edit_dialog", false, true } };
    int status = 0;
    std::size_t next = 0;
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
            w.window_data()->set_current_page(Page::Events);
            w.window_data()->set_current_page(Page::Workers);
        }
        // The container's page, not the one it just let go (gone only later).
        QObject *container = w.window()->findChild<QObject *>(QStringLiteral("workers_container"));
        auto *page = container ? container->property("item").value<QQuickItem *>() : nullptr;
        if (page == nullptr) {
            std::fprintf(stderr, "Error: the workers page is not shown\n");
            status = 1;
            w.window()->close();
            return;
        }
        w.workers_data()->set_selected_worker_index(2);
        if (shot.open != nullptr) {
            QVariant dialog;
            QMetaObject::invokeMethod(page, shot.open, Q_RETURN_ARG(QVariant, dialog));
            if (shot.refused) {
                QObject *d = dialog.value<QObject *>();
                d->setProperty("first_name", QStringLiteral("   "));
                QMetaObject::invokeMethod(d, "confirm");
            }
        }
        QTimer::singleShot(400, [&, shot, dark, page = QPointer<QQuickItem>(page)] {
            const QString file = QStringLiteral("workers_%1_%2.png").arg(shot.name, dark ? "dark" : "light");
            if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                status = 1;
            for (const char *slot : { "add_dialog", "edit_dialog", "delete_dialog" }) {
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
