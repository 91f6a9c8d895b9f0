// Grabs the window on the devices page in each state of its cards and of the
// window's two progress popups, in the light and the dark look:
//   tlg_devices_screenshot <folder>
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

#include "app_update_data.h"
#include "device_entry_model.h"
#include "devices_data.h"
#include "firmware_data.h"
#include "main_window.h"
#include "theme.h"
#include "window_data.h"

namespace {

const char *const connected_mac = "A4:CF:12:0B:3C:7E";

struct Shot {
    QString name;
    std::function<void(MainWindow &)> set_up;
};

void one_recorder(MainWindow &w, bool connected)
{
    w.devices_data()->devices()->set_items({ { "Brama główna", connected_mac, 720, 0 } });
    w.devices_data()->set_connected_mac(connected ? QString::fromLatin1(connected_mac) : QString());
    w.window_data()->set_connected_devices(connected ? 1 : 0);
}

void two_recorders(MainWindow &w)
{
    w.devices_data()->devices()->set_items(
        { { "Brama główna", connected_mac, 720, 0 }, { "", "10:20:30:40:50:6F", 710, 0 } });
    w.devices_data()->set_connected_mac(QString::fromLatin1(connected_mac));
    w.window_data()->set_connected_devices(1);
}

void offered(MainWindow &w)
{
    FirmwareData *f = w.firmware_data();
    f->set_installed_version(7);
    f->set_installed_version_text(QStringLiteral("1.0.8"));
    f->set_available_version(9);
    f->set_available_version_text(QStringLiteral("1.0.9"));
    f->set_update_available(true);
}

void app_offer(MainWindow &w)
{
    AppUpdateData *a = w.app_update_data();
    a->set_new_version(QStringLiteral("4.1.0"));
    a->set_update_size(52428800);
    a->set_release_notes(QStringLiteral("Szybsze pobieranie zdarzeń z rejestratorów, poprawki raportów miesięcznych "
                                        "i nowe ustawienia przerw."));
    a->set_update_available(true);
}

// Back to nothing shown: no popup, no firmware activity, no update.
void reset(MainWindow &w)
{
    w.invoke_close_download_dialog();
    if (QObject *slot = w.window()->property("update_slot").value<QObject *>())
        QMetaObject::invokeMethod(slot, "close");
    if (QQuickItem *page = w.window()->findChild<QQuickItem *>(QStringLiteral("devices_page"))) {
        QMetaObject::invokeMethod(page, "close_alias_dialog");
        QMetaObject::invokeMethod(page, "close_delete_dialog");
    }
    FirmwareData *f = w.firmware_data();
    f->set_checking(false);
    f->set_update_available(false);
    f->set_update_finished(false);
    f->set_downloading(false);
    f->set_download_progress(0);
    f->set_updating(false);
    f->set_update_progress(0);
    f->set_status_text(QString());
    AppUpdateData *a = w.app_update_data();
    a->set_downloading(false);
    a->set_downloaded(false);
    a->set_download_progress(0);
}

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
    w.window_data()->set_current_page(Page::Devices);
    w.window()->show();

    const std::vector<Shot> shots {
        { QStringLiteral("no_recorder"), [](MainWindow &m) { m.devices_data()->devices()->set_items({}); } },
        { QStringLiteral("connected"),
            [](MainWindow &m) {
                one_recorder(m, true);
                offered(m);
            } },
        { QStringLiteral("absent"), [](MainWindow &m) { one_recorder(m, false); } },
        { QStringLiteral("checking"),
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.firmware_data()->set_checking(true);
            } },
        { QStringLiteral("download_running"),
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.invoke_show_download_dialog();
            } },
        { QStringLiteral("firmware_download"),
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.firmware_data()->set_downloading(true);
                m.firmware_data()->set_download_progress(57);
            } },
        { QStringLiteral("transfer_40"),
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.firmware_data()->set_download_progress(100);
                m.firmware_data()->set_updating(true);
                m.firmware_data()->set_update_progress(40);
            } },
        { QStringLiteral("transfer_refused"),
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.firmware_data()->set_status_text(
                    QStringLiteral("Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje"));
            } },
        { QStringLiteral("alias_dialog"),
            [](MainWindow &m) {
                two_recorders(m);
                m.devices_data()->set_alias_dialog_mac(QString::fromLatin1(connected_mac));
                m.devices_data()->set_alias_dialog_alias(QStringLiteral("Brama główna"));
                m.devices_data()->set_alias_dialog_index(m.devices_data()->alias_dialog_index() + 1);
            } },
        { QStringLiteral("delete_dialog"),
            [](MainWindow &m) {
                two_recorders(m);
                // The recorder without an alias: the question names its MAC.
                if (QQuickItem *page = m.window()->findChild<QQuickItem *>(QStringLiteral("devices_page")))
                    QMetaObject::invokeMethod(page, "show_delete_dialog", Q_ARG(QVariant, QString()),
                        Q_ARG(QVariant, QStringLiteral("10:20:30:40:50:6F")));
            } },
        { QStringLiteral("update_offered"),
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                m.invoke_show_update_popup();
            } },
        { QStringLiteral("update_downloading"),
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                m.app_update_data()->set_downloading(true);
                m.app_update_data()->set_download_progress(42);
                m.invoke_show_update_popup();
            } },
        { QStringLiteral("update_downloaded"),
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                m.app_update_data()->set_downloaded(true);
                m.app_update_data()->set_download_progress(100);
                m.invoke_show_update_popup();
            } },
    };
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
        reset(w);
        w.theme()->use_dark_scheme(dark);
        shot.set_up(w);
        QTimer::singleShot(500, [&, shot, dark] {
            const QString file = QStringLiteral("devices_%1_%2.png").arg(shot.name, dark ? "dark" : "light");
            if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                status = 1;
            QTimer::singleShot(100, step);
        });
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}
