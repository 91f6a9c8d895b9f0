import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Devices

// The change-alias dialog as a card opens it: layout, the 32-character key
// filter, and what "Zapisz" and "Anuluj" hand to the logic.
TestCase {
    id: test_case
    name: "ChangeAliasDialog"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; DevicesPage {} }
    TextField { id: clipboard_source }

    property Item page: null
    property var dialog: null
    property var field: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function open_for(index) {
        page.rows.itemAt(index).request_alias_dialog()
        dialog = page.alias_dialog
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        field = child(dialog.contentItem, "alias_field")
        field.forceActiveFocus()
        return dialog
    }
    function repeat(text, times) {
        let out = ""
        for (let i = 0; i < times; ++i)
            out += text
        return out
    }
    // What a key press carries, for texts no keyboard sends in one press.
    function press(text, key) {
        return { text: text, key: key === undefined ? 0 : key, matches: () => false }
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.load_devices([
            { alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 },
            { alias: "", mac: "10:20:30:40:50:6F", model_number: 710 },
        ])
        DevicesData.alias_dialog_index = 0
        probe.clear()
        page = createTemporaryObject(page_component, test_case, { width: 900, height: 680 })
    }

    function test_layout() {
        open_for(0)
        compare([dialog.width, dialog.height], [340, 210])
        compare(child(dialog.contentItem, "dialog_frame_title").text, "Zmień alias urządzenia")
        const header = child(dialog.contentItem, "dialog_header")
        const alias_row = child(dialog.contentItem, "alias_row")
        const buttons = child(dialog.contentItem, "button_row")
        const at = item => item.mapToItem(dialog.background, 0, 0)
        compare([at(header).x, at(header).y, header.width, header.height], [14, 14, 312, 30])
        compare([at(alias_row).x, at(alias_row).y, alias_row.width, alias_row.height], [14, 54, 312, 34])
        compare([at(buttons).x, at(buttons).y, buttons.width, buttons.height], [14, 98, 312, 30])
        const label = child(alias_row, "row_label")
        compare(label.text, "Alias")
        compare(label.width, 110)
        compare(field.height, 30)
        compare(field.width, 312 - 4 - 110 - 10)
        compare(child(buttons, "confirm_button").text, "Zapisz")
        compare(child(buttons, "cancel_button").text, "Anuluj")
        compare(child(dialog.background, "dialog_card").color, "#f0ecd9")
        compare(label.color, "#000000")
        probe.use_dark(true)
        compare(child(dialog.background, "dialog_card").color, "#252525")
        compare(label.color, "#e8e8e8")
    }

    function test_save_sends_the_text_unchanged() {
        open_for(0)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of " Hala ")
            keyClick(c === " " ? Qt.Key_Space : c)
        compare(dialog.new_alias, " Hala ")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(probe.calls, [["rename_device", "A4:CF:12:0B:3C:7E", " Hala "]])
        compare(page.alias_dialog, null)
        tryVerify(() => dialog === null || !dialog.visible)
    }

    function test_a_recorder_without_alias_sends_an_empty_one() {
        open_for(1)
        compare(field.text, "")
        compare(field.placeholderText, "Alias urządzenia (max 32 znaki)")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(probe.calls, [["rename_device", "10:20:30:40:50:6F", ""]])
    }

    function test_cancel_and_enter_send_nothing() {
        open_for(0)
        keyClick("x")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Escape)
        // Clicks inside and outside leave it open.
        mouseClick(dialog.contentItem, 5, 5)
        mouseClick(test_case, 3, 3)
        verify(dialog.visible)
        compare(page.alias_dialog, dialog)
        mouseClick(child(dialog.contentItem, "cancel_button"))
        compare(page.alias_dialog, null)
        compare(probe.calls, [])
        compare(DevicesData.alias_dialog_mac, "A4:CF:12:0B:3C:7E")
        compare(DevicesData.alias_dialog_alias, "Brama")
        // Opening again starts from the stored alias.
        open_for(0)
        compare(field.text, "Brama")
    }

    function test_typing_stops_at_32_characters() {
        open_for(1)
        for (let i = 0; i < 31; ++i)
            keyClick("a")
        compare(field.text.length, 31)
        keyClick("b")
        compare(field.text, repeat("a", 31) + "b")
        keyClick("c")
        keyClick(Qt.Key_Space)
        compare(field.text, repeat("a", 31) + "b")
        // Typing over a selection is refused as well at 32.
        field.select(0, 2)
        keyClick("d")
        compare(field.text, repeat("a", 31) + "b")
        compare(dialog.new_alias, field.text)
    }

    function test_editing_keys_pass_a_full_field() {
        open_for(1)
        for (let i = 0; i < 32; ++i)
            keyClick("a")
        compare(field.text.length, 32)
        keyClick(Qt.Key_Backspace)
        compare(field.text.length, 31)
        keyClick("z")
        compare(field.text.length, 32)
        keyClick(Qt.Key_Home)
        keyClick(Qt.Key_Delete)
        compare(field.text, repeat("a", 30) + "z")
        keyClick(Qt.Key_End)
        keyClick("y")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Backspace)
        compare(field.text, repeat("a", 30) + "y")
        compare(dialog.new_alias, field.text)
    }

    function test_characters_are_counted_as_clusters_data() {
        return [
            { tag: "combining accent", unit: "e\u0301" },
            { tag: "emoji with skin tone", unit: "\uD83D\uDC4D\uD83C\uDFFD" },
            { tag: "flag", unit: "\uD83C\uDDF5\uD83C\uDDF1" },
        ]
    }
    function test_characters_are_counted_as_clusters(data) {
        open_for(1)
        field.insert(0, repeat(data.unit, 31))
        verify(field.text.length > 31)
        // One more character, one cluster of several code points, still fits.
        verify(!field.swallows(press(data.unit)))
        verify(!field.swallows(press("a")))
        field.insert(field.length, data.unit)
        verify(field.swallows(press(data.unit)))
        verify(field.swallows(press("a")))
        // Two characters in one key text are not judged.
        verify(!field.swallows(press("ab")))
        verify(!field.swallows(press("")))
        verify(!field.swallows(press("\b", Qt.Key_Backspace)))
    }

    function test_pasting_is_not_limited() {
        open_for(1)
        clipboard_source.text = repeat("x", 40)
        clipboard_source.selectAll()
        clipboard_source.copy()
        field.forceActiveFocus()
        field.paste_clipboard()
        compare(field.text.length, 40)
        compare(dialog.new_alias, repeat("x", 40))
        // The paste shortcut is a key with one character: refused once full.
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(field.text.length, 40)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(probe.calls, [["rename_device", "10:20:30:40:50:6F", repeat("x", 40)]])
    }

    function test_the_paste_shortcut_passes_below_the_limit() {
        open_for(1)
        clipboard_source.text = repeat("q", 35)
        clipboard_source.selectAll()
        clipboard_source.copy()
        field.forceActiveFocus()
        keyClick("a")
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(field.text, "a" + repeat("q", 35))
        // Cut still works on a full field.
        field.select(0, 10)
        keyClick(Qt.Key_X, Qt.ControlModifier)
        compare(field.text.length, 26)
        compare(dialog.new_alias, field.text)
    }

    function test_field_and_buttons_are_announced() {
        open_for(0)
        compare(field.Accessible.role, Accessible.EditableText)
        compare(child(dialog.contentItem, "confirm_button").Accessible.name, "Zapisz")
        compare(child(dialog.contentItem, "cancel_button").Accessible.name, "Anuluj")
        compare(child(dialog.contentItem, "dialog_frame_title").Accessible.name, "Zmień alias urządzenia")
    }
}
