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
        probe.set_delete_counts([])
        probe.clear()
    }

    readonly property string cascade_line: "Zostaną też usunięte karty pracownika (%1) i wszystkie jego zdarzenia (%2)."
    readonly property string namesakes_line: "W rejestrze jest %1 pracowników o tych samych danych; zostaną usunięci wszyscy."
    // [workers, cards, events] for the row of w2.
    function count_w2(counts) {
        probe.set_delete_counts([[w2[0], w2[1], w2[2]].concat(counts)])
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

    function test_says_what_goes_with_it_data() {
        return [
            { tag: "only itself", counts: [1, 0, 0], lines: [] },
            { tag: "no row of its own", counts: [0, 0, 0], lines: [] },
            { tag: "events without cards", counts: [1, 0, 4], lines: [cascade_line.arg(0).arg(4)] },
            { tag: "cards without events", counts: [1, 2, 0], lines: [cascade_line.arg(2).arg(0)] },
            { tag: "namesakes, nothing else", counts: [2, 0, 0], lines: [namesakes_line.arg(2)] },
            { tag: "namesakes with cards and events", counts: [2, 3, 117],
              lines: [cascade_line.arg(3).arg(117), namesakes_line.arg(2)] },
            { tag: "large numbers", counts: [12, 250, 1234567],
              lines: [cascade_line.arg(250).arg(1234567), namesakes_line.arg(12)] },
        ]
    }
    function test_says_what_goes_with_it(data) {
        // Another row's counts are not this row's.
        probe.set_delete_counts([[w2[0], w2[1], w2[2]].concat(data.counts), [w1[0], w1[1], w1[2], 5, 5, 5]])
        open_on(1)
        const notes = ["cascade_note", "namesakes_note"].map(n => child(n)).filter(n => n.visible)
        compare(notes.map(n => n.text), data.lines)

        // Grown by exactly its lines, each whole between the summary and the buttons.
        let extra = 0
        let top = H.rect_in(dialog, child("department_row"))
        for (const n of notes) {
            const r = H.rect_in(dialog, n)
            compare([r.x, r.width], [14, 312])
            const t = n.text_item
            verify(r.height >= t.contentHeight, n.objectName + " is cut")
            verify(t.contentWidth <= r.width && t.width === r.width, n.objectName + " runs past the dialog")
            verify(t.lineCount >= 1)
            fuzzyCompare(r.y, top.y + top.height + 10, 1)
            top = r
            extra += Math.ceil(t.contentHeight) + 10
        }
        compare(dialog.height, 280 + extra)
        const c = H.rect_in(dialog, child("confirm_button"))
        fuzzyCompare(c.y, top.y + top.height + 10, 1)
        compare(c.y + 30, dialog.height - 14)
        // The Part's layout otherwise: the header and the three rows as without the lines.
        const tops = [54, 114 + 2 / 3, 175 + 1 / 3]
        const rows = ["name_row", "position_row", "department_row"]
        for (let i = 0; i < 3; ++i) {
            fuzzyCompare(H.rect_in(dialog, child(rows[i])).y, tops[i], 1)
            fuzzyCompare(child(rows[i]).height, 50 + 2 / 3, 1)
        }

        // Deleting still names only the row's three values.
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["delete_worker", "Anna Nowak", "Kowal", "Produkcja"]])
    }

    function test_counts_taken_at_opening() {
        count_w2([2, 3, 117])
        open_on(1)
        const before = [child("cascade_note").text, child("namesakes_note").text, dialog.height]
        // A snapshot landing while it is open: other counts, other rows.
        count_w2([1, 0, 0])
        probe.load_rows([w2, w1])
        compare([child("cascade_note").text, child("namesakes_note").text, dialog.height], before)
        verify(child("cascade_note").visible && child("namesakes_note").visible)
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
        count_w2([2, 3, 117])
        open_on(1)
        const panel = findChild(dialog.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            for (const r of ["name_row", "position_row", "department_row"]) {
                compare(findChild(child(r), "row_label").color, dark ? "#e8e8e8" : "#000000")
                compare(findChild(child(r), "row_value").color, dark ? "#e8e8e8" : "#000000")
            }
            for (const n of ["cascade_note", "namesakes_note"])
                compare(child(n).text_item.color, dark ? "#e8e8e8" : "#000000")
        }
    }
}
