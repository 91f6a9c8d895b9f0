import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The window's own popups: at most one of each, closed only by code, and
// the register polling paused around them.
TestCase {
    id: test_case
    name: "RootPopups"
    when: windowShown

    property var win: null

    function init() {
        failOnWarning(/.?/)
        // No register ticks in the call log while a test runs.
        WindowData.register_interval = 3600000
        WindowData.resume_polling()
        Theme.use_dark_scheme(false)
        AppUpdateData.downloading = false
        AppUpdateData.downloaded = false
        AppUpdateData.download_progress = 0
        call_log.clear()
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = createTemporaryObject(component, test_case)
        win.visible = true
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
    }

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item !== null, "no item " + name)
        return item
    }

    function test_download_popup_is_replaced_not_stacked() {
        WindowData.show_download_dialog()
        const first = win.download_slot.popup
        verify(first.opened || first.visible)
        verify(!WindowData.register_polling)
        WindowData.show_download_dialog()
        const second = win.download_slot.popup
        verify(second !== first)
        verify(second.visible)
        tryVerify(() => first === null || !first.visible, 1000, "the earlier popup is closed")
        verify(!WindowData.register_polling)
        // Centred in the window.
        compare([second.x, second.y, second.width, second.height], [450, 350, 300, 200])
    }

    function test_download_popup_ignores_clicks_and_escape() {
        WindowData.show_download_dialog()
        const popup = win.download_slot.popup
        tryCompare(popup, "opened", true)
        mouseClick(win.contentItem, 5, 5)
        mouseClick(popup.contentItem, 10, 10)
        keyClick(Qt.Key_Escape)
        verify(popup.visible)
        verify(win.download_slot.shown)
        WindowData.close_download_dialog()
        verify(!win.download_slot.shown)
        tryVerify(() => popup === null || !popup.visible)
        verify(WindowData.register_polling)
    }

    function test_closing_without_a_popup_only_resumes_polling() {
        WindowData.register_polling = false
        WindowData.close_download_dialog()
        verify(WindowData.register_polling)
        verify(!win.download_slot.shown)
        compare(call_log.calls, [])
    }

    function test_download_popup_texts_and_colours() {
        WindowData.show_download_dialog()
        const popup = win.download_slot.popup
        tryCompare(popup, "opened", true)
        const message = find(popup.contentItem, "download_message")
        const warning = find(popup.contentItem, "download_warning")
        compare(message.text, "Pobieranie zdarzeń z urządzenia...")
        compare(warning.text, "Nie odłączaj urządzenia od komputera...")
        compare(find(popup.contentItem, "dialog_frame_title").text, "Pobieranie zdarzeń")
        const card = find(popup.background, "dialog_card")
        compare([card.color, message.color, warning.color], ["#f0ecd9", "#000000", "#000000"])
        Theme.use_dark_scheme(true)
        compare([card.color, message.color, warning.color], ["#252525", "#e8e8e8", "#9e9e9e"])
    }

    function test_new_token_reaches_the_dialog_and_pauses_polling() {
        WindowData.show_new_token("04A1B2C3D4")
        compare(DeviceLinkData.new_token, "04A1B2C3D4")
        verify(!WindowData.register_polling)
        verify(win.new_token_slot.shown)
        WindowData.show_new_token("04A1B2C3D5")
        compare(DeviceLinkData.new_token, "04A1B2C3D5")
        const popup = win.new_token_slot.popup
        tryCompare(popup, "opened", true)
        if (popup.objectName === "root_dialog_placeholder") {
            compare(find(popup.contentItem, "dialog_frame_title").text, "Wykryto nowy RFID")
            mouseClick(find(popup.contentItem, "placeholder_close"))
            compare(call_log.calls, ["notify_main_window"])
            verify(!win.new_token_slot.shown, "a dialog that closes itself leaves its slot empty")
        }
    }

    function test_assign_dialog_leaves_polling_alone() {
        WindowData.open_assign_new_token_dialog()
        verify(win.assign_new_token_slot.shown)
        verify(WindowData.register_polling)
        if (win.assign_new_token_slot.popup.objectName === "root_dialog_placeholder")
            compare(find(win.assign_new_token_slot.popup.contentItem, "dialog_frame_title").text,
                    "Przypisz RFID do pracownika")
    }

    function test_downloaded_events_are_saved() {
        WindowData.events_downloaded()
        compare(call_log.calls, ["save_device_events"])
    }

    function open_update() {
        WindowData.show_update_popup()
        const popup = win.update_slot.popup
        verify(popup !== null)
        tryCompare(popup, "opened", true)
        return popup
    }

    function test_update_popup_states_data() {
        return [
            { tag: "offer", downloading: false, downloaded: false, progress: false, note: false,
              download: true, restart: false, dismiss: "Pozniej" },
            { tag: "downloading", downloading: true, downloaded: false, progress: true, note: false,
              download: false, restart: false, dismiss: "Anuluj" },
            { tag: "downloaded", downloading: false, downloaded: true, progress: false, note: true,
              download: false, restart: true, dismiss: "Pozniej" },
            { tag: "both", downloading: true, downloaded: true, progress: true, note: true,
              download: false, restart: true, dismiss: "Anuluj" },
        ]
    }

    function test_update_popup_states(data) {
        AppUpdateData.downloading = data.downloading
        AppUpdateData.downloaded = data.downloaded
        const popup = open_update()
        compare(find(popup.contentItem, "update_download_progress").item !== null, data.progress)
        compare(find(popup.contentItem, "update_downloaded_note").item !== null, data.note)
        compare(find(popup.contentItem, "update_download_button").item !== null, data.download)
        compare(find(popup.contentItem, "update_restart_button").item !== null, data.restart)
        compare(find(popup.contentItem, "update_dismiss_button").text, data.dismiss)
    }

    function test_update_popup_follows_the_download() {
        AppUpdateData.new_version = "4.1.0"
        AppUpdateData.release_notes = "Poprawki"
        const popup = open_update()
        compare(find(popup.contentItem, "update_version_text").text, "Nowa wersja: 4.1.0")
        compare(find(popup.contentItem, "update_notes_text").text, "Poprawki")
        const dismiss = find(popup.contentItem, "update_dismiss_button")
        AppUpdateData.downloading = true
        compare(dismiss.text, "Anuluj")
        AppUpdateData.download_progress = 57
        compare(find(popup.contentItem, "update_progress_text").text, "57%")
        compare(find(popup.contentItem, "update_progress_bar").value, 0.57)
        AppUpdateData.download_progress = 130
        compare(find(popup.contentItem, "update_progress_text").text, "130%")
        AppUpdateData.download_progress = -1
        compare(find(popup.contentItem, "update_progress_text").text, "-1%")
        AppUpdateData.downloading = false
        compare(dismiss.text, "Pozniej")
    }

    function test_update_size_in_whole_megabytes_data() {
        return [
            { tag: "0", bytes: 0, text: "Rozmiar: 0 MB" },
            { tag: "just under half", bytes: 524287, text: "Rozmiar: 0 MB" },
            { tag: "half", bytes: 524288, text: "Rozmiar: 1 MB" },
            { tag: "one", bytes: 1048576, text: "Rozmiar: 1 MB" },
            { tag: "one and a half", bytes: 1572864, text: "Rozmiar: 2 MB" },
            { tag: "fifty", bytes: 52428800, text: "Rozmiar: 50 MB" },
            { tag: "minus half", bytes: -524288, text: "Rozmiar: -1 MB" },
        ]
    }

    function test_update_size_in_whole_megabytes(data) {
        AppUpdateData.update_size = data.bytes
        const popup = open_update()
        compare(find(popup.contentItem, "update_size_text").text, data.text)
    }

    function test_update_buttons_call_the_logic() {
        const popup = open_update()
        mouseClick(find(popup.contentItem, "update_download_button").item)
        mouseClick(find(popup.contentItem, "update_download_button").item)
        compare(call_log.calls, ["download_update", "download_update"])
        verify(win.update_slot.shown, "downloading leaves the popup open")
        AppUpdateData.downloaded = true
        mouseClick(find(popup.contentItem, "update_restart_button").item)
        compare(call_log.count("apply_update"), 1)
    }

    function test_later_closes_without_a_call() {
        const popup = open_update()
        mouseClick(find(popup.contentItem, "update_dismiss_button"))
        verify(!win.update_slot.shown)
        compare(call_log.calls, [])
    }

    function test_cancel_dismisses_the_download_once_and_closes() {
        AppUpdateData.downloading = true
        const popup = open_update()
        mouseClick(find(popup.contentItem, "update_dismiss_button"))
        compare(call_log.calls, ["dismiss_update"])
        verify(!win.update_slot.shown)
    }

    function test_second_update_popup_replaces_the_first() {
        const first = open_update()
        const second = open_update()
        verify(first !== second)
        tryVerify(() => first === null || !first.visible)
        compare([second.x, second.y, second.width, second.height], [400, 310, 400, 280])
    }

    // Where an item of a popup sits on its card.
    function on_card(popup, item) {
        const p = item.mapToItem(popup.background, 0, 0)
        return [Math.round(p.x), Math.round(p.y), Math.round(item.width), Math.round(item.height)]
    }

    function test_download_popup_layout() {
        WindowData.show_download_dialog()
        const popup = win.download_slot.popup
        tryCompare(popup, "opened", true)
        waitForRendering(popup.contentItem)
        const header = find(popup.contentItem, "dialog_frame_title").parent.parent
        const message = find(popup.contentItem, "download_message")
        const warning = find(popup.contentItem, "download_warning")
        const spinner = find(popup.contentItem, "download_spinner")
        compare(on_card(popup, header), [14, 14, 272, 30])
        compare(on_card(popup, message).slice(0, 3), [14, 54, 272])
        verify(message.height >= message.implicitHeight)
        compare(on_card(popup, warning)[1], 54 + message.height + 10)
        verify(warning.height >= warning.implicitHeight)
        compare(on_card(popup, spinner), [14, 200 - 14 - 30, 30, 30])
        verify(spinner.running)
        compare(spinner.Accessible.role, Accessible.ProgressBar)
        for (const text of [message, warning]) {
            compare(text.wrapMode, Text.NoWrap)
            compare(text.verticalAlignment, Text.AlignTop)
            compare(text.Accessible.role, Accessible.StaticText)
            compare(text.Accessible.name, text.text)
        }
        compare(popup.closePolicy, Popup.NoAutoClose)
    }

    function test_update_popup_layout() {
        AppUpdateData.new_version = "4.1.0"
        AppUpdateData.update_size = 52428800
        AppUpdateData.release_notes = "Poprawki"
        const popup = open_update()
        waitForRendering(popup.contentItem)
        const header = find(popup.contentItem, "dialog_frame_title").parent.parent
        const version = find(popup.contentItem, "update_version_text")
        const size = find(popup.contentItem, "update_size_text")
        const notes = find(popup.contentItem, "update_notes_text")
        const row = find(popup.contentItem, "update_button_row")
        compare(on_card(popup, header), [14, 14, 372, 30])
        compare(on_card(popup, version).slice(0, 3), [14, 54, 372])
        compare(on_card(popup, size)[1], 54 + Math.round(version.height) + 10)
        compare(on_card(popup, notes)[1], on_card(popup, size)[1] + Math.round(size.height) + 10)
        // The buttons close the column at the card's bottom padding.
        const r = on_card(popup, row)
        compare(r[0], 14)
        compare(r[2], 372)
        compare(r[1] + r[3], 280 - 14)
        // The spare height goes to the release notes, not to the buttons.
        compare(row.height, row.implicitHeight)
        for (const text of [version, size, notes]) {
            compare(text.Accessible.role, Accessible.StaticText)
            compare(text.Accessible.name, text.text)
        }
    }

    function test_update_buttons_share_the_row_data() {
        return [
            { tag: "offer", downloading: false, downloaded: false, cells: ["update_download_button"] },
            { tag: "downloading", downloading: true, downloaded: false, cells: [] },
            { tag: "downloaded", downloading: false, downloaded: true, cells: ["update_restart_button"] },
        ]
    }
    function test_update_buttons_share_the_row(data) {
        AppUpdateData.downloading = data.downloading
        AppUpdateData.downloaded = data.downloaded
        const popup = open_update()
        waitForRendering(popup.contentItem)
        const buttons = data.cells.map(name => find(popup.contentItem, name).item)
        buttons.push(find(popup.contentItem, "update_dismiss_button"))
        const spare = (372 - 10 * (buttons.length - 1) - buttons.reduce((w, b) => w + b.implicitWidth, 0))
                      / buttons.length
        let x = 0
        for (const b of buttons) {
            const cell = on_card(popup, b)
            fuzzyCompare(cell[0], 14 + x, 1)
            fuzzyCompare(b.width, b.implicitWidth + spare, 1)
            compare(b.height, find(popup.contentItem, "update_button_row").height)
            x += b.width + 10
        }
        fuzzyCompare(x - 10, 372, 1)
        const dismiss = buttons[buttons.length - 1]
        compare(dismiss.Accessible.name, dismiss.text)
        compare(dismiss.Accessible.checkable, false)
    }

    function test_long_notes_wrap_and_leave_the_rest_in_place() {
        AppUpdateData.new_version = ""
        AppUpdateData.downloading = true
        AppUpdateData.downloaded = true
        let notes = ""
        for (let i = 0; i < 80; ++i)
            notes += "Poprawka numer " + i + " usuwa blad. "
        AppUpdateData.release_notes = notes
        const popup = open_update()
        waitForRendering(popup.contentItem)
        compare([popup.width, popup.height], [400, 280])
        const version = find(popup.contentItem, "update_version_text")
        compare(version.text, "Nowa wersja: ")
        compare(version.height, version.implicitHeight)
        const text = find(popup.contentItem, "update_notes_text")
        compare(text.wrapMode, Text.WordWrap)
        verify(text.lineCount > 1)
        verify(text.height < text.implicitHeight, "the rest of the notes is clipped")
        verify(text.clip)
        // The progress block, the note and the buttons keep their full heights inside the card.
        for (const name of ["update_download_progress", "update_downloaded_note", "update_button_row"]) {
            const item = find(popup.contentItem, name)
            compare(item.height, item.implicitHeight, name)
            const r = on_card(popup, item)
            verify(r[1] + r[3] <= 280 - 14, name)
        }
    }

    function test_update_popup_colours_follow_the_look() {
        AppUpdateData.downloading = true
        AppUpdateData.downloaded = true
        const popup = open_update()
        const card = find(popup.background, "dialog_card")
        const progress = find(popup.contentItem, "update_download_progress").item
        const colours = () => [card.color, find(popup.contentItem, "update_version_text").color,
                               find(popup.contentItem, "update_size_text").color,
                               find(popup.contentItem, "update_notes_text").color,
                               find(progress, "update_progress_label").color,
                               find(progress, "update_progress_text").color,
                               find(popup.contentItem, "update_downloaded_note").item.color]
        compare(colours(), ["#f0ecd9", "#000000", "#000000", "#000000", "#000000", "#000000", "#4caf50"])
        Theme.use_dark_scheme(true)
        compare(colours(), ["#252525", "#e8e8e8", "#e8e8e8", "#e8e8e8", "#e8e8e8", "#e8e8e8", "#4caf50"])
    }

    function test_progress_block_and_note() {
        AppUpdateData.downloading = true
        AppUpdateData.download_progress = 42
        const popup = open_update()
        waitForRendering(popup.contentItem)
        const block = find(popup.contentItem, "update_download_progress").item
        const label = find(block, "update_progress_label")
        const bar = find(block, "update_progress_bar")
        const percent = find(block, "update_progress_text")
        compare(label.text, "Pobieranie...")
        compare(percent.text, "42%")
        compare(percent.horizontalAlignment, Text.AlignHCenter)
        compare(bar.position, 0.42)
        compare(bar.Accessible.role, Accessible.ProgressBar)
        compare(bar.y, label.height + 5)
        compare(percent.y, bar.y + bar.height + 5)
        for (const item of [label, bar, percent])
            compare(item.width, 372)
        AppUpdateData.downloading = false
        AppUpdateData.downloaded = true
        waitForRendering(popup.contentItem)
        const note = find(popup.contentItem, "update_downloaded_note").item
        compare(note.text, "Pobieranie zakonczone. Kliknij 'Uruchom ponownie' aby zainstalowac.")
        compare(note.text.length, 67)
        // Wider than the card on one line: it wraps, and every word is shown on the card.
        fuzzyCompare(note.width, 372, 1)
        verify(note.lineCount >= 2, "lines: " + note.lineCount)
        verify(!note.truncated)
        verify(note.contentWidth <= note.width)
        compare(note.height, note.implicitHeight)
        const r = on_card(popup, note)
        verify(r[1] + r[3] <= popup.height - 14)
        compare(note.Accessible.name, note.text)
        compare(find(popup.contentItem, "update_restart_button").item.text, "Uruchom ponownie")
    }

    // A note taller than the card's spare height makes the card grow; the
    // buttons stay below it, inside the card.
    function test_update_popup_grows_to_fit_its_note() {
        AppUpdateData.downloaded = true
        AppUpdateData.release_notes = "Poprawki"
        const popup = open_update()
        const note = find(popup.contentItem, "update_downloaded_note").item
        compare(popup.height, 280)
        note.font.pixelSize = 40
        waitForRendering(popup.contentItem)
        verify(popup.height > 280, "height " + popup.height)
        verify(!note.truncated)
        compare(note.height, note.implicitHeight)
        const row = find(popup.contentItem, "update_button_row")
        const n = on_card(popup, note)
        const b = on_card(popup, row)
        verify(b[1] >= n[1] + n[3], "the buttons come after the note")
        verify(b[1] + b[3] <= popup.height - 14 + 1, "the buttons stay on the card")
        // Still centred in the window.
        compare(popup.y, Math.round((win.contentItem.height - popup.height) / 2))
    }

    // The window behind a root popup keeps its colours: nothing dims it.
    function test_root_popups_do_not_dim_data() {
        return [
            { tag: "download", open: () => WindowData.show_download_dialog(), slot: "download_slot" },
            { tag: "update", open: () => WindowData.show_update_popup(), slot: "update_slot" },
            { tag: "new card", open: () => WindowData.show_new_token("04A1B2C3D4"), slot: "new_token_slot" },
            { tag: "assign new card", open: () => WindowData.open_assign_new_token_dialog(),
              slot: "assign_new_token_slot" },
        ]
    }
    function test_root_popups_do_not_dim(data) {
        for (const dark of [false, true]) {
            Theme.use_dark_scheme(dark)
            waitForRendering(win.contentItem)
            const before = grabImage(win.contentItem)
            const corner = String(before.pixel(5, 5))
            const page = String(before.pixel(win.width - 5, win.height - 5))
            data.open()
            const popup = win[data.slot].popup
            tryCompare(popup, "opened", true)
            waitForRendering(win.contentItem)
            const after = grabImage(win.contentItem)
            compare(String(after.pixel(5, 5)), corner, "window corner")
            compare(String(after.pixel(win.width - 5, win.height - 5)), page, "page corner")
            win[data.slot].close()
            tryVerify(() => popup === null || !popup.visible)
        }
    }

    // A click on a root popup over the workers table acts on the popup
    // alone: the row under it is not chosen. The same spot chooses it once
    // the popup is gone.
    function test_a_click_on_a_root_popup_stays_on_it_data() {
        return [
            { tag: "download", open: () => WindowData.show_download_dialog(), slot: "download_slot",
              part: "download_message" },
            { tag: "update", open: () => WindowData.show_update_popup(), slot: "update_slot",
              part: "update_notes_text" },
        ]
    }
    function test_a_click_on_a_root_popup_stays_on_it(data) {
        const rows = []
        for (let i = 0; i < 40; ++i)
            rows.push(["Pracownik " + i, "Kierowca", "Transport", ""])
        call_log.show_workers(rows)
        waitForRendering(win.contentItem)
        data.open()
        const popup = win[data.slot].popup
        tryCompare(popup, "opened", true)
        const part = find(popup.contentItem, data.part)
        const view = find(find(win.contentItem, "workers_container").item, "table_view")
        const spot = part.mapToItem(win.contentItem, 10, part.height / 2)
        const at = win.contentItem.mapToItem(view, spot.x, spot.y)
        verify(view.cellAtPos(at.x, at.y).y >= 0, "the popup lies over a row")
        mouseClick(win.contentItem, spot.x, spot.y)
        compare(WorkersData.selected_worker_index, -1)
        win[data.slot].close()
        tryVerify(() => popup === null || !popup.visible)
        mouseClick(win.contentItem, spot.x, spot.y)
        verify(WorkersData.selected_worker_index >= 0, "the spot lies over a row")
    }

    function test_update_popup_ignores_clicks_and_escape() {
        const popup = open_update()
        mouseClick(win.contentItem, 5, 5)
        mouseClick(popup.contentItem, 10, 10)
        keyClick(Qt.Key_Escape)
        verify(popup.visible)
        verify(win.update_slot.shown)
        compare(call_log.calls, [])
    }

    function test_reopened_popup_shows_the_download_as_it_stands() {
        const first = open_update()
        mouseClick(find(first.contentItem, "update_dismiss_button"))
        AppUpdateData.downloading = false
        AppUpdateData.downloaded = true
        const second = open_update()
        verify(find(second.contentItem, "update_downloaded_note").item !== null)
        verify(find(second.contentItem, "update_restart_button").item !== null)
        compare(find(second.contentItem, "update_download_button").item, null)
    }
}
