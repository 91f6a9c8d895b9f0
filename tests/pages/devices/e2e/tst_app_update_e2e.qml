import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The application update in the real window, through the real shell
// handlers and the update worker, against the loopback server: the offer
// opens its popup, the download runs with its progress, a dismissed download
// cannot be applied, and a finished one replaces the program.
TestCase {
    id: test_case
    name: "ApplicationUpdateEndToEnd"
    when: windowShown

    readonly property int patience: 30000
    property var win: null
    // Each percentage the popup showed while downloading.
    property var shown_percents: []

    Connections {
        target: AppUpdateData
        function onDownload_progressChanged() {
            const popup = win ? win.update_slot.popup : null
            const block = popup ? findChild(popup.contentItem, "update_download_progress").item : null
            if (block !== null)
                Qt.callLater(() => {
                    const text = findChild(block, "update_progress_text")
                    if (text !== null)
                        test_case.shown_percents.push(text.text)
                })
        }
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function popup() {
        return win.update_slot.popup
    }
    function cell(name) {
        return child(popup().contentItem, name).item
    }

    function initTestCase() {
        WindowData.register_interval = 3600000
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null, { width: 1200, height: 900 })
        win.visible = true
        tryCompare(win, "visible", true)
    }
    function cleanupTestCase() {
        win.destroy()
        win = null
        wait(0)
    }
    function init() {
        failOnWarning(/.?/)
    }

    function test_1_an_update_is_offered_in_its_popup() {
        verify(!win.update_slot.shown)
        AppUpdateData.check_update()
        tryVerify(() => win.update_slot.shown, patience)
        tryCompare(popup(), "opened", true)
        compare(child(popup().contentItem, "dialog_frame_title").text, "Dostępna aktualizacja!")
        compare(child(popup().contentItem, "update_version_text").text, "Nowa wersja: 4.1.0")
        compare(child(popup().contentItem, "update_size_text").text, "Rozmiar: 1 MB")
        compare(child(popup().contentItem, "update_notes_text").text, "Szybsze pobieranie zdarzeń")
        verify(cell("update_download_button") !== null)
        compare(child(popup().contentItem, "update_dismiss_button").text, "Pozniej")
        verify(AppUpdateData.update_available)
        compare(AppUpdateData.update_size, rig.offered_program_size())
    }

    function test_2_a_dismissed_download_is_not_applied() {
        mouseClick(cell("update_download_button"))
        tryVerify(() => cell("update_download_progress") !== null, patience)
        compare(cell("update_download_button"), null)
        const dismiss = child(popup().contentItem, "update_dismiss_button")
        compare(dismiss.text, "Anuluj")
        tryVerify(() => AppUpdateData.download_progress >= 10, patience)
        mouseClick(dismiss)
        verify(!win.update_slot.shown, "closed at once")
        // The worker forgets the file once the download it was busy with ends.
        tryVerify(() => !AppUpdateData.downloading && !AppUpdateData.downloaded
                  && AppUpdateData.download_progress === 0, patience)
        AppUpdateData.apply_update()
        // Once the update worker answers a later question, it has handled the
        // apply; a worker that applied it has ended and answers nothing more.
        const answers = rig.updater_answers()
        rig.ask_updater()
        tryVerify(() => rig.updater_answers() > answers || rig.exits().length > 0, patience,
                  "the update worker's answer")
        compare(rig.exits(), [])
        verify(!rig.program_replaced())
    }

    function test_3_a_download_runs_to_the_end_and_is_applied() {
        shown_percents = []
        WindowData.show_update_popup()
        tryCompare(popup(), "opened", true)
        mouseClick(cell("update_download_button"))
        tryVerify(() => cell("update_downloaded_note") !== null, patience)
        // The popup followed the download from its start to its end.
        verify(shown_percents.length >= 5, JSON.stringify(shown_percents))
        const values = shown_percents.map(t => parseInt(t))
        for (let i = 1; i < values.length; ++i)
            verify(values[i] >= values[i - 1], JSON.stringify(shown_percents))
        compare(cell("update_download_progress"), null)
        compare(cell("update_downloaded_note").text,
                "Pobieranie zakonczone. Kliknij 'Uruchom ponownie' aby zainstalowac.")
        verify(cell("update_restart_button") !== null)
        compare(AppUpdateData.download_progress, 100)

        // "Pozniej" keeps it; the popup opened again shows it at once.
        mouseClick(child(popup().contentItem, "update_dismiss_button"))
        verify(!win.update_slot.shown)
        WindowData.show_update_popup()
        tryCompare(popup(), "opened", true)
        verify(cell("update_restart_button") !== null)
        compare(cell("update_download_button"), null)

        mouseClick(cell("update_restart_button"))
        tryVerify(() => rig.exits().length === 1, patience)
        compare(rig.exits(), [0])
        verify(rig.program_replaced())
    }
}
