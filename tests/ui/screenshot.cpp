// Grabs the main window as PNG files, in the light and the dark look:
//   tlg_ui_screenshot <folder> [popup]
// popup: download, update, update_done (the download finished), new_token or
// message (the message box over the update popup) opens that before the grab.
// Run it under Xvfb for the GL scene graph.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "app_update_data.h"
#include "main_window.h"
#include "theme.h"
#include "thread_check.h"
#include "window_data.h"

namespace {

// Builds the real main window, opens the chosen popup with fixed sample data, and lets nested
// single-shot timers make the two grabs once w.run() turns the event loop. The timers set the
// light scheme, save, set the dark one, save, and close the window last. Their lambdas capture
// locals by reference, so they rely on shoot() still being inside run() when they fire. A failed
// creation or run returns 1; a failed save sets status to 1 but the next grab is still made.
int shoot(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("."));
    const QString popup = args.value(2);
    auto made = MainWindow::create();
    if (!made) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(made.error()));
        return 1;
    }
    MainWindow &w = **made;
    w.set_connected_devices(1);
    w.window()->show();
    if (popup == QLatin1String("download"))
        w.invoke_show_download_dialog();
    else if (popup == QLatin1String("new_token"))
        w.invoke_show_new_token(QStringLiteral("04A1B2C3D4"));
    else if (popup == QLatin1String("update") || popup == QLatin1String("update_done")
        || popup == QLatin1String("message")) {
        w.app_update_data()->set_new_version(QStringLiteral("4.1.0"));
        w.app_update_data()->set_update_size(52428800);
        w.app_update_data()->set_release_notes(
            QStringLiteral("Poprawki raportow miesiecznych i szybsze pobieranie zdarzen z rejestratora."));
        // Only update_done shows the finished state (downloaded, 100); update and message show a
        // transfer still running at 42.
        const bool done = popup == QLatin1String("update_done");
        w.app_update_data()->set_downloading(!done);
        w.app_update_data()->set_downloaded(done);
        w.app_update_data()->set_download_progress(done ? 100 : 42);
        w.invoke_show_update_popup();
        if (popup == QLatin1String("message"))
            w.show_message(QStringLiteral("Raporty zapisano w folderze /home/biuro/raporty/2025-05, ale nie udało się "
                                          "otworzyć 8 z nich."));
    }
    int status = 0;
    // The popup "update" gives window_light_update.png, no popup gives window_light.png.
    const QString suffix = popup.isEmpty() ? QString() : QLatin1Char('_') + popup;
    QTimer::singleShot(800, [&] {
        w.theme()->use_dark_scheme(false);
        // The second wait gives the window time to redraw in the scheme just set before it is
        // grabbed.
        QTimer::singleShot(300, [&] {
            if (!w.window()->grabWindow().save(QDir(folder).filePath("window_light" + suffix + ".png")))
                status = 1;
            w.theme()->use_dark_scheme(true);
            QTimer::singleShot(300, [&] {
                if (!w.window()->grabWindow().save(QDir(folder).filePath("window_dark" + suffix + ".png")))
                    status = 1;
                w.window()->close();
            });
        });
    });
    auto ran = w.run();
    return ran ? status : 1;
}

} // namespace

int main(int argc, char **argv)
{
    test::start_check();
    // shoot() returns before end_check() is entered, so the application and the window, both its
    // locals, are gone by then.
    return test::end_check(shoot(argc, argv));
}
