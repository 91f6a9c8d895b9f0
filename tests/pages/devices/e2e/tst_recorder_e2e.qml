import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The devices page in the real window, through the real shell handlers and
// workers, against a simulated recorder: it connects, is renamed, gives up
// its events, takes a firmware update, refuses one, and is unplugged in the
// middle of a download and of a transfer, and is deleted with its events once
// confirmed. The cases build on each other, in
// the order of their names.
TestCase {
    id: test_case
    name: "DevicesRecorderEndToEnd"
    when: windowShown

    readonly property string mac: "A4:CF:12:0B:3C:7E"
    readonly property string other_mac: "10:20:30:40:50:6F"
    readonly property int patience: 20000
    property var win: null
    // The connected card's firmware sections, as each FirmwareData change left them.
    property var seen: []
    property int published: 0

    Connections {
        target: FirmwareData
        function onStatus_textChanged() { test_case.seen.push(["status", FirmwareData.status_text]) }
    }
    // Snapshots as they land, and how many had landed when the database
    // worker answered the question settle() asks.
    SignalSpy {
        id: snapshots
        target: EventsData
        signalName: "events_changed"
    }
    property int snapshots_at_answer: -1
    Connections {
        target: EventsData.worker_tokens
        function onModelReset() {
            if (test_case.snapshots_at_answer < 0)
                test_case.snapshots_at_answer = snapshots.count
        }
    }
    // Until the database worker has carried out all that was sent so far and
    // its last snapshot has landed: it answers in order, and a worker's cards
    // are a question that changes nothing.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, patience,
                  "the worker's answer and the snapshot after it")
    }
    // A connection registers its recorder first, so the list the database
    // sends back, which makes every card anew, follows the connection.
    property bool list_pending: false
    Connections {
        target: DevicesData.devices
        function onModelReset() {
            test_case.published += 1
            test_case.list_pending = false
        }
    }
    Connections {
        target: DevicesData
        function onConnected_macChanged() {
            if (DevicesData.connected_mac !== "")
                test_case.list_pending = true
        }
    }

    // Records every text the card's progress sections show, as they show it.
    function watch_sections(row) {
        for (const [what, cell, label] of [["download", "download_progress", "download_percent_text"],
                                           ["update", "update_progress", "update_percent_text"]]) {
            const loader = child(row, cell)
            loader.itemChanged.connect(function () {
                if (loader.item === null)
                    return
                const text = findChild(loader.item, label)
                const warning = findChild(loader.item, "update_warning_text")
                const record = () => seen.push([what, text.text + (warning ? " | " + warning.text : "")])
                record()
                text.textChanged.connect(record)
            })
        }
    }
    function texts_of(what) {
        return seen.filter(s => s[0] === what && s[1] !== null).map(s => s[1])
    }

    function page() {
        return findChild(win.contentItem, "devices_page")
    }
    function row_of(address) {
        const p = page()
        if (p === null)
            return null
        for (let i = 0; i < p.rows.count; ++i) {
            const r = p.rows.itemAt(i)
            if (r !== null && r.mac === address)
                return r
        }
        return null
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    // The card returned is the one the list after the connection made.
    function wait_connected(address) {
        tryVerify(() => row_of(address) !== null && row_of(address).connected && !list_pending, patience,
                  address + " connected")
        // The firmware check that every connection starts has come back.
        tryVerify(() => !FirmwareData.checking, patience)
        return row_of(address)
    }
    // The offer of the check that the connection started.
    function wait_offered(row) {
        tryVerify(() => FirmwareData.update_available && child(row, "update_firmware_button").enabled, patience)
    }
    function wait_gone() {
        tryCompare(DevicesData, "connected_mac", "", patience)
        tryCompare(WindowData, "connected_devices", 0, patience)
    }
    function rename(address, text) {
        const before = published
        mouseClick(child(row_of(address), "change_alias_button"))
        const dialog = page().alias_dialog
        tryCompare(dialog, "opened", true)
        const field = child(dialog.contentItem, "alias_field")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(page().alias_dialog, null)
        // Refused or stored, the list comes back from the database.
        tryVerify(() => published > before, patience)
        return child(row_of(address), "alias_text").text
    }
    function wait_frames_settle() {
        let last = -1
        tryVerify(() => {
            const now = rig.frames()
            const same = now === last
            last = now
            return same
        }, patience, "no more frames")
    }

    function initTestCase() {
        WindowData.register_interval = 200
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null, { width: 1200, height: 900 })
        win.visible = true
        tryCompare(win, "visible", true)
        mouseClick(findChild(win.contentItem, "nav_devices"))
        tryVerify(() => page() !== null)
    }
    function cleanupTestCase() {
        win.destroy()
        win = null
        wait(0)
    }
    function init() {
        failOnWarning(/.?/)
        seen = []
    }

    function test_1_a_recorder_connects_and_shows_on_its_card() {
        compare(page().rows.count, 0)
        rig.plug(mac, 4, 7)
        const row = wait_connected(mac)
        compare(child(row, "header_text").text, "Rejestrator MX72A (MAC A4:CF:12:0B:3C:7E)")
        compare(child(row, "alias_text").text, "Alias: — (brak)")
        compare(child(row, "connection_text").text, "Podłączone (USB)")
        const line = child(row, "firmware_line").item
        compare(child(line, "installed_version_text").text, "Wersja firmware: 1.0.8")
        tryVerify(() => child(line, "update_available").item !== null, patience)
        compare(child(line, "update_available").item.text, "→ dostępna wersja 1.0.9")
        compare(child(line, "check_spinner").item, null)
        compare(child(row, "update_firmware_button").enabled, true)
        compare(child(row, "download_events_button").enabled, true)
        compare(child(row, "delete_button").enabled, false)
        compare(child(win.contentItem, "connected_devices_text").text, "Podłączone urządzenia: 1")
    }

    function test_2_aliases_follow_the_rules() {
        // A second recorder is registered, then both are unplugged.
        rig.unplug()
        wait_gone()
        rig.plug(other_mac, 3, 7)
        wait_connected(other_mac)
        compare(child(row_of(other_mac), "header_text").text, "Rejestrator MX71A (MAC 10:20:30:40:50:6F)")
        rig.unplug()
        wait_gone()
        compare(page().rows.count, 2)
        compare(child(row_of(mac), "connection_text").text, "Nie podłączone")
        compare(child(row_of(mac), "delete_button").enabled, true)

        compare(rename(mac, "Brama"), "Alias: Brama")
        // Another recorder's alias is refused, exactly as written; letter case counts.
        compare(rename(other_mac, "Brama"), "Alias: — (brak)")
        compare(rename(other_mac, "brama"), "Alias: brama")
        // A recorder keeps its own alias when given it again.
        compare(rename(mac, "Brama"), "Alias: Brama")
        // Blanks are kept as typed.
        compare(rename(other_mac, " Hala 2 "), "Alias:  Hala 2 ")
        // Typing stops at 32 characters.
        compare(rename(other_mac, "Magazyn wysokiego skladowania nr 7"), "Alias: Magazyn wysokiego skladowania nr")
        // An empty alias is an alias too: a second one is refused.
        compare(rename(other_mac, ""), "Alias: — (brak)")
        compare(rename(mac, ""), "Alias: Brama")

        // A download asked for with no recorder attached closes its popup and
        // lets the polling go on.
        DevicesData.download_events(mac)
        verify(win.download_slot.shown)
        tryVerify(() => !win.download_slot.shown, patience)
        verify(WindowData.register_polling)
        compare(rig.stored_events(), 0)
    }

    function test_3_events_are_downloaded_with_the_popup_and_stored_once() {
        rig.add_events(6)
        rig.plug(mac, 4, 7)
        const row = wait_connected(mac)
        compare(rig.stored_events(), 0)
        mouseClick(child(row, "download_events_button"))
        verify(win.download_slot.shown, "the popup shows at once")
        verify(!WindowData.register_polling, "polling pauses meanwhile")
        tryVerify(() => !win.download_slot.shown, patience)
        verify(WindowData.register_polling)
        compare(rig.stored_events(), 6)
        // The window's own button reads the same recorder again: nothing new.
        mouseClick(child(win.contentItem, "download_events_button"))
        verify(win.download_slot.shown)
        tryVerify(() => !win.download_slot.shown, patience)
        compare(rig.stored_events(), 6)
        compare(rig.repeated_events(), 0)
        verify(row_of(mac).connected)
    }

    function test_4_unplugged_in_the_middle_of_a_download() {
        rig.add_events(300)
        rig.unplug_after(20)
        mouseClick(child(row_of(mac), "download_events_button"))
        verify(win.download_slot.shown)
        tryVerify(() => !win.download_slot.shown, patience, "the failed read closes the popup")
        compare(DevicesData.connected_mac, "")
        compare(child(row_of(mac), "connection_text").text, "Nie podłączone")
        verify(WindowData.register_polling, "polling resumes")
        compare(rig.stored_events(), 6)

        // Plugged back: found again by the resumed polling, and read in full once.
        rig.plug(mac, 4, 7)
        wait_connected(mac)
        const frames = rig.frames()
        tryVerify(() => rig.frames() > frames + 3, patience, "registers are read again")
        mouseClick(child(row_of(mac), "download_events_button"))
        tryVerify(() => !win.download_slot.shown, patience)
        compare(rig.stored_events(), 306)
        mouseClick(child(row_of(mac), "download_events_button"))
        tryVerify(() => !win.download_slot.shown, patience)
        compare(rig.stored_events(), 306)
        compare(rig.repeated_events(), 0)
    }

    function test_5_firmware_is_downloaded_and_written_to_the_end() {
        const row = wait_connected(mac)
        watch_sections(row)
        wait_offered(row)
        mouseClick(child(row, "update_firmware_button"))
        tryVerify(() => FirmwareData.update_finished, patience)
        tryCompare(FirmwareData, "update_progress", 100)
        // The download showed its rising percentage, then the write with its warning.
        const downloads = texts_of("download")
        verify(downloads.length >= 3, JSON.stringify(downloads))
        compare(downloads[0], "Pobieranie: 0%")
        const updates = texts_of("update")
        verify(updates.length >= 10, JSON.stringify(updates))
        compare(updates[0], "Aktualizacja: 0% | Nie odłączaj urządzenia!")
        const percents = updates.map(t => parseInt(t.substring("Aktualizacja: ".length)))
        for (let i = 1; i < percents.length; ++i)
            verify(percents[i] > percents[i - 1], JSON.stringify(percents))
        verify(percents[percents.length - 1] >= 99, JSON.stringify(percents))
        verify(rig.received_offered_firmware())
        // Done: no section, no status, no offer.
        for (const name of ["download_progress", "update_progress", "firmware_status"])
            compare(child(row, name).item, null, name)
        compare(child(child(row, "firmware_line").item, "update_available").item, null)
        verify(row.connected)
    }

    function test_6_a_refused_transfer_says_so() {
        const row = wait_connected(mac)
        watch_sections(row)
        wait_offered(row)
        rig.reject_ota(true, -1)
        mouseClick(child(row, "update_firmware_button"))
        tryVerify(() => FirmwareData.status_text !== "", patience)
        compare(child(row, "firmware_status").item.text, "Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje")
        verify(!FirmwareData.updating)
        compare(child(row, "update_progress").item, null)

        rig.reject_ota(false, 10)
        seen = []
        wait_offered(row)
        mouseClick(child(row, "update_firmware_button"))
        const refused = "Blad podczas aktualizacji: Urzadzenie zglosilo blad podczas transferu"
        tryCompare(FirmwareData, "status_text", refused, patience)
        rig.reject_ota(false, -1)
        compare(child(row, "firmware_status").item.text, refused)
        verify(!FirmwareData.updating)
        // The old status went when the download started; the write got under way first.
        compare(texts_of("status"), ["", refused])
        verify(texts_of("update").length > 0)
        verify(row_of(mac).connected)
    }

    function test_7_unplugged_in_the_middle_of_a_transfer() {
        const row = wait_connected(mac)
        watch_sections(row)
        wait_offered(row)
        // No register reads meanwhile, so the recorder's frames are the transfer's own.
        WindowData.register_polling = false
        wait_frames_settle()
        rig.unplug_after(1 + 40)
        mouseClick(child(row, "update_firmware_button"))
        tryVerify(() => FirmwareData.status_text.startsWith("Blad podczas aktualizacji: Blad transferu: "), patience)
        verify(!FirmwareData.updating)
        compare(FirmwareData.update_progress, 40)
        compare(child(row_of(mac), "firmware_status").item.text, FirmwareData.status_text)
        compare(texts_of("update").slice(-1)[0], "Aktualizacja: 40% | Nie odłączaj urządzenia!")

        // Polling resumes and finds the recorder gone; the card says so.
        WindowData.register_polling = true
        wait_gone()
        compare(child(row_of(mac), "connection_text").text, "Nie podłączone")
        for (const name of ["firmware_line", "update_progress", "firmware_status"])
            compare(child(row_of(mac), name).item, null, name)

        // Plugged back, it starts clean and is offered the firmware again.
        rig.plug(mac, 4, 7)
        const again = wait_connected(mac)
        compare(FirmwareData.status_text, "")
        compare(child(again, "firmware_status").item, null)
        tryVerify(() => child(child(row_of(mac), "firmware_line").item, "update_available").item !== null, patience)
        compare(rig.stored_events(), 306)
    }

    function test_8_an_image_is_written_only_into_the_recorder_it_was_fetched_for() {
        let row = wait_connected(mac)
        wait_offered(row)
        rig.set_firmware_pace(0.25)
        let wrote = false
        const watch = () => { if (FirmwareData.updating) wrote = true }
        FirmwareData.updating_changed.connect(watch)
        mouseClick(child(row, "update_firmware_button"))
        tryVerify(() => FirmwareData.downloading, patience)
        // Another recorder of the same model takes its place while the image arrives.
        rig.unplug()
        wait_gone()
        rig.plug(other_mac, 4, 7)
        wait_connected(other_mac)
        verify(FirmwareData.downloading, "the image is still on its way")
        tryVerify(() => !FirmwareData.downloading, patience)
        // The image was sent to the recorder worker before the download was
        // told done: once the worker answers a later question, a write it
        // started would have been told.
        const answers = rig.recorder_answers()
        rig.ask_recorder()
        tryVerify(() => rig.recorder_answers() > answers, patience, "the recorder worker's answer")
        FirmwareData.updating_changed.disconnect(watch)
        rig.set_firmware_pace(0.03)
        verify(!wrote, "no write started")
        compare(rig.received_firmware_size(), 0)
        verify(row_of(other_mac).connected)
        compare(child(row_of(other_mac), "update_progress").item, null)
    }

    function test_9_a_recorder_is_deleted_with_its_events_only_once_confirmed() {
        const row = row_of(mac)
        verify(!row.connected)
        compare(rig.stored_events(), 306)
        // Cancelled: the recorder and its events stay.
        mouseClick(child(row, "delete_button"))
        let dialog = page().delete_dialog
        tryCompare(dialog, "opened", true)
        compare(child(dialog.contentItem, "message_text").text, "Usunąć urządzenie Brama? Zostaną też usunięte "
                + "wszystkie zdarzenia pobrane z tego urządzenia.")
        mouseClick(child(dialog.contentItem, "cancel_button"))
        compare(page().delete_dialog, null)
        settle()
        verify(row_of(mac) !== null)
        compare(page().rows.count, 2)
        compare(rig.stored_events(), 306)
        // Confirmed: both go, and the other recorder stays.
        mouseClick(child(row_of(mac), "delete_button"))
        dialog = page().delete_dialog
        tryCompare(dialog, "opened", true)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(page().delete_dialog, null)
        tryVerify(() => row_of(mac) === null, patience)
        compare(page().rows.count, 1)
        verify(row_of(other_mac) !== null)
        compare(rig.stored_events(), 0)
    }
}
