import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers
import "../../common/table_rows.js" as TableRows

// The workers table after its rows change by each way they can (a snapshot,
// the filter) from the end of a long list and from its middle: it shows the
// rows it holds, read back from its cells (rows of one, two and three lines),
// and the mouse wheel keeps it within them; no row stays chosen.
TestCase {
    id: test_case
    name: "WorkersTableRows"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; WorkersPage {} }

    readonly property int long_list: 133

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    // `count` workers, the first `kept` of them in the department the filter finds.
    function rows(count, kept) {
        return TableRows.texts(count, i => ["Imię" + (i + 1) + " Nazwisko" + (i + 1), "Operator",
                                            i < kept ? "Magazyn" : "Biuro",
                                            TableRows.texts(i % 3, t => "04A1B2" + (1000 + i * 3 + t)).join("\n")])
    }
    function filter(page, text) {
        const field = child(page, "filter_field")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        probe.type_text(field, text)
        compare(WorkersData.worker_filter, text)
    }

    function init() {
        failOnWarning(/.?/)
        WorkersData.worker_filter = ""
    }

    function test_rows_shown_after_a_change_data() {
        const out = []
        for (const way of ["snapshot", "filter"])
            for (const from of ["end", "middle"])
                out.push({ tag: way + " from the " + from, way: way, from: from })
        return out
    }
    function test_rows_shown_after_a_change(data) {
        const page = createTemporaryObject(page_component, test_case, { width: 900, height: 600 })
        waitForRendering(page)
        const table = child(page, "workers_table")
        const view = table.view
        for (const kept of [25, 6, 0]) {
            const what = kept + " rows"
            if (data.way === "filter")
                filter(page, "")
            probe.load_rows(rows(long_list, kept))
            tryCompare(view, "rows", long_list)
            waitForRendering(table)
            const target = data.from === "end" ? long_list - 1 : 60
            view.positionViewAtRow(target, data.from === "end" ? TableView.AlignBottom : TableView.AlignTop)
            // once there: the view may move to it in steps
            tryVerify(() => TableRows.placed(view, target))
            mouseClick(view.cell_item(0, target))
            compare(WorkersData.selected_worker_index, target)

            if (data.way === "snapshot")
                probe.load_rows(rows(kept, kept))
            else
                filter(page, "Magazyn")
            const expected = rows(kept, kept).map(r => r[0])
            compare(WorkersData.visible_workers.row_count, kept, what)
            compare(WorkersData.selected_worker_index, -1, what)
            waitForRendering(table)
            verify(TableRows.problem(probe, table, expected) === "", what + ": "
                   + TableRows.problem(probe, table, expected))
            for (const notches of [-3, 5, -8]) {
                mouseWheel(view, view.width / 2, view.height / 2, 0, notches * 120)
                // checked once the view is at rest, where the wheel left it
                tryVerify(() => !view.moving && !view.flicking)
                const problem = TableRows.problem(probe, table, expected)
                verify(problem === "", what + ", wheel " + notches + ": " + problem)
            }
        }
    }

    // PageUp and PageDown move the page's worker by the rows the table shows
    // whole (of one to three lines), the table following, and stop at the
    // first and the last worker; the row buttons act on the row reached.
    function test_page_keys_move_the_worker() {
        const page = createTemporaryObject(page_component, test_case, { width: 900, height: 600 })
        waitForRendering(page)
        const view = child(page, "workers_table").view
        // put in place at once, so each page is counted where the view stopped
        view.animate = false
        probe.load_rows(rows(long_list, 0))
        tryCompare(view, "rows", long_list)
        tryVerify(() => view.cell_item(0, 0) !== null)
        mouseClick(view.cell_item(0, 0))
        compare(WorkersData.selected_worker_index, 0)
        const last = long_list - 1
        let row = 0
        const steps = [Qt.Key_PageDown, Qt.Key_PageDown, Qt.Key_PageUp, Qt.Key_End, Qt.Key_PageDown, Qt.Key_PageUp,
                       Qt.Key_Home, Qt.Key_PageUp]
        for (const key of steps) {
            const shown = TableRows.whole_rows(view)
            verify(shown >= 5, shown + " rows shown whole")
            if (key === Qt.Key_PageDown)
                row = Math.min(row + shown, last)
            else if (key === Qt.Key_PageUp)
                row = Math.max(row - shown, 0)
            else
                row = key === Qt.Key_End ? last : 0
            keyClick(key)
            compare(WorkersData.selected_worker_index, row, "after key " + key + ", " + shown + " rows shown")
            tryVerify(() => TableRows.placed(view, row), 5000, "row " + row + " in view")
            verify(child(page, "edit_button").enabled)
            verify(view.cell_item(0, row).current)
        }
        compare(row, 0)
    }
}
