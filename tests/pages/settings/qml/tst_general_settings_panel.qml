import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Settings
import "settings_helpers.js" as H

// The "System" category: what it shows of SettingsData and AppUpdateData,
// the one setting it writes, the callbacks of its buttons, the update area's
// elements in each update state, and its layout.
TestCase {
    id: test_case
    name: "GeneralSettingsPanel"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    readonly property var headers: ["Język aplikacji", "Oprogramowanie", "Baza danych", "Export / Import pracowników",
        "Synchronizacja czasu"]
    readonly property var sections: ["language_section", "software_section", "database_section", "workers_section",
        "sync_section"]
    readonly property var combos: ["language_combo", "auto_update_combo", "wifi_combo", "usb_combo"]
    readonly property var update_elements: ["check_spinner", "new_version_notice", "download_button_slot",
        "restart_button_slot", "download_progress_slot", "status_line_slot"]

    Component { id: panel_component; GeneralSettingsPanel {} }

    function make(w, h) {
        const p = createTemporaryObject(panel_component, test_case, { width: w || 780, height: h || 672 })
        verify(p !== null)
        waitForRendering(p)
        return p
    }
    function child(item, name) { return H.child(test_case, item, name) }
    function set_update(state) {
        AppUpdateData.checking = state.checking || false
        AppUpdateData.update_available = state.available || false
        AppUpdateData.downloading = state.downloading || false
        AppUpdateData.downloaded = state.downloaded || false
        AppUpdateData.status_text = state.status || ""
    }
    // Lets the layouts place what a change brought or took away.
    function settle(panel) {
        waitForItemPolished(child(panel, "panel_column"))
        waitForRendering(panel)
    }
    function present(panel) {
        return update_elements.filter(name => child(panel, name).item !== null)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.remove_settings_file()
        set_update({})
        AppUpdateData.app_version = "4.0.1"
        AppUpdateData.new_version = "4.1.0"
        AppUpdateData.download_progress = 0
        SettingsData.auto_update = true
        SettingsData.company_name = "Marker"
        SettingsData.worker_count = 0
        SettingsData.token_count = 0
        SettingsData.event_count = 0
        SettingsData.last_event_text = "—"
        probe.clear()
    }

    function test_bindings() {
        const p = make()
        compare(child(p, "version_text").text, "Wersja aplikacji: 4.0.1")
        compare(child(p, "worker_count_text").text, "Ilość pracowników: 0")
        compare(child(p, "token_count_text").text, "Ilość tokenów: 0")
        compare(child(p, "event_count_text").text, "Ilość zdarzeń: 0")
        compare(child(p, "last_event_text").text, "Ostatnie zdarzenie: —")
        compare(child(p, "auto_update_combo").currentText, "Tak")
        compare(child(p, "language_combo").currentText, "PL")
        compare(child(p, "wifi_combo").currentText, "Automatyczna")
        compare(child(p, "usb_combo").currentText, "Automatyczna")
        // each follows its member
        SettingsData.worker_count = 1234567
        SettingsData.token_count = 42
        SettingsData.event_count = 7
        SettingsData.last_event_text = "2026-03-14 16:05"
        AppUpdateData.app_version = "4.0.2"
        SettingsData.auto_update = false
        compare(child(p, "worker_count_text").text, "Ilość pracowników: 1234567", "no digit grouping")
        compare(child(p, "token_count_text").text, "Ilość tokenów: 42")
        compare(child(p, "event_count_text").text, "Ilość zdarzeń: 7")
        compare(child(p, "last_event_text").text, "Ostatnie zdarzenie: 2026-03-14 16:05")
        compare(child(p, "version_text").text, "Wersja aplikacji: 4.0.2")
        compare(child(p, "auto_update_combo").currentText, "Nie")
        compare(present(p), [], "nothing of the update area at start")
        compare(probe.calls.length, 0, "showing the values saves nothing")
    }

    function test_auto_update_choice() {
        const p = make()
        const combo = child(p, "auto_update_combo")
        H.pick(test_case, combo, 1)
        compare(SettingsData.auto_update, false)
        compare(H.saves(probe).map(m => m.auto_update), [false], "written before the save")
        compare(probe.stored().auto_update, false)
        compare(probe.stored().company_name, "Marker")
        H.pick(test_case, combo, 0)
        compare(probe.stored().auto_update, true)
        compare(probe.count("check_update"), 0, "choosing Tak starts no check")
    }

    function test_buttons_data() {
        return [
            { tag: "database import", button: "restore_database_button", text: "Import bazy danych", call: "restore_database" },
            { tag: "database export", button: "export_database_button", text: "Eksport bazy danych", call: "export_database" },
            { tag: "worker export", button: "export_workers_button", text: "Eksport", call: "export_workers" },
            { tag: "worker import", button: "import_workers_button", text: "Import", call: "import_workers" },
            { tag: "legacy import", button: "import_legacy_workers_button", text: "Import z aplikacji 3.0.x",
                call: "import_legacy_workers" },
        ]
    }
    function test_buttons(data) {
        const p = make()
        const button = child(p, data.button)
        compare(button.text, data.text)
        mouseClick(button)
        compare(probe.calls, [[data.call]])
        // never disabled: a second click asks again
        mouseClick(button)
        compare(probe.count(data.call), 2)
        const a = probe.accessible(button)
        compare(a.role, "Button")
        compare(a.name, data.text)
        compare(a.checkable, false)
        compare(a.checked, false)
        verify(a.actions.indexOf("Press") >= 0, JSON.stringify(a.actions))
        verify(probe.accessible_action(button, "Press"))
        compare(probe.count(data.call), 3)
        compare(probe.calls.length, 3, "nothing else is asked")
    }

    function test_sync_choices_only_save_data() {
        return [{ tag: "Wi-Fi", combo: "wifi_combo" }, { tag: "USB", combo: "usb_combo" }]
    }
    function test_sync_choices_only_save(data) {
        let p = make()
        H.pick(test_case, child(p, data.combo), 1)
        compare(child(p, data.combo).currentText, "Ręczna")
        compare(probe.calls.length, 1)
        compare(H.saves(probe)[0].auto_update, true)
        compare(probe.stored().company_name, "Marker")
        // stored nowhere: a new panel starts on the first entry again
        p.destroy()
        p = make()
        compare(child(p, data.combo).currentText, "Automatyczna")
    }

    function test_language_cannot_be_opened() {
        const p = make()
        const combo = child(p, "language_combo")
        compare(combo.enabled, false)
        compare(combo.count, 1)
        mouseClick(combo)
        compare(combo.popup.visible, false)
        probe.accessible_action(combo, "Press")
        compare(combo.popup.visible, false)
        const a = probe.accessible(combo)
        compare(a.role, "ComboBox")
        compare(a.name, "PL")
        compare(probe.calls.length, 0)
    }

    function test_combos_for_a_screen_reader() {
        const p = make()
        SettingsData.auto_update = false
        const expected = ["PL", "Nie", "Automatyczna", "Automatyczna"]
        for (let i = 0; i < 4; ++i) {
            const a = probe.accessible(child(p, combos[i]))
            compare(a.role, "ComboBox", combos[i])
            compare(a.name, expected[i], combos[i])
        }
        const combo = child(p, "auto_update_combo")
        probe.accessible_action(combo, "Press")
        tryCompare(combo.popup, "opened", true)
        combo.popup.close()
        tryCompare(combo.popup, "visible", false)
        compare(probe.calls.length, 0)
    }

    // What follows the version text and what stands below it, per update state.
    function test_update_states_data() {
        return [
            { tag: "nothing known", state: {}, present: [] },
            { tag: "checking", state: { checking: true }, present: ["check_spinner"] },
            { tag: "checking while an update is known", state: { checking: true, available: true },
                present: ["check_spinner", "download_button_slot"] },
            { tag: "check failed", state: { status: "Nie udalo sie sprawdzic aktualizacji: x" },
                present: ["status_line_slot"] },
            { tag: "update available", state: { available: true },
                present: ["new_version_notice", "download_button_slot"] },
            { tag: "downloading", state: { available: true, downloading: true },
                present: ["new_version_notice", "download_progress_slot"] },
            { tag: "download failed", state: { available: true, status: "Pobieranie nie powiodlo sie: x" },
                present: ["new_version_notice", "download_button_slot", "status_line_slot"] },
            { tag: "downloaded", state: { available: true, downloaded: true },
                present: ["new_version_notice", "restart_button_slot"] },
            { tag: "downloaded, then found up to date", state: { downloaded: true },
                present: ["restart_button_slot"] },
            { tag: "downloading and a status", state: { available: true, downloading: true, status: "x" },
                present: ["new_version_notice", "download_progress_slot", "status_line_slot"] },
            { tag: "a status of blanks only", state: { status: "   " }, present: ["status_line_slot"] },
        ]
    }
    function test_update_states(data) {
        const p = make()
        set_update(data.state)
        compare(present(p), data.present)
        // and each goes again when its condition ends
        set_update({})
        compare(present(p), [])
        set_update(data.state)
        compare(present(p), data.present)
        compare(probe.calls.length, 0)
    }

    function test_update_elements() {
        const p = make()
        set_update({ available: true })
        const notice = child(p, "new_version_text")
        compare(notice.text, "(dostępna nowa wersja 4.1.0)")
        compare(String(notice.color), "#4caf50")
        AppUpdateData.new_version = ""
        compare(notice.text, "(dostępna nowa wersja )")
        const download = child(p, "download_button")
        compare(download.text, "Pobierz teraz i zamknij program")
        mouseClick(download)
        mouseClick(download)
        compare(probe.calls, [["download_update"], ["download_update"]], "each click asks again")
        probe.clear()

        set_update({ available: true, downloaded: true })
        const restart = child(p, "restart_button")
        compare(restart.text, "Uruchom ponownie")
        mouseClick(restart)
        compare(probe.calls, [["apply_update"]])
        probe.clear()

        set_update({ status: "Pobieranie nie powiodlo sie: brak sieci" })
        const status = child(p, "status_line")
        compare(status.text, "Pobieranie nie powiodlo sie: brak sieci")
        compare(String(status.color), "#ff5722")
        compare(probe.accessible(status).name, status.text)
        compare(status.wrapMode, Text.NoWrap)
        probe.use_dark(true)
        compare(String(status.color), "#ff5722", "the same in both looks")
        set_update({ available: true })
        compare(String(child(p, "new_version_text").color), "#4caf50")
    }

    function test_progress_row_data() {
        return [
            { tag: "start", progress: 0, text: "Pobieranie: 0%", value: 0 },
            { tag: "under way", progress: 42, text: "Pobieranie: 42%", value: 0.42 },
            { tag: "done", progress: 100, text: "Pobieranie: 100%", value: 1 },
            { tag: "negative", progress: -5, text: "Pobieranie: -5%" },
            { tag: "past the announced size", progress: 150, text: "Pobieranie: 150%" },
        ]
    }
    function test_progress_row(data) {
        const p = make()
        AppUpdateData.download_progress = data.progress
        set_update({ available: true, downloading: true })
        const text = child(p, "download_progress_text")
        const bar = child(p, "download_progress_bar")
        compare(text.text, data.text)
        compare([bar.from, bar.to], [0, 1])
        if (data.value !== undefined)
            fuzzyCompare(bar.value, data.value, 1e-9)
        compare(probe.accessible(bar).role, "ProgressBar")
        compare(probe.accessible(text).name, data.text)
    }

    function test_progress_follows_without_rebuilding() {
        const p = make()
        AppUpdateData.download_progress = 7
        set_update({ available: true, downloading: true })
        const row = child(p, "download_progress_row")
        const bar = child(p, "download_progress_bar")
        const before = bar.visualPosition
        AppUpdateData.download_progress = 8
        compare(child(p, "download_progress_row"), row)
        compare(child(p, "download_progress_text").text, "Pobieranie: 8%")
        verify(bar.visualPosition > before)
        // "Anuluj" asks once and leaves the row as it is
        const dismiss = child(p, "dismiss_button")
        compare(dismiss.text, "Anuluj")
        mouseClick(dismiss)
        compare(probe.calls, [["dismiss_update"]])
        compare(child(p, "download_progress_row"), row)
        compare(child(p, "download_progress_text").text, "Pobieranie: 8%")
        verify(probe.accessible_action(dismiss, "Press"))
        compare(probe.count("dismiss_update"), 2)
        // the row goes only when the download stops, and comes back afresh
        AppUpdateData.downloading = false
        compare(child(p, "download_progress_slot").item, null)
        AppUpdateData.downloading = true
        verify(child(p, "download_progress_row") !== row)
    }

    function test_version_row_layout() {
        const p = make()
        const row = child(p, "version_row")
        const version = child(p, "version_text")
        compare(version.x, 0)
        fuzzyCompare(version.width, version.implicitWidth, 1)
        const plain_height = row.height

        set_update({ checking: true, available: true })
        settle(p)
        const spinner = child(p, "check_spinner")
        const download = child(p, "download_button_slot")
        fuzzyCompare(spinner.x, version.width + 10, 1)
        compare([spinner.y, spinner.width, spinner.height], [0, 20, 20])
        fuzzyCompare(download.x, version.width + 10 + 20 + 10, 1, "the spinner takes 20 px and one spacing")
        fuzzyCompare(download.width, download.implicitWidth, 1)
        compare(download.height, row.height)
        verify(row.height >= 32)

        set_update({ available: true })
        settle(p)
        const notice = child(p, "new_version_notice")
        fuzzyCompare(notice.x, version.width + 10, 1)
        compare(notice.height, row.height)
        fuzzyCompare(child(p, "download_button_slot").x, notice.x + notice.width + 10, 1)

        set_update({})
        settle(p)
        compare(row.height, plain_height)
    }

    function test_software_card_rows() {
        const p = make()
        const version_row = child(p, "version_row")
        const auto_row = child(p, "auto_update_row")
        const bottom = (item) => item.y + item.height
        compare(auto_row.y, bottom(version_row) + 10)

        set_update({ available: true, downloading: true, status: "Pobieranie nie powiodlo sie: x" })
        settle(p)
        const progress = child(p, "download_progress_slot")
        const status = child(p, "status_line_slot")
        compare(progress.y, bottom(version_row) + 10)
        compare(status.y, bottom(progress) + 10, "the progress row above the status line")
        compare(auto_row.y, bottom(status) + 10)
        for (const cell of [version_row, progress, status, auto_row])
            compare([cell.x, cell.width], [0, 780 - 44])
        const bar = child(p, "download_progress_bar")
        compare(bar.width, 200)
        compare(child(p, "dismiss_button").x, bar.x + 200 + 10)

        // a long status stays on one line
        AppUpdateData.status_text = "Pobieranie nie powiodlo sie: " + "bardzo długi powód ".repeat(30)
        settle(p)
        compare(child(p, "status_line").lineCount, 1)
        compare(status.width, 780 - 44)
    }

    function test_layout_data() {
        return [
            { tag: "page width", width: 780, height: 672 },
            { tag: "500 wide", width: 500, height: 672 },
            { tag: "narrowest uncut", width: 454, height: 672 },
            { tag: "low", width: 780, height: 400 },
        ]
    }
    function test_layout(data) {
        const W = data.width
        const p = make(W, data.height)
        let previous = null
        for (let k = 0; k < 5; ++k) {
            const section = child(p, sections[k])
            const header = child(section, "section_header")
            const card = child(section, "section_card")
            const r = H.rect_in(section, p)
            compare([r[0], r[2]], [10, W - 20], sections[k])
            if (previous === null)
                compare(r[1], 10)
            else if (data.height >= 600)
                compare(section.y, previous.y + previous.height + 4, "sections stand 4 px apart")
            compare(header.text, headers[k])
            compare([header.x, header.y, header.width], [0, 5, W - 30])
            verify(header.height <= 50)
            verify(header.height >= header.implicitHeight || data.height < 600)
            compare([card.x, card.y, card.width], [0, header.y + header.height + 10, W - 30])
            if (data.height >= 600)
                compare(section.height, card.y + card.height + 5)
            const column = child(card, "card_column")
            for (let i = 0; i < column.children.length; ++i) {
                const cell = column.children[i]
                if (cell.visible)
                    compare([cell.x, cell.width], [0, W - 44], sections[k] + " cell " + i)
            }
            compare(column.x, 7)
            previous = section
        }
        // the combo boxes line up, each row giving its label and box their share
        const label_x = []
        for (const name of combos) {
            const combo = child(p, name)
            const row = combo.parent
            const label = child(row, "row_label")
            verify(label.width >= 240)
            verify(combo.width >= 160)
            verify(row.height >= 32)
            compare(combo.height, row.height)
            compare(combo.x, label.width + 10)
            label_x.push(combo.x)
            if (W === 500)
                compare([label.width, combo.width], [243, 203])
            verify(combo.x + combo.width <= W - 44 + 0.5)
        }
        compare(label_x.every(x => x === label_x[0]), true, JSON.stringify(label_x))
        // buttons share a row's spare width alike
        const row = child(p, "workers_buttons_row")
        const buttons = ["export_workers_button", "import_workers_button", "import_legacy_workers_button"]
            .map(n => child(p, n))
        const spare = buttons.map(b => b.width - b.implicitWidth)
        if (W >= 600) {
            fuzzyCompare(spare[0], spare[1], 0.01)
            fuzzyCompare(spare[1], spare[2], 0.01)
            fuzzyCompare(buttons[2].x + buttons[2].width, row.width, 0.01)
        }
        for (const b of buttons)
            verify(b.height >= 32)
    }

    function test_colours() {
        const p = make()
        set_update({ available: true, downloading: true })
        const texts = ["version_text", "worker_count_text", "token_count_text", "event_count_text", "last_event_text",
            "download_progress_text"]
        const check = (text_colour, card_colour) => {
            for (const name of texts)
                compare(String(child(p, name).color), text_colour, name)
            for (const name of sections) {
                const section = child(p, name)
                compare(String(child(section, "section_header").color), text_colour, name)
                compare(String(child(section, "section_card").color), card_colour, name)
            }
            for (const name of combos)
                compare(String(child(child(p, name).parent, "row_label").color), text_colour, name)
        }
        check("#000000", "#7c7b71")
        probe.use_dark(true)
        check("#e8e8e8", "#292828")
        probe.use_dark(false)
        check("#000000", "#7c7b71")
    }

    function test_text_elements_for_a_screen_reader() {
        const p = make()
        for (let k = 0; k < 5; ++k) {
            const a = probe.accessible(child(child(p, sections[k]), "section_header"))
            compare([a.role, a.name], ["StaticText", headers[k]])
        }
        const labels = { language_combo: "Język", auto_update_combo: "Automatyczna aktualizacja",
            wifi_combo: "Synchronizacja urządzeń Wi-Fi", usb_combo: "Synchronizacja urządzeń USB" }
        for (const name of combos) {
            const a = probe.accessible(child(child(p, name).parent, "row_label"))
            compare([a.role, a.name], ["StaticText", labels[name]])
        }
        for (const name of ["version_text", "worker_count_text", "token_count_text", "event_count_text",
                 "last_event_text"]) {
            const a = probe.accessible(child(p, name))
            compare([a.role, a.name], ["StaticText", child(p, name).text])
        }
    }
}
