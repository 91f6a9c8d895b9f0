import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports
import "../../common/table_rows.js" as TableRows

// Through the real shell handlers, the real database worker and the real
// report engine (events from January to March 2025, today 15 March 2025):
// after End, the preview of another worker or period is shown from its
// first row once the worker's answer lands; the answer to the choice shown
// leaves the view where it stands.
TestCase {
    id: test_case
    name: "PreviewChoiceEndToEnd"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; ReportsPage {} }

    readonly property int slow: 60000

    SignalSpy {
        id: answers
        target: ReportsData
        signalName: "report_rows_changed"
    }
    // Snapshots counted as they land, and how many had landed when the worker
    // answered the question settle() asks.
    SignalSpy {
        id: snapshots
        target: EventsData
        signalName: "events_changed"
    }
    property int snapshots_at_answer: -1
    Connections {
        target: EventsData.worker_tokens
        function onModelReset() {
            if (test_case.snapshots_at_answer < 0)
                test_case.snapshots_at_answer = snapshots.count
        }
    }
    // Until the worker has answered everything asked so far: it answers in
    // order, so no preview asked before is still on its way.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, slow,
                  "the worker's answer and the snapshot after it")
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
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
    // The rows the view shows whole or in part: { row, top } each.
    function rows_shown(table) {
        const view = table.view
        const out = []
        for (let row = Math.max(view.topRow, 0); view.topRow >= 0 && row <= view.bottomRow; ++row) {
            const cell = view.cell_item(0, row)
            if (cell === null)
                continue
            const top = cell.mapToItem(view, 0, 0).y
            if (top + cell.height > 0 && top < view.height)
                out.push({ row: row, top: top })
        }
        return out
    }
    function first_rows_shown(table) {
        const rows = rows_shown(table)
        return rows.length > 0 && rows[0].row === 0 && Math.abs(rows[0].top) <= 1
    }
    // End on the preview: its last row chosen and in view; where the view then stands.
    function press_end(table) {
        const view = table.view
        view.forceActiveFocus()
        keyClick(Qt.Key_End)
        const last = ReportsData.report_rows.row_count - 1
        compare(ReportsData.selected_report_row, last)
        tryVerify(() => TableRows.placed(view, last) && !view.moving)
        return { y: view.contentY, top: view.topRow }
    }
    function shows(worker, rows) {
        return () => ReportsData.report_worker_name === worker && ReportsData.report_rows.row_count === rows
            && ReportsData.report_rows.cell(0, 0) === worker
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_a_new_choice_starts_at_its_first_row() {
        tryVerify(() => ReportsData.report_worker_names.count === 5, slow)
        ReportsData.report_device_type = 0
        const page = createTemporaryObject(page_component, test_case, { width: 800, height: 700 })
        waitForRendering(page)
        const table = child(page, "preview_table")
        pick(child(page, "device_combo"), "720")
        pick(child(page, "worker_combo"), "Jan Kowalski")
        // 21 working days of March, three entries a day
        mouseClick(child(page, "current_month_button"))
        tryVerify(shows("Jan Kowalski", 63), slow)
        settle()

        // another worker
        press_end(table)
        pick(child(page, "worker_combo"), "Anna Nowak")
        tryVerify(shows("Anna Nowak", 63), slow)
        settle()
        tryVerify(() => first_rows_shown(table), 5000, JSON.stringify(rows_shown(table)))
        compare(ReportsData.selected_report_row, -1)

        // the same worker again: its answer replaces the rows where the view stands
        const at = press_end(table)
        answers.clear()
        pick(child(page, "worker_combo"), "Anna Nowak")
        tryVerify(() => answers.count > 0, slow)
        settle()
        verify(shows("Anna Nowak", 63)())
        verify(Math.abs(table.view.contentY - at.y) <= 1, table.view.contentY + " against " + at.y)
        compare(table.view.topRow, at.top)

        // another period: 20 working days of February
        press_end(table)
        mouseClick(child(page, "previous_month_button"))
        tryVerify(() => child(page, "from_button").text === "01-02-2025" && shows("Anna Nowak", 60)(), slow)
        tryVerify(() => first_rows_shown(table), 5000, JSON.stringify(rows_shown(table)))
    }
}
