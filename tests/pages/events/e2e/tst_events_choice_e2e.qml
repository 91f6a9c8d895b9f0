import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "../../common/table_rows.js" as TableRows

// Through the real shell handlers and the real database worker: after End,
// the rows of another choice are shown from the first once the worker's
// answer lands, while a snapshot of the choice shown (after a correction,
// after another program's change) leaves the view where it stands. Today is
// 15 January 2025 for the shell.
TestCase {
    id: test_case
    name: "EventsChoiceEndToEnd"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    property Item page: null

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

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function column(c) {
        const out = []
        for (let r = 0; r < EventsData.events.row_count; ++r)
            out.push(EventsData.events.cell(r, c))
        return out
    }
    // Until the worker has answered everything asked so far and the snapshot
    // its loop head posts after that has landed.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, 15000,
                  "the worker's answer and the snapshot after it")
    }
    function act(action, holds) {
        action()
        tryVerify(holds, 10000, JSON.stringify(column(2)))
        settle()
        verify(holds())
    }
    function pick(combo, text) {
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        const list = combo.popup.contentItem
        const index = combo.find(text)
        verify(index >= 0, text)
        list.positionViewAtIndex(index, ListView.Contain)
        tryVerify(() => list.itemAtIndex(index) !== null)
        mouseClick(list.itemAtIndex(index))
        tryVerify(() => !combo.popup.visible)
    }
    function type_into(frame, text) {
        mouseClick(frame.field)
        frame.field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c)
    }
    function two(v) {
        return (v < 10 ? "0" : "") + v
    }
    function first_rows_shown(table) {
        const rows = probe_rows(table)
        return rows.length > 0 && rows[0].row === 0 && Math.abs(rows[0].top) <= 1
    }
    // The rows the view shows whole or in part: { row, top } each.
    function probe_rows(table) {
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
    // End on the table: its last row chosen and in view; where the view then stands.
    function press_end(table) {
        const view = table.view
        view.forceActiveFocus()
        keyClick(Qt.Key_End)
        const last = EventsData.events.row_count - 1
        compare(EventsData.selected_event_index, last)
        tryVerify(() => TableRows.placed(view, last) && !view.moving)
        return { y: view.contentY, top: view.topRow }
    }
    // Where it stood, give or take the fraction of a pixel a relayout rounds away.
    function stays(table, at, what) {
        verify(Math.abs(table.view.contentY - at.y) <= 1, what + ": " + table.view.contentY + " against " + at.y)
        compare(table.view.topRow, at.top, what)
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_a_new_choice_starts_at_its_first_rows() {
        tryVerify(() => EventsData.events.row_count === 0, 10000)
        WorkersData.add_worker("Jan", "Kowalski", "Kierowca", "Transport")
        WorkersData.add_worker("Anna", "Nowak", "Księgowa", "Biuro")
        TokensData.add_token("04A1B2C3D4", "Jan Kowalski")
        TokensData.add_token("04A1B2C3D5", "Anna Nowak")
        tryVerify(() => EventsData.worker_names.count === 3, 10000)
        // Each worker in and out on 30 days of January, and once in December.
        const readings = [["2024-12-20T08:00:00Z", "Start", "RFID", "04A1B2C3D4"],
                          ["2024-12-20T09:00:00Z", "Start", "RFID", "04A1B2C3D5"]]
        for (let d = 1; d <= 30; ++d) {
            const day = "2025-01-" + two(d) + "T"
            readings.push([day + "08:00:00Z", "Start", "RFID", "04A1B2C3D4"], [day + "16:00:00Z", "Stop", "RFID", "04A1B2C3D4"],
                          [day + "09:00:00Z", "Start", "RFID", "04A1B2C3D5"], [day + "17:00:00Z", "Stop", "RFID", "04A1B2C3D5"])
        }
        backend.record_download("A4:CF:12:0B:3C:7E", 720, readings)
        tryVerify(() => SettingsData.event_count === readings.length, 10000)
        page = createTemporaryObject(page_component, test_case, { width: 1000, height: 760 })
        const table = child(page, "events_table")
        act(() => WindowData.page_changed(Page.Events), () => EventsData.events.row_count === 120)

        // a worker: the answer lands later, and is shown from its first row
        press_end(table)
        act(() => pick(child(page, "worker_filter"), "Anna Nowak"),
            () => EventsData.events.row_count === 60 && column(0).every(n => n === "Anna Nowak"))
        tryVerify(() => first_rows_shown(table), 5000, JSON.stringify(probe_rows(table)))
        compare(EventsData.selected_event_index, -1)

        // a correction of the oldest row: the same choice, the view stays
        let at = press_end(table)
        mouseClick(child(page, "edit_button"))
        const dialog = page.edit_event_popup
        tryVerify(() => dialog !== null && dialog.opened)
        type_into(child(dialog.contentItem, "minute_frame"), "30")
        act(() => mouseClick(child(dialog.contentItem, "confirm_button")),
            () => column(2).some(d => d.endsWith("2025-01-01 09:30")))
        stays(table, at, "after a correction")

        // another program's change: the same choice, the view stays
        at = press_end(table)
        verify(backend.store_elsewhere("04A1B2C3D5", "2025-01-31T20:00:00Z", "Stop"))
        settle()
        tryVerify(() => column(2).some(d => d.endsWith("2025-01-31 20:00")), 10000)
        stays(table, at, "after another program's change")

        // the same worker picked again: the view stays
        act(() => pick(child(page, "worker_filter"), "Anna Nowak"), () => EventsData.events.row_count === 62)
        stays(table, at, "the same worker again")

        // "Wszystkie": every worker of every day, from the first row
        press_end(table)
        act(() => mouseClick(child(page, "all_dates_button")), () => EventsData.events.row_count === 124)
        tryVerify(() => first_rows_shown(table), 5000, JSON.stringify(probe_rows(table)))
        compare(backend.notices, [])
    }
}
