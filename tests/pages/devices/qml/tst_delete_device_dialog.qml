import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Devices

// The confirmation a card's "Usuń" opens: its texts, in both looks, and that
// only its confirm hands the recorder's MAC to the logic.
TestCase {
    id: test_case
    name: "DeleteDeviceDialog"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; DevicesPage {} }

    property Item page: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function press_delete(index) {
        mouseClick(child(page.rows.itemAt(index), "delete_button"))
        const dialog = page.delete_dialog
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        return dialog
    }
    function message(dialog) {
        return child(dialog.contentItem, "message_text")
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        DevicesData.connected_mac = ""
        probe.load_devices([
            { alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 },
            { alias: "", mac: "10:20:30:40:50:6F", model_number: 710 },
        ])
        probe.clear()
        page = createTemporaryObject(page_component, test_case, { width: 900, height: 680 })
    }

    function test_names_the_recorder_by_alias_or_mac_data() {
        return [
            { tag: "alias", index: 0, name: "Brama" },
            { tag: "no alias: the MAC", index: 1, name: "10:20:30:40:50:6F" },
        ]
    }
    function test_names_the_recorder_by_alias_or_mac(data) {
        const dialog = press_delete(data.index)
        // the press asks first: nothing is deleted yet
        compare(probe.calls, [])
        compare(child(dialog.contentItem, "dialog_header").title, "Usuń urządzenie")
        compare(message(dialog).text, "Usunąć urządzenie " + data.name
                + "? Zostaną też usunięte wszystkie zdarzenia pobrane z tego urządzenia.")
        compare(child(dialog.contentItem, "confirm_button").text, "Usuń urządzenie")
        compare(child(dialog.contentItem, "cancel_button").text, "Anuluj")
        verify(dialog.modal)
    }

    function test_the_whole_message_shows_inside_the_card() {
        const dialog = press_delete(1)
        waitForRendering(dialog.contentItem)
        const text = message(dialog)
        verify(text.lineCount > 1)
        verify(!text.truncated)
        const confirm = child(dialog.contentItem, "confirm_button")
        const text_bottom = text.mapToItem(dialog.background, 0, text.height).y
        const buttons_top = confirm.mapToItem(dialog.background, 0, 0).y
        verify(text_bottom + 10 <= buttons_top, text_bottom + " " + buttons_top)
        compare(buttons_top + confirm.height + 14, dialog.height)
        // centred on the page
        compare(dialog.x, (page.width - dialog.width) / 2)
    }

    function test_only_the_confirm_deletes() {
        let dialog = press_delete(0)
        mouseClick(child(dialog.contentItem, "cancel_button"))
        compare(page.delete_dialog, null)
        compare(probe.calls, [])
        // Escape, Enter and a click beside the card do nothing either
        dialog = press_delete(0)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Return)
        mouseClick(test_case, 5, 5)
        verify(dialog.opened)
        compare(probe.calls, [])
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(probe.calls, [["delete_device", "A4:CF:12:0B:3C:7E"]])
        compare(page.delete_dialog, null)
    }

    function test_the_recorder_is_taken_when_the_dialog_opens() {
        const dialog = press_delete(1)
        // a new list puts another recorder at that place meanwhile
        probe.load_devices([{ alias: "Hala", mac: "00:11:22:33:44:55", model_number: 720 }])
        compare(message(dialog).text.indexOf("10:20:30:40:50:6F"), "Usunąć urządzenie ".length)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(probe.calls, [["delete_device", "10:20:30:40:50:6F"]])
    }

    function test_a_recorder_connected_meanwhile_is_kept() {
        const dialog = press_delete(0)
        DevicesData.connected_mac = "A4:CF:12:0B:3C:7E"
        const confirm = child(dialog.contentItem, "confirm_button")
        verify(!confirm.enabled)
        mouseClick(confirm)
        compare(probe.calls, [])
        DevicesData.connected_mac = ""
        verify(confirm.enabled)
        mouseClick(child(dialog.contentItem, "cancel_button"))
        compare(probe.calls, [])
    }

    function test_looks() {
        const dialog = press_delete(0)
        const card = findChild(dialog.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(card.color, dark ? "#252525" : "#f0ecd9")
            compare(message(dialog).color, dark ? "#e8e8e8" : "#000000")
        }
    }
}
