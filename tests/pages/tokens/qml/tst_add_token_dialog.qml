import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Tokens
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "AddTokenDialog"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; TokensPage {} }

    property Item page: null
    property Popup dialog: null

    SignalSpy { id: activations; signalName: "activated" }

    function open() {
        page = createTemporaryObject(page_component, test_case, { x: 100, y: 20, width: 800, height: 680 })
        mouseClick(findChild(page, "add_button"))
        dialog = page.add_dialog
        verify(dialog !== null && dialog.opened)
        waitForRendering(page)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function type_token(text) {
        mouseClick(child("token_field"))
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function pick(index) {
        const picker = child("worker_picker")
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        picker.currentIndex = index
        picker.activated(index)
        picker.popup.close()
        tryVerify(() => !picker.popup.visible)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        TokensData.token_filter = ""
        probe.load_rows([["0A1B", "Jan Kowalski"], ["04A1B2C30D", ""]])
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        probe.clear()
    }

    function test_layout() {
        open()
        compare([dialog.x, dialog.y, dialog.width, dialog.height], [230, 210, 340, 260])
        compare(child("dialog_header").title, "Dodaj token")
        compare(H.rect_in(dialog, child("dialog_header")), { x: 14, y: 14, width: 312, height: 30 })
        const rows = [["worker_row", "Pracownik", "worker_picker"], ["token_row", "Token", "token_field"]]
        for (let i = 0; i < 2; ++i) {
            const row = child(rows[i][0])
            compare(H.rect_in(dialog, row), { x: 14, y: 54 + 44 * i, width: 312, height: 34 })
            compare([row.border.width, row.radius, row.color], [1, 4, "#00000000"])
            const label = findChild(row, "row_label")
            compare(label.text, rows[i][1])
            compare(H.rect_in(dialog, label), { x: 16, y: 56 + 44 * i, width: 110, height: 30 })
            compare(H.rect_in(dialog, child(rows[i][2])), { x: 136, y: 56 + 44 * i, width: 188, height: 30 })
        }
        const field = child("token_field")
        compare(field.text, "")
        compare(field.placeholderText, "maks. 12 znaków 0-9 A-F")
        compare(child("worker_picker").displayText, "Jan Kowalski")
        const confirm = H.rect_in(dialog, child("confirm_button"))
        const cancel = H.rect_in(dialog, child("cancel_button"))
        compare([child("confirm_button").text, child("cancel_button").text], ["Dodaj token", "Anuluj"])
        compare([confirm.x, confirm.y, confirm.height, cancel.y], [14, 142, 30, 142])
        compare(cancel.x, confirm.x + confirm.width + 10)
        compare(cancel.x + cancel.width, 326)
        fuzzyCompare(confirm.width - cancel.width,
                     child("confirm_button").implicitWidth - child("cancel_button").implicitWidth, 0.01)
        verify(!child("token_field").activeFocus)
    }

    // A letter typed into the worker picker reaches the next name that
    // starts with it, however its letters are stored, namesakes each in
    // turn; the letter of the name shown does nothing. The name is sent as stored.
    function test_worker_picker_typed_letters() {
        probe.load_names(H.typed_names)
        open()
        const picker = child("worker_picker")
        compare([picker.currentIndex, picker.displayText], [0, "Jan Kowalski"])
        activations.target = picker
        activations.clear()
        picker.forceActiveFocus()
        for (const [typed, index, name, count] of [["j", 4, "Jan Kowalski", 1], ...H.typed_steps(1)]) {
            probe.type_text(picker, typed)
            compare([picker.currentIndex, picker.displayText, activations.count], [index, name, count], typed)
        }
        type_token("0123")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_token", "0123", H.stored]])
    }

    function test_looks_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_looks(data) {
        probe.use_dark(data.dark)
        open()
        mouseClick(child("confirm_button"))
        const panel = findChild(dialog.background, "dialog_card")
        for (const dark of [data.dark, !data.dark]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(panel.radius, 8)
            for (const row of ["worker_row", "token_row"])
                compare(findChild(child(row), "row_label").color, dark ? "#e8e8e8" : "#000000")
            compare(child("token_row").border.color, "#ff5722")
            compare(child("worker_row").border.color, "#00000000")
            tryVerify(() => Qt.colorEqual(child("token_field").palette.base, dark ? "#262626" : "#ffffff"))
        }
    }

    function test_confirm_data() {
        return [
            { tag: "typed in small letters: passed on as typed", typed: "ab12", sent: ["ab12", "Jan Kowalski"] },
            { tag: "one digit is enough", typed: "7", sent: ["7", "Jan Kowalski"] },
            { tag: "only hex digits get in", typed: "0g1x-2 z", sent: ["012", "Jan Kowalski"] },
            { tag: "twelve digits at most", typed: "0123456789ABCDEF", sent: ["0123456789AB", "Jan Kowalski"] },
            { tag: "empty: refused", typed: "", refused: true },
            { tag: "nothing typable typed: refused as empty", typed: "xyz", refused: true },
            { tag: "a stored number: refused", typed: "0A1B", refused: true },
            { tag: "a stored number in small letters: refused", typed: "04a1b2c30d", refused: true },
            { tag: "part of a stored number is another", typed: "04A1B2C30", sent: ["04A1B2C30", "Jan Kowalski"] },
        ]
    }
    function test_confirm(data) {
        open()
        type_token(data.typed)
        mouseClick(child("confirm_button"))
        if (!data.refused) {
            compare(probe.calls, [["add_token"].concat(data.sent)])
            compare(page.add_dialog, null)
            return
        }
        compare(probe.calls, [])
        verify(dialog.opened)
        compare(child("token_row").border.color, "#ff5722")
        compare(child("worker_row").border.color, "#00000000")
        verify(child("confirm_button").enabled)
    }

    function test_mark_changes_only_on_confirm() {
        open()
        mouseClick(child("confirm_button"))
        type_token("5")
        compare(child("token_row").border.color, "#ff5722")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_token", "5", "Jan Kowalski"]])
        compare(page.add_dialog, null)
    }

    function test_worker_picked_and_followed() {
        open()
        // until a pick, the first name of each snapshot
        probe.load_names(["Zofia Wójcik", "Anna Nowak"])
        compare(child("worker_picker").displayText, "Zofia Wójcik")
        pick(1)
        compare(child("worker_picker").displayText, "Anna Nowak")
        // after a pick the pick holds
        probe.load_names(["Adam Nowy", "Anna Nowak", "Zofia Wójcik"])
        compare(dialog.selected_worker, "Anna Nowak")
        type_token("FF")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_token", "FF", "Anna Nowak"]])
    }

    function test_no_workers() {
        probe.load_names([])
        open()
        compare(child("worker_picker").displayText, "")
        compare(child("worker_picker").count, 0)
        type_token("7")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_token", "7", ""]])
    }

    function test_pasted_number_is_filtered() {
        open()
        const source = findChild(page, "filter_field")
        source.text = "04-a1 b2:c3!0d99"
        source.selectAll()
        source.copy()
        const field = child("token_field")
        mouseClick(field)
        field.paste_clipboard()
        compare(field.text, "04a1b2c30d99")
        compare(dialog.token, "04a1b2c30d99")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_token", "04a1b2c30d99", "Jan Kowalski"]])
    }

    function test_keys_and_outside_clicks_do_nothing() {
        open()
        type_token("12")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Escape)
        mouseClick(test_case, 5, 5)
        mouseClick(page, 790, 670)
        verify(dialog.opened)
        compare(probe.calls, [])
        compare(dialog.token, "12")
    }

    function test_cancel_and_reopen_start_empty() {
        open()
        mouseClick(child("confirm_button"))
        type_token("12")
        mouseClick(child("cancel_button"))
        compare(page.add_dialog, null)
        dialog = page.open_add_dialog()
        compare(child("token_field").text, "")
        compare(child("token_row").border.color, "#00000000")
        compare(probe.calls, [])
    }
}
