import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Tokens
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "DeleteTokenDialog"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; TokensPage {} }

    property Item page: null
    property Popup dialog: null

    function open(row) {
        page = createTemporaryObject(page_component, test_case, { x: 100, y: 20, width: 800, height: 680 })
        const view = findChild(page, "table_view")
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        mouseClick(findChild(page, "delete_button"))
        dialog = page.delete_dialog
        verify(dialog !== null && dialog.opened)
        waitForRendering(page)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        TokensData.token_filter = ""
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", "Łukasz Żak"]])
        probe.set_event_counts({ "0A1B": 164, "FF00": 1 })
        probe.clear()
    }

    function test_layout() {
        open(0)
        compare([dialog.x, dialog.y, dialog.width, dialog.height], [230, 230, 340, 220])
        compare(child("dialog_header").title, "Usuń token")
        compare(H.rect_in(dialog, child("dialog_header")), { x: 14, y: 14, width: 312, height: 30 })
        const message = child("message_text")
        compare(message.text, "Czy na pewno usunąć ten token?\nZostanie też odpięty od pracownika.\n"
                + "Zostaną też usunięte zdarzenia tej karty: 164.")
        compare(message.horizontalAlignment, Text.AlignHCenter)
        compare(message.lineCount, 3)
        const token = child("token_text")
        compare(token.text, "0A1B")
        compare([token.font.pixelSize, token.font.weight], [14, Font.Bold])
        compare(token.horizontalAlignment, Text.AlignHCenter)
        // the buttons at the bottom; the two text rows share the height left equally
        const confirm = H.rect_in(dialog, child("confirm_button"))
        const cancel = H.rect_in(dialog, child("cancel_button"))
        compare([confirm.x, confirm.y, confirm.height, cancel.y], [14, 176, 30, 176])
        compare(cancel.x + cancel.width, 326)
        const m = H.rect_in(dialog, child("message_row"))
        const t = H.rect_in(dialog, child("token_line"))
        compare(m.y, 54)
        compare(t.y, m.y + m.height + 10)
        compare(t.y + t.height + 10, 176)
        fuzzyCompare(m.height - message.implicitHeight, t.height - token.implicitHeight, 1)
        compare(H.rect_in(dialog, message).y, m.y)
        compare(H.rect_in(dialog, token).y, t.y)
        compare([child("confirm_button").text, child("cancel_button").text], ["Usuń token", "Anuluj"])
    }

    function test_looks() {
        open(0)
        const panel = findChild(dialog.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(child("message_text").color, dark ? "#e8e8e8" : "#000000")
            compare(child("token_text").color, dark ? "#e8e8e8" : "#000000")
        }
    }

    function test_confirm_deletes_the_row_chosen() {
        open(2)
        compare(child("token_text").text, "FF00")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_token", "FF00"]])
        compare(page.delete_dialog, null)
    }

    function test_the_cards_events_are_counted_data() {
        return [
            { tag: "many", row: 0, count: 164 },
            { tag: "none", row: 1, count: 0 },
            { tag: "one", row: 2, count: 1 },
        ]
    }
    function test_the_cards_events_are_counted(data) {
        open(data.row)
        verify(child("message_text").text.endsWith("\nZostaną też usunięte zdarzenia tej karty: " + data.count + "."))
    }

    function test_card_taken_at_opening() {
        open(0)
        // a snapshot puts another card at that place while the dialog is open
        probe.load_rows([["0C2D", ""], ["FF00", "Łukasz Żak"]])
        probe.set_event_counts({ "0C2D": 5, "FF00": 1 })
        TokensData.selected_token_index = 0
        compare(child("token_text").text, "0A1B")
        verify(child("message_text").text.endsWith(": 164."))
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_token", "0A1B"]])
    }

    function test_filtered_table_gives_its_row() {
        TokensData.token_filter = "żak"
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", "Łukasz Żak"]])
        open(0)
        compare(child("token_text").text, "FF00")
    }

    function test_cancel_and_keys() {
        open(1)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Return)
        mouseClick(test_case, 5, 5)
        verify(dialog.opened)
        mouseClick(child("cancel_button"))
        compare(page.delete_dialog, null)
        compare(probe.calls, [])
    }
}
