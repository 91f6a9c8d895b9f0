// The devices page's scenes for the screenshot tool (common/page_shots.h):
// each state of its cards and of the window's two progress popups.

#include <QQuickItem>
#include <QQuickWindow>

#include "app_update_data.h"
#include "device_entry_model.h"
#include "devices_data.h"
#include "firmware_data.h"
#include "main_window.h"
#include "page_shots.h"
#include "window_data.h"

namespace {

const char *const connected_mac = "A4:CF:12:0B:3C:7E";

void one_recorder(MainWindow &w, bool connected)
{
    w.devices_data()->devices()->set_items({ { "Brama główna", connected_mac, 720, 0 } });
    // An empty connected MAC together with a count of 0 is how the page is told that the recorder
    // is absent.
    w.devices_data()->set_connected_mac(connected ? QString::fromLatin1(connected_mac) : QString());
    w.window_data()->set_connected_devices(connected ? 1 : 0);
}

// The second entry has no alias and is not connected, so one picture has a named, present recorder
// beside a nameless, absent one.
void two_recorders(MainWindow &w)
{
    w.devices_data()->devices()->set_items(
        { { "Brama główna", connected_mac, 720, 0 }, { "", "10:20:30:40:50:6F", 710, 0 } });
    w.devices_data()->set_connected_mac(QString::fromLatin1(connected_mac));
    w.window_data()->set_connected_devices(1);
}

// The numbers and their texts are set separately and nothing here derives one from the other, so
// change them together: 7 goes with 1.0.8 and 9 with 1.0.9.
void offered(MainWindow &w)
{
    FirmwareData *f = w.firmware_data();
    f->set_installed_version(7);
    f->set_installed_version_text(QStringLiteral("1.0.8"));
    f->set_available_version(9);
    f->set_available_version_text(QStringLiteral("1.0.9"));
    f->set_update_available(true);
}

// Fills in the data without opening the popup; the scenes do that themselves afterwards. The size
// is 50 * 1024 * 1024 bytes.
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
    // The recorder list and the connected MAC are not touched here, so they stay as the previous
    // scene left them unless the next one sets them.
    w.invoke_close_download_dialog();
    // The slot and the page are reached as plain QML objects, so their functions are called by
    // name; a missing property or page gives a null pointer and skips the call.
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
    // Progress is cleared as well as the flag, or the 57 of firmware_download would remain for
    // later scenes that set none.
    f->set_download_progress(0);
    f->set_updating(false);
    f->set_update_progress(0);
    // Removes the message left by transfer_refused.
    f->set_status_text(QString());
    AppUpdateData *a = w.app_update_data();
    a->set_downloading(false);
    a->set_downloaded(false);
    a->set_download_progress(0);
}

// A scene set up on the window as the workers would leave it.
shots::Scene scene(const char *name, void (*set_up)(MainWindow &))
{
    // The function pointer is captured by value, so the scene stays valid after this returns.
    // Taking a plain pointer means the lambdas in the table below cannot capture anything.
    return { QString::fromLatin1(name), [set_up](MainWindow &w, QQuickItem *) -> QObject * {
                set_up(w);
                return nullptr;
            } };
}

} // namespace

shots::Tool shots::page_tool()
{
    shots::Tool tool;
    tool.name = QStringLiteral("devices");
    tool.page = Page::Devices;
    tool.settle_ms = 500;
    tool.prepare = [](MainWindow &w) -> std::unique_ptr<QObject> {
        w.window_data()->set_current_page(Page::Devices);
        return nullptr;
    };
    tool.before = reset;
    tool.scenes = {
        scene("no_recorder", [](MainWindow &m) { m.devices_data()->devices()->set_items({}); }),
        scene("connected",
            [](MainWindow &m) {
                one_recorder(m, true);
                offered(m);
            }),
        scene("absent", [](MainWindow &m) { one_recorder(m, false); }),
        scene("checking",
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                // Checking is switched on over an existing offer, so the page has both at once.
                m.firmware_data()->set_checking(true);
            }),
        scene("download_running",
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.invoke_show_download_dialog();
            }),
        scene("firmware_download",
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                m.firmware_data()->set_downloading(true);
                m.firmware_data()->set_download_progress(57);
            }),
        scene("transfer_40",
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                // The download is full and its flag is not raised, so just the transfer counts as
                // running.
                m.firmware_data()->set_download_progress(100);
                m.firmware_data()->set_updating(true);
                m.firmware_data()->set_update_progress(40);
            }),
        scene("transfer_refused",
            [](MainWindow &m) {
                two_recorders(m);
                offered(m);
                // Neither downloading nor updating is raised here, so the text appears with the
                // offer still standing.
                m.firmware_data()->set_status_text(
                    QStringLiteral("Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje"));
            }),
        scene("alias_dialog",
            [](MainWindow &m) {
                two_recorders(m);
                m.devices_data()->set_alias_dialog_mac(QString::fromLatin1(connected_mac));
                m.devices_data()->set_alias_dialog_alias(QStringLiteral("Brama główna"));
                // MAC and alias go in first; the index is then raised rather than set to a fixed
                // number, so that its value changes each time and the page can react to it.
                m.devices_data()->set_alias_dialog_index(m.devices_data()->alias_dialog_index() + 1);
            }),
        scene("delete_dialog",
            [](MainWindow &m) {
                // Untyped QML parameters are QVariant to invokeMethod, so both strings are
                // wrapped; a plain QString argument would not match.
                two_recorders(m);
                // The recorder without an alias: the question names its MAC.
                if (QQuickItem *page = m.window()->findChild<QQuickItem *>(QStringLiteral("devices_page")))
                    QMetaObject::invokeMethod(page, "show_delete_dialog", Q_ARG(QVariant, QString()),
                        Q_ARG(QVariant, QStringLiteral("10:20:30:40:50:6F")));
            }),
        scene("update_offered",
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                m.invoke_show_update_popup();
            }),
        scene("update_downloading",
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                // Set before the popup is shown, so it opens already in the downloading state.
                m.app_update_data()->set_downloading(true);
                m.app_update_data()->set_download_progress(42);
                m.invoke_show_update_popup();
            }),
        scene("update_downloaded",
            [](MainWindow &m) {
                two_recorders(m);
                app_offer(m);
                // No scene raises downloading and downloaded together; the finished state has the
                // second flag alone.
                m.app_update_data()->set_downloaded(true);
                m.app_update_data()->set_download_progress(100);
                m.invoke_show_update_popup();
            }),
    };
    return tool;
}
