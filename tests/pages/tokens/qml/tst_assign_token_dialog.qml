import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Tokens
import "dialog_helpers.js" as H
import "../../common/list_wheel.js" as ListWheel

TestCase {
    id: test_case
    name: "AssignTokenDialog"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; TokensPage {} }

    property Item page: null
    property Popup dialog: null

    SignalSpy { id: activations; signalName: "activated" }

    // Opens the dialog from the page's button for the row at `row`.
    function open(row) {
        page = createTemporaryObject(page_component, test_case, { x: 100, y: 20, width: 800, height: 680 })
        const view = findChild(page, "table_view")
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        mouseClick(findChild(page, "assign_button"))
        dialog = page.assign_dialog
        verify(dialog !== null && dialog.opened)
        waitForRendering(page)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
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
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", ""]])
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        probe.clear()
    }

    function test_layout() {
        open(1)
        compare([dialog.x, dialog.y, dialog.width, dialog.height], [230, 210, 340, 260])
        compare(child("dialog_header").title, "Przypisz token")
        compare(H.rect_in(dialog, child("dialog_header")), { x: 14, y: 14, width: 312, height: 30 })
        const rows = [["worker_row", "Pracownik", "worker_picker"], ["token_row", "Token", "token_field"]]
        for (let i = 0; i < 2; ++i) {
            const row = child(rows[i][0])
            compare(H.rect_in(dialog, row), { x: 14, y: 54 + 44 * i, width: 312, height: 34 })
            compare(findChild(row, "row_label").text, rows[i][1])
            compare(H.rect_in(dialog, child(rows[i][2])), { x: 136, y: 56 + 44 * i, width: 188, height: 30 })
        }
        compare(child("token_field").text, "0C2D")
        compare(child("token_field").placeholderText, "Token")
        compare(child("worker_picker").displayText, "\u2014 wybierz pracownika \u2014")
        compare([child("confirm_button").text, child("cancel_button").text], ["Przypisz token", "Anuluj"])
        compare(H.rect_in(dialog, child("confirm_button")).y, 142)
    }

    // A letter typed into the worker picker reaches the next name that
    // starts with it, however its letters are stored, namesakes each in
    // turn; the prompt is no name, the letter of the name shown does nothing.
    // The name is sent as stored.
    function test_worker_picker_typed_letters() {
        probe.load_names(H.typed_names)
        open(1)
        const picker = child("worker_picker")
        activations.target = picker
        activations.clear()
        picker.forceActiveFocus()
        for (const [typed, index, name, count] of [["j", 0, "Jan Kowalski", 1], ["J", 4, "Jan Kowalski", 2],
                                                   ...H.typed_steps(2)]) {
            probe.type_text(picker, typed)
            compare([picker.currentIndex, picker.displayText, activations.count], [index, name, count], typed)
        }
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["assign_token", "0C2D", H.stored]])
    }

    function test_looks() {
        open(1)
        mouseClick(child("confirm_button"))
        const panel = findChild(dialog.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(findChild(child("worker_row"), "row_label").color, dark ? "#e8e8e8" : "#000000")
            compare(child("worker_row").border.color, "#ff5722")
            compare(child("token_row").border.color, "#00000000")
        }
    }

    function test_refused_without_a_worker_until_the_next_press() {
        open(1)
        mouseClick(child("confirm_button"))
        compare(probe.calls, [])
        verify(dialog.opened)
        compare(child("worker_row").border.color, "#ff5722")
        // the mark stays after a pick, until the next press
        pick(1)
        compare(child("worker_picker").displayText, "Anna Nowak")
        compare(child("worker_row").border.color, "#ff5722")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["assign_token", "0C2D", "Anna Nowak"]])
        compare(page.assign_dialog, null)
    }

    function test_no_workers_to_pick() {
        probe.load_names([])
        open(1)
        compare(child("worker_picker").count, 0)
        mouseClick(child("confirm_button"))
        mouseClick(child("confirm_button"))
        compare(probe.calls, [])
        verify(dialog.opened)
    }

    function test_edited_number_is_sent() {
        open(2)
        compare(child("token_field").text, "FF00")
        const field = child("token_field")
        mouseClick(field)
        field.selectAll()
        for (const c of "ff01") keyClick(c)
        pick(0)
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["assign_token", "ff01", "Jan Kowalski"]])
    }

    function test_card_taken_at_opening() {
        open(1)
        pick(0)
        // a snapshot, or another row made current behind the dialog, changes nothing
        probe.load_rows([["FF00", ""], ["0C2D", ""]])
        TokensData.selected_token_index = 0
        compare(child("token_field").text, "0C2D")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["assign_token", "0C2D", "Jan Kowalski"]])
    }

    function test_filtered_table_gives_its_row() {
        TokensData.token_filter = "ff"
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", ""]])
        open(0)
        compare(child("token_field").text, "FF00")
    }

    function test_cancel_and_keys() {
        open(1)
        pick(0)
        keyClick(Qt.Key_Escape)
        mouseClick(test_case, 5, 5)
        verify(dialog.opened)
        mouseClick(child("cancel_button"))
        compare(page.assign_dialog, null)
        compare(probe.calls, [])
    }

    // The wheel scrolls the worker picker's open list above the dialog, and
    // the cards' table under both stays put: the dialog keeps the wheel
    // beside it too. The keys and Escape still act on the list alone.
    function test_the_wheel_scrolls_the_open_list() {
        probe.load_generated(100)
        const names = []
        for (let i = 0; i < 200; ++i)
            names.push("Pracownik " + String(i + 1).padStart(3, "0"))
        probe.load_names(names)
        open(2)
        const table = findChild(page, "table_view")
        verify(table.contentHeight > table.height, "a table that can scroll")
        const picker = child("worker_picker")
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        const list = picker.popup.contentItem
        waitForRendering(list)
        verify(table.contains(list.mapToItem(table, list.width / 2, list.height / 2)), "the list over the table")
        ListWheel.scroll_down_and_up(test_case, list, table, "assign dialog")
        verify(picker.popup.opened)
        keyClick(Qt.Key_Down)
        compare(picker.highlightedIndex, 1)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !picker.popup.visible)
        verify(dialog.opened)
        // beside the dialog, over the table
        const beside = table.mapToItem(page, table.width / 2, 10)
        verify(beside.y < dialog.y, "beside the dialog")
        mouseWheel(table, table.width / 2, 10, 0, -3 * 120)
        tryVerify(() => !table.moving && !table.flicking)
        compare(table.contentY, 0)
        compare(probe.calls, [])
    }
}
