import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Devices

// The connected card's firmware line, its two progress sections and the
// status line, as FirmwareData drives them.
TestCase {
    id: test_case
    name: "FirmwareSections"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    readonly property string mac: "A4:CF:12:0B:3C:7E"
    property Item row: null

    Component { id: row_component; DeviceRow {} }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function section(name) {
        return child(row, name).item
    }
    // Lets the layouts place what the last change brought.
    function settle() {
        waitForRendering(row)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        DevicesData.connected_mac = mac
        FirmwareData.installed_version = 7
        FirmwareData.installed_version_text = "1.0.7"
        FirmwareData.available_version = 9
        FirmwareData.available_version_text = "1.0.9"
        FirmwareData.checking = false
        FirmwareData.update_available = false
        FirmwareData.update_finished = false
        FirmwareData.downloading = false
        FirmwareData.download_progress = 0
        FirmwareData.updating = false
        FirmwareData.update_progress = 0
        FirmwareData.status_text = ""
        row = createTemporaryObject(row_component, test_case,
                                    { device: { alias: "", mac: mac, model_number: 720 }, width: 860 })
    }

    function test_installed_version_data() {
        return [
            { tag: "text", text: "1.0.7", number: 3, shown: "Wersja firmware: 1.0.7" },
            { tag: "number", text: "", number: 7, shown: "Wersja firmware: 7" },
            { tag: "zero", text: "", number: 0, shown: "Wersja firmware: 0" },
            { tag: "negative", text: "", number: -4, shown: "Wersja firmware: -4" },
            { tag: "blanks are a text", text: "  ", number: 7, shown: "Wersja firmware:   " },
        ]
    }
    function test_installed_version(data) {
        FirmwareData.installed_version_text = data.text
        FirmwareData.installed_version = data.number
        compare(child(section("firmware_line"), "installed_version_text").text, data.shown)
    }

    function test_offer_data() {
        return [
            { tag: "text", text: "1.0.9", number: 3, shown: "→ dostępna wersja 1.0.9" },
            { tag: "number", text: "", number: 9, shown: "→ dostępna wersja 9" },
        ]
    }
    function test_offer(data) {
        FirmwareData.available_version_text = data.text
        FirmwareData.available_version = data.number
        const line = section("firmware_line")
        compare(child(line, "update_available").item, null)
        FirmwareData.update_available = true
        const offer = child(line, "update_available").item
        compare(offer.text, data.shown)
        compare(offer.color, "#4caf50")
        // A finished write hides the offer; clearing the flag brings it back.
        FirmwareData.update_finished = true
        compare(child(line, "update_available").item, null)
        FirmwareData.update_finished = false
        verify(child(line, "update_available").item !== null)
    }

    function test_spinner_sits_between_version_and_offer() {
        FirmwareData.update_available = true
        const line = section("firmware_line")
        const version = child(line, "installed_version_text")
        const offer_cell = child(line, "update_available")
        settle()
        compare(child(row, "firmware_line").mapToItem(row, 0, 0).x, 12)
        compare(child(row, "firmware_line").width, 860 - 24)
        compare(version.x, 0)
        const offer_x = offer_cell.x
        compare(offer_x, version.width + 8)
        FirmwareData.checking = true
        const spinner = child(line, "check_spinner")
        verify(spinner.item !== null)
        settle()
        compare([spinner.x, spinner.y, spinner.width, spinner.height], [version.width + 8, 0, 18, 18])
        compare(offer_cell.x, offer_x + 26)
        FirmwareData.checking = false
        compare(spinner.item, null)
        settle()
        compare(offer_cell.x, offer_x)
    }

    function test_download_progress_data() {
        return [
            { tag: "0", percent: 0, text: "Pobieranie: 0%", bar: 0 },
            { tag: "57", percent: 57, text: "Pobieranie: 57%", bar: 0.57 },
            { tag: "100", percent: 100, text: "Pobieranie: 100%", bar: 1 },
            { tag: "above 100", percent: 120, text: "Pobieranie: 120%", bar: 1 },
            { tag: "below 0", percent: -5, text: "Pobieranie: -5%", bar: 0 },
        ]
    }
    function test_download_progress(data) {
        FirmwareData.downloading = true
        FirmwareData.download_progress = data.percent
        const progress = section("download_progress")
        settle()
        compare(child(progress, "download_percent_text").text, data.text)
        const bar = child(progress, "download_bar")
        compare(bar.position, data.bar)
        compare(bar.width, 180)
        compare(bar.x, child(progress, "download_percent_text").width + 8)
        compare(bar.height, progress.height)
        compare(findChild(progress, "update_warning_text"), null, "the download has no warning")
    }

    function test_update_progress_data() {
        return [
            { tag: "0", percent: 0, text: "Aktualizacja: 0%", bar: 0 },
            { tag: "40", percent: 40, text: "Aktualizacja: 40%", bar: 0.4 },
            { tag: "above 100", percent: 120, text: "Aktualizacja: 120%", bar: 1 },
            { tag: "below 0", percent: -5, text: "Aktualizacja: -5%", bar: 0 },
        ]
    }
    function test_update_progress(data) {
        FirmwareData.updating = true
        FirmwareData.update_progress = data.percent
        const progress = section("update_progress")
        const text = child(progress, "update_percent_text")
        const bar = child(progress, "update_bar")
        const warning = child(progress, "update_warning_text")
        settle()
        compare(text.text, data.text)
        compare(bar.position, data.bar)
        compare(bar.width, 180)
        compare(warning.text, "Nie odłączaj urządzenia!")
        compare(warning.x, bar.x + 180 + 8)
        compare(warning.color, "#ff5722")
    }

    function test_both_progress_sections_in_order() {
        FirmwareData.downloading = true
        FirmwareData.updating = true
        const download = child(row, "download_progress")
        const update = child(row, "update_progress")
        const line = child(row, "firmware_line")
        const alias = child(row, "alias_text")
        settle()
        compare(download.y, line.y + line.height + 8)
        compare(update.y, download.y + download.height + 8)
        compare(alias.y, update.y + update.height + 8)
        FirmwareData.downloading = false
        settle()
        compare(update.y, line.y + line.height + 8)
    }

    function test_a_write_runs_through_its_steps() {
        // The steps as the logic posts them: download, write, the end.
        FirmwareData.update_available = true
        FirmwareData.status_text = "Nie udalo sie pobrac manifestu"
        verify(section("firmware_status") !== null)
        FirmwareData.downloading = true
        FirmwareData.download_progress = 0
        FirmwareData.status_text = ""
        compare(section("firmware_status"), null)
        compare(child(section("download_progress"), "download_percent_text").text, "Pobieranie: 0%")
        FirmwareData.download_progress = 63
        FirmwareData.downloading = false
        FirmwareData.download_progress = 100
        compare(section("download_progress"), null)
        FirmwareData.updating = true
        FirmwareData.update_progress = 0
        verify(section("update_progress") !== null)
        FirmwareData.update_progress = 40
        compare(child(section("update_progress"), "update_percent_text").text, "Aktualizacja: 40%")
        FirmwareData.updating = false
        FirmwareData.update_finished = true
        FirmwareData.update_progress = 100
        compare(section("update_progress"), null)
        compare(child(section("firmware_line"), "update_available").item, null)
    }

    function test_status_line() {
        const cell = child(row, "firmware_status")
        compare(cell.item, null)
        FirmwareData.status_text = "Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje"
        const status = cell.item
        settle()
        compare(status.text, "Blad podczas aktualizacji: Urzadzenie odrzucilo aktualizacje")
        compare(status.color, "#ff5722")
        compare(cell.mapToItem(row, 0, 0).x, 12)
        compare(cell.width, 860 - 24)
        const connection = child(row, "connection_text")
        compare(cell.y, connection.y + connection.height + 8)
        // Blanks are a text: the line keeps its cell.
        FirmwareData.status_text = "   "
        verify(cell.item !== null)
        FirmwareData.status_text = ""
        compare(cell.item, null)
    }

    function test_colours_in_both_looks() {
        FirmwareData.downloading = true
        FirmwareData.updating = true
        FirmwareData.update_available = true
        FirmwareData.status_text = "Stare urzadzenia nie wspieraja OTA"
        const texts = () => [child(section("firmware_line"), "installed_version_text").color,
                             child(section("download_progress"), "download_percent_text").color,
                             child(section("update_progress"), "update_percent_text").color,
                             child(section("update_progress"), "update_warning_text").color,
                             section("firmware_status").color,
                             child(section("firmware_line"), "update_available").item.color]
        compare(texts(), ["#000000", "#000000", "#000000", "#ff5722", "#ff5722", "#4caf50"])
        probe.use_dark(true)
        compare(texts(), ["#e8e8e8", "#e8e8e8", "#e8e8e8", "#ff5722", "#ff5722", "#4caf50"])
    }

    function test_a_row_that_is_not_connected_shows_none() {
        FirmwareData.downloading = true
        FirmwareData.updating = true
        FirmwareData.checking = true
        FirmwareData.status_text = "Blad transferu: "
        const other = createTemporaryObject(row_component, test_case,
                                            { device: { alias: "", mac: "10:20:30:40:50:6F", model_number: 710 },
                                              y: row.height + 20 })
        for (const name of ["firmware_line", "download_progress", "update_progress", "firmware_status"])
            compare(child(other, name).item, null, name)
        // Its alias text sits right under the header.
        const header = child(other, "header_text")
        waitForRendering(other)
        compare(child(other, "alias_text").y, header.y + header.height + 8)
    }

    function test_bars_are_announced_as_progress() {
        FirmwareData.downloading = true
        FirmwareData.download_progress = 42
        const bar = child(section("download_progress"), "download_bar")
        compare(bar.Accessible.role, Accessible.ProgressBar)
        compare(bar.from, 0)
        compare(bar.to, 1)
        compare(bar.value, 0.42)
    }
}
