import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports
import "../../common/table_rows.js" as TableRows

// The preview after a new preview replaced a long one (a picked worker, a
// period, a device type all bring one) seen from the end of the long one and
// from its middle: it shows the rows it holds from the first, read back from
// its cells, and the mouse wheel keeps it within them; no row stays chosen.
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

    function test_rows_shown_after_a_new_preview_data() {
        return [{ tag: "from the end", from: "end" }, { tag: "from the middle", from: "middle" }]
    }
    function test_rows_shown_after_a_new_preview(data) {
        const page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        waitForRendering(page)
        const table = child(page, "preview_table")
        const view = table.view
        for (const kept of [25, 6, 0]) {
            const what = kept + " rows"
            probe.load_generated_preview(long_list)
            tryCompare(view, "rows", long_list)
            waitForRendering(table)
            const target = data.from === "end" ? long_list - 1 : 60
            view.positionViewAtRow(target, data.from === "end" ? TableView.AlignBottom : TableView.AlignTop)
            tryVerify(() => TableRows.placed(view, target))
            mouseClick(view.cell_item(0, target))
            compare(ReportsData.selected_report_row, target)

            probe.load_generated_preview(kept)
            compare(ReportsData.report_rows.row_count, kept, what)
            compare(ReportsData.selected_report_row, -1, what)
            waitForRendering(table)
            verify(problem(table) === "", what + ": " + problem(table))
            // a new preview starts at its first row
            if (kept > 0)
                compare(probe.shown_rows(table).rows[0].row, 0, what)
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
