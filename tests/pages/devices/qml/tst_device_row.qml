import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Devices

// One card: its texts and colours, which sections it shows in which state,
// and what its buttons hand to the logic.
TestCase {
    id: test_case
    name: "DeviceRow"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: row_component; DeviceRow {} }

    // Rows made one after the other stand one below the other.
    property real next_y: 0
    function make_row(device) {
        const row = createTemporaryObject(row_component, test_case, { device: device, width: 860, y: next_y })
        next_y += row.height + 20
        return row
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function shown(row, name) {
        return child(row, name).item !== null
    }

    function init() {
        failOnWarning(/.?/)
        next_y = 0
        probe.use_dark(false)
        DevicesData.connected_mac = ""
        DevicesData.connected_via_wifi = false
        DevicesData.alias_dialog_index = 0
        FirmwareData.update_available = false
        FirmwareData.update_finished = false
        FirmwareData.downloading = false
        FirmwareData.updating = false
        FirmwareData.checking = false
        FirmwareData.status_text = ""
        probe.clear()
    }

    function test_header_names_the_model_data() {
        return [
            { tag: "720", model: 720, text: "Rejestrator MX72A (MAC A4:CF:12:0B:3C:7E)" },
            { tag: "710", model: 710, text: "Rejestrator MX71A (MAC A4:CF:12:0B:3C:7E)" },
            { tag: "0", model: 0, text: "Rejestrator Nieznany (MAC A4:CF:12:0B:3C:7E)" },
            { tag: "730", model: 730, text: "Rejestrator Nieznany (MAC A4:CF:12:0B:3C:7E)" },
            { tag: "-1", model: -1, text: "Rejestrator Nieznany (MAC A4:CF:12:0B:3C:7E)" },
        ]
    }
    function test_header_names_the_model(data) {
        const row = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: data.model })
        const header = child(row, "header_text")
        compare(header.text, data.text)
        compare(header.font.pixelSize, 16)
        compare(header.font.weight, Font.Bold)
        compare(header.Accessible.name, data.text)
    }

    function test_alias_text_data() {
        return [
            { tag: "named", alias: "Brama główna", text: "Alias: Brama główna", light: "#000000", dark: "#e8e8e8" },
            { tag: "none", alias: "", text: "Alias: — (brak)", light: "#000000", dark: "#9e9e9e" },
            { tag: "blank", alias: " ", text: "Alias:  ", light: "#000000", dark: "#e8e8e8" },
        ]
    }
    function test_alias_text(data) {
        const row = make_row({ alias: data.alias, mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        const text = child(row, "alias_text")
        compare(text.text, data.text)
        compare(text.color, data.light)
        probe.use_dark(true)
        compare(text.color, data.dark)
    }

    function test_state_of_the_card_data() {
        return [
            { tag: "nobody connected", connected: "", wifi: false, text: "Nie podłączone", colour: "#ff5722",
              update: false, download: false, remove: true, line: false },
            { tag: "another recorder", connected: "10:20:30:40:50:6F", wifi: false, text: "Nie podłączone",
              colour: "#ff5722", update: false, download: false, remove: true, line: false },
            { tag: "letter case differs", connected: "a4:cf:12:0b:3c:7e", wifi: false, text: "Nie podłączone",
              colour: "#ff5722", update: false, download: false, remove: true, line: false },
            { tag: "this one over USB", connected: "A4:CF:12:0B:3C:7E", wifi: false, text: "Podłączone (USB)",
              colour: "#4caf50", update: true, download: true, remove: false, line: true },
            { tag: "this one over WiFi", connected: "A4:CF:12:0B:3C:7E", wifi: true, text: "Podłączone (WiFi)",
              colour: "#4caf50", update: true, download: true, remove: false, line: true },
        ]
    }
    function test_state_of_the_card(data) {
        FirmwareData.update_available = true
        FirmwareData.downloading = true
        FirmwareData.updating = true
        FirmwareData.status_text = "Brak firmware dla tego modelu"
        DevicesData.connected_mac = data.connected
        DevicesData.connected_via_wifi = data.wifi
        const row = make_row({ alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        compare(row.connected, data.line)
        const connection = child(row, "connection_text")
        compare(connection.text, data.text)
        compare(connection.color, data.colour)
        for (const name of ["firmware_line", "download_progress", "update_progress", "firmware_status"])
            compare(shown(row, name), data.line, name)
        // With a download and a write running no update is offered, even to the connected card.
        compare(child(row, "update_firmware_button").enabled, false)
        FirmwareData.downloading = false
        FirmwareData.updating = false
        compare(child(row, "update_firmware_button").enabled, data.update)
        compare(child(row, "download_events_button").enabled, data.download)
        compare(child(row, "delete_button").enabled, data.remove)
        compare(child(row, "change_alias_button").enabled, true)
        probe.use_dark(true)
        compare(connection.color, data.colour)
    }

    function test_update_offered_only_while_nothing_runs_data() {
        return [
            { tag: "offer", available: true, downloading: false, updating: false, enabled: true },
            { tag: "no offer", available: false, downloading: false, updating: false, enabled: false },
            { tag: "downloading", available: true, downloading: true, updating: false, enabled: false },
            { tag: "writing", available: true, downloading: false, updating: true, enabled: false },
        ]
    }
    function test_update_offered_only_while_nothing_runs(data) {
        DevicesData.connected_mac = "A4:CF:12:0B:3C:7E"
        FirmwareData.update_available = data.available
        FirmwareData.downloading = data.downloading
        FirmwareData.updating = data.updating
        const row = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        compare(child(row, "update_firmware_button").enabled, data.enabled)
        compare(shown(row, "download_progress"), data.downloading)
        compare(shown(row, "update_progress"), data.updating)
    }

    function test_sections_follow_the_connection_at_once() {
        FirmwareData.updating = true
        FirmwareData.status_text = "Blad transferu: "
        const row = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        const before = row.height
        DevicesData.connected_mac = "A4:CF:12:0B:3C:7E"
        verify(shown(row, "update_progress"))
        verify(shown(row, "firmware_status"))
        tryVerify(() => row.height > before)
        // Unplugged in the middle of a write: everything goes at once.
        DevicesData.connected_mac = ""
        verify(!shown(row, "update_progress"))
        verify(!shown(row, "firmware_status"))
        verify(!shown(row, "firmware_line"))
        tryCompare(row, "height", before)
    }

    function test_buttons_hand_over_the_cards_own_mac() {
        DevicesData.connected_mac = "A4:CF:12:0B:3C:7E"
        FirmwareData.update_available = true
        const connected = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        const other = make_row({ alias: "Magazyn", mac: "10:20:30:40:50:6F", model_number: 710 })
        let asked = []
        connected.delete_requested.connect(() => asked.push("connected"))
        other.delete_requested.connect(() => asked.push("other"))
        mouseClick(child(connected, "download_events_button"))
        mouseClick(child(connected, "update_firmware_button"))
        // "Usuń" only asks for the confirmation; the card deletes nothing itself.
        mouseClick(child(other, "delete_button"))
        // Disabled buttons ignore clicks.
        mouseClick(child(connected, "delete_button"))
        mouseClick(child(other, "download_events_button"))
        mouseClick(child(other, "update_firmware_button"))
        compare(probe.calls, [["download_events", "A4:CF:12:0B:3C:7E"], ["download_firmware"]])
        compare(asked, ["other"])
    }

    function test_change_alias_raises_the_counter_after_the_values() {
        const first = make_row({ alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        const second = make_row({ alias: "", mac: "10:20:30:40:50:6F", model_number: 710 })
        const seen = []
        const watch = function () { seen.push([DevicesData.alias_dialog_mac, DevicesData.alias_dialog_alias]) }
        DevicesData.alias_dialog_index_changed.connect(watch)
        mouseClick(child(first, "change_alias_button"))
        mouseClick(child(first, "change_alias_button"))
        compare(DevicesData.alias_dialog_index, 2)
        mouseClick(child(second, "change_alias_button"))
        DevicesData.alias_dialog_index_changed.disconnect(watch)
        compare(DevicesData.alias_dialog_index, 3)
        compare(seen, [["A4:CF:12:0B:3C:7E", "Brama"], ["A4:CF:12:0B:3C:7E", "Brama"], ["10:20:30:40:50:6F", ""]])
        compare(probe.calls, [])
    }

    function test_the_counter_stops_at_the_top_of_its_range() {
        DevicesData.alias_dialog_index = 2147483646
        const row = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        row.request_alias_dialog()
        compare(DevicesData.alias_dialog_index, 2147483647)
        row.request_alias_dialog()
        compare(DevicesData.alias_dialog_index, 2147483647)
    }

    function test_card_geometry_and_colours() {
        const row = make_row({ alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        compare(row.radius, 8)
        compare(row.border.width, 0)
        compare(row.color, "#7c7b71")
        compare(child(row, "header_text").color, "#000000")
        const header = child(row, "header_text")
        waitForRendering(row)
        compare(header.mapToItem(row, 0, 0), Qt.point(12, 12))
        compare(header.width, 860 - 24)
        const actions = child(row, "action_row")
        // The last cell ends 12 above the card's bottom edge.
        compare(actions.mapToItem(row, 0, 0).y + actions.height, row.height - 12)
        probe.use_dark(true)
        compare(row.color, "#292828")
        compare(header.color, "#e8e8e8")
    }

    function test_action_row_packs_its_buttons_at_the_right() {
        const row = make_row({ alias: "", mac: "A4:CF:12:0B:3C:7E", model_number: 720 })
        const names = ["update_firmware_button", "change_alias_button", "download_events_button", "delete_button"]
        const buttons = names.map(n => child(row, n))
        const actions = child(row, "action_row")
        waitForRendering(row)
        compare(buttons.map(b => b.text), ["Aktualizuj oprogramowanie", "Zmień alias", "Pobierz zdarzenia", "Usuń"])
        for (let i = 0; i < 4; ++i) {
            compare(buttons[i].height, actions.height, names[i])
            verify(buttons[i].height >= 32, names[i])
            if (i > 0)
                fuzzyCompare(buttons[i].x, buttons[i - 1].x + buttons[i - 1].width + 6, 1)
        }
        fuzzyCompare(buttons[3].x + buttons[3].width, actions.width, 1)
        // Layouts round to whole pixels.
        fuzzyCompare(buttons[3].width, Math.max(80, buttons[3].implicitWidth), 1)
        fuzzyCompare(buttons[0].width, buttons[0].implicitWidth, 1)
        for (const b of buttons) {
            compare(b.Accessible.name, b.text)
            compare(b.Accessible.checkable, false)
        }
    }
}
