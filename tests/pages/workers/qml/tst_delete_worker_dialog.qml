import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "DeleteWorkerDialog"
    width: 1000
    height: 700
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    readonly property var w1: ["Jan  Kowalski", "Kierowca", "Transport", "04A1B2C3D4"]
    readonly property var w2: ["Anna Nowak", "Kowal", "Produkcja", ""]
    readonly property var wide: ["Ewa Wiśniewska", "Starszy specjalista do spraw zaopatrzenia i logistyki", "", ""]

    Component { id: page_component; WorkersPage {} }

    property Item page: null
    property Popup dialog: null

    function open_on(row) {
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        WorkersData.selected_worker_index = row
        dialog = page.open_delete_dialog()
        verify(dialog !== null && dialog.opened)
        waitForRendering(page)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function values() {
        return ["name_row", "position_row", "department_row"].map(r => findChild(child(r), "row_value").text)
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        WorkersData.worker_filter = ""
        probe.load_rows([w1, w2, wide])
        probe.clear()
    }

    function test_layout() {
        open_on(1)
        compare(Qt.point(dialog.x, dialog.y), Qt.point(230, 160))
        compare([dialog.width, dialog.height], [340, 280])
        compare(findChild(dialog.contentItem, "dialog_header").title, "Potwierdź usunięcie")
        const labels = ["Imię i nazwisko", "Stanowisko", "Dział"]
        const tops = [54, 114 + 2 / 3, 175 + 1 / 3]
        const rows = ["name_row", "position_row", "department_row"]
        for (let i = 0; i < 3; ++i) {
            const r = H.rect_in(dialog, child(rows[i]))
            // the layout puts cells on whole pixels
            fuzzyCompare(r.y, tops[i], 1)
            fuzzyCompare(r.height, 50 + 2 / 3, 1)
            compare([r.x, r.width], [14, 312])
            compare(findChild(child(rows[i]), "row_label").text, labels[i])
            compare(child(rows[i]).border.color, "#00000000")
        }
        const c = H.rect_in(dialog, child("confirm_button"))
        const k = H.rect_in(dialog, child("cancel_button"))
        compare(child("confirm_button").text, "Usuń pracownika")
        fuzzyCompare(c.y, 236, 1)
        compare(c.y + 30, 266)
        compare([c.x, k.x + k.width, c.height], [14, 326, 30])
    }

    function test_label_and_value_share_the_row_data() {
        return [
            { tag: "short value", row: 1, row_name: "position_row" },
            { tag: "empty value", row: 1, row_name: "department_row" },
            { tag: "value wider than 188 px", row: 2, row_name: "position_row" },
        ]
    }
    function test_label_and_value_share_the_row(data) {
        open_on(data.row)
        const row = child(data.row_name)
        const label = findChild(row, "row_label")
        const value = findChild(row, "row_value")
        const a = Math.max(110, label.implicitWidth)
        const b = value.implicitWidth
        const spare = 298 - a - b
        if (spare >= 0) {
            fuzzyCompare(label.width, a + spare / 2, 1)
            fuzzyCompare(value.width, b + spare / 2, 1)
        } else {
            compare(label.width, Math.max(110, 298 - b))
            fuzzyCompare(value.width, b, 1)
            verify(b > 188)
        }
        compare(label.mapToItem(row, 0, 0).x, 2)
        fuzzyCompare(value.mapToItem(row, 0, 0).x, 2 + label.width + 10, 1)
        compare(value.wrapMode, Text.NoWrap)
        compare(value.elide, Text.ElideNone)
    }

    function test_confirm_deletes_what_it_shows() {
        open_on(0)
        compare(values(), ["Jan  Kowalski", "Kierowca", "Transport"])
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_worker", "Jan  Kowalski", "Kierowca", "Transport"]])
        compare(page.delete_dialog, null)
        compare(WorkersData.selected_worker_index, 0)
    }

    function test_filtered_and_sorted_rows() {
        WorkersData.worker_filter = "kow"
        probe.load_rows([w1, w2, wide])
        WorkersData.sort_workers(0, true)
        probe.clear()
        open_on(1)
        compare(values(), ["Jan  Kowalski", "Kierowca", "Transport"])
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_worker", "Jan  Kowalski", "Kierowca", "Transport"]])
    }

    function test_target_taken_at_opening() {
        open_on(1)
        probe.load_rows([w1])
        compare(values(), ["Anna Nowak", "Kowal", "Produkcja"])
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_worker", "Anna Nowak", "Kowal", "Produkcja"]])
    }

    function test_cancel_keys_and_outside_clicks() {
        open_on(1)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Return)
        mouseClick(test_case, 5, 5)
        mouseClick(page, 400, 300)
        verify(dialog.opened)
        mouseClick(child("cancel_button"))
        compare(page.delete_dialog, null)
        compare(probe.calls, [])
        compare(WorkersData.selected_worker_index, 1)
    }

    function test_looks() {
        open_on(1)
        const panel = findChild(dialog.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            for (const r of ["name_row", "position_row", "department_row"]) {
                compare(findChild(child(r), "row_label").color, dark ? "#e8e8e8" : "#000000")
                compare(findChild(child(r), "row_value").color, dark ? "#e8e8e8" : "#000000")
            }
        }
    }
}
