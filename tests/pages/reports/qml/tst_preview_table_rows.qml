import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports
import "../../common/table_rows.js" as TableRows

// The preview after an answer replaced a long one, seen from the end of the
// long one (End) and from its middle: it shows the rows it holds, read back
// from its cells, and the mouse wheel keeps it within them; no row stays
// chosen. The answer to another choice (a worker, a period, a device type)
// is shown from its first row, as are the rows emptied while it is on its
// way (M49); an answer to the same choice where the view stands.
// The worker list of the multi-worker dialog, which scrolls too, stays within
// its rows when a snapshot shortens it.
TestCase {
    id: test_case
    name: "PreviewTableRows"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; ReportsPage {} }

    readonly property int long_list: 133

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function problem(table) {
        const shown = probe.shown_rows(table)
        // every row is the worker's; the start cell of each row shown tells them apart
        for (const r of shown.rows) {
            const cell = table.view.cell_item(1, r.row)
            if (cell === null || cell.text !== ReportsData.report_rows.cell(r.row, 1))
                return "row " + r.row + " shows another start"
        }
        return TableRows.problem(probe, table, TableRows.texts(ReportsData.report_rows.row_count, () => "Jan Kowalski"))
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
    }

    function pick(combo, text) {
        const index = combo.find(text)
        verify(index >= 0, text)
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        tryVerify(() => combo.popup.contentItem.itemAtIndex(index) !== null)
        mouseClick(combo.popup.contentItem.itemAtIndex(index))
        tryVerify(() => !combo.popup.visible)
    }
    function first_rows_shown(table) {
        const rows = probe.shown_rows(table).rows
        return rows.length > 0 && rows[0].row === 0 && Math.abs(rows[0].top) <= 1
    }
    property Item page_under_test: null

    function test_rows_shown_after_an_answer_data() {
        const out = []
        const changes = [
            { tag: "another worker", first: true,
              change: () => pick(child(page_under_test, "worker_combo"), "Anna Nowak") },
            { tag: "another period", first: true,
              change: () => mouseClick(child(page_under_test, "previous_month_button")) },
            { tag: "another device type", first: true,
              change: () => pick(child(page_under_test, "device_combo"), "710") },
            { tag: "the same choice", first: false,
              change: () => pick(child(page_under_test, "worker_combo"), "Jan Kowalski") },
        ]
        for (const c of changes)
            for (const from of ["end", "middle"])
                out.push(Object.assign({}, c, { tag: c.tag + " from the " + from, from: from }))
        return out
    }
    function test_rows_shown_after_an_answer(data) {
        probe.use_preview_handler()
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        page_under_test = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        waitForRendering(page_under_test)
        const table = child(page_under_test, "preview_table")
        const view = table.view
        for (const kept of [long_list, 25, 6, 0]) {
            const what = kept + " rows"
            // the long preview of Jan Kowalski's March on 720 recorders
            ReportsData.report_worker_name = "Jan Kowalski"
            ReportsData.report_device_type = 720
            ReportsData.report_date_from = Calendar.date(1, 3, 2025)
            ReportsData.report_date_to = Calendar.date(31, 3, 2025)
            ReportsData.refresh_report()
            probe.load_generated_preview(long_list)
            tryCompare(view, "rows", long_list)
            waitForRendering(table)
            const target = data.from === "end" ? long_list - 1 : 60
            if (data.from === "end") {
                view.forceActiveFocus()
                keyClick(Qt.Key_End)
            } else {
                view.positionViewAtRow(target, TableView.AlignTop)
                tryVerify(() => TableRows.placed(view, target))
                mouseClick(view.cell_item(0, target))
            }
            compare(ReportsData.selected_report_row, target)
            // once there: the view may move to it in steps
            tryVerify(() => TableRows.placed(view, target) && !view.moving)
            const y_before = view.contentY

            data.change()
            // another choice's rows are gone at once; the same choice's stay until its answer
            compare(ReportsData.report_rows.row_count, data.first ? 0 : long_list, what)
            waitForRendering(table)
            verify(problem(table) === "", what + ", waiting: " + problem(table))
            probe.load_generated_preview(kept)
            compare(ReportsData.report_rows.row_count, kept, what)
            compare(ReportsData.selected_report_row, -1, what)
            waitForRendering(table)
            verify(problem(table) === "", what + ": " + problem(table))
            if (kept > 0 && data.first)
                tryVerify(() => first_rows_shown(table), 5000, what + ": " + JSON.stringify(probe.shown_rows(table)))
            else if (kept === long_list)
                verify(Math.abs(view.contentY - y_before) <= 1, what + ": the view stays, not " + view.contentY)
            else if (kept > 0 && data.from === "end")
                verify(TableRows.placed(view, kept - 1), what + ": still at the end")
            for (const notches of [-3, 5, -8]) {
                mouseWheel(view, view.width / 2, view.height / 2, 0, notches * 120)
                // checked once the view is at rest, where the wheel left it
                tryVerify(() => !view.moving && !view.flicking)
                verify(problem(table) === "", what + ", wheel " + notches + ": " + problem(table))
            }
        }
    }

    function test_worker_list_of_the_dialog_stays_within_its_rows() {
        probe.load_generated_names(long_list)
        const page = createTemporaryObject(page_component, test_case, { width: 800, height: 700 })
        waitForRendering(page)
        mouseClick(child(page, "multi_button"))
        const dialog = page.multi_dialog
        tryVerify(() => dialog !== null && dialog.opened)
        const list = child(dialog.contentItem, "rows_view")
        const bar = child(dialog.contentItem, "rows_scroll_bar")
        for (const kept of [25, 6, 0]) {
            probe.load_generated_names(long_list)
            tryVerify(() => list.contentHeight > list.height * 2)
            // the bar shows there is more, and goes once every row fits
            tryVerify(() => bar.visible)
            list.contentY = list.contentHeight - list.height
            waitForRendering(dialog.contentItem)
            probe.load_generated_names(kept)
            waitForRendering(dialog.contentItem)
            compare(bar.visible, kept === 25, kept + " rows")
            compare(bar.visible, list.contentHeight > list.height)
            const end = Math.max(0, list.contentHeight - list.height)
            verify(list.contentY >= -0.5 && list.contentY <= end + 0.5,
                   kept + " rows: " + list.contentY + " of 0.." + end)
            if (kept > 0) {
                const last = child(dialog.contentItem, "worker_row_" + (kept - 1))
                const bottom = last.mapToItem(list, 0, last.height).y
                verify(bottom <= list.height + 0.5, kept + " rows: the last ends at " + bottom)
                verify(kept === 25 ? bottom >= list.height - 0.5 : child(dialog.contentItem, "worker_row_0")
                       .mapToItem(list, 0, 0).y >= -0.5, kept + " rows")
            }
        }
        dialog.close()
    }
}
