import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "../../common/table_rows.js" as TableRows

// The events table after its rows change by each way they can (a snapshot,
// the period, the worker filter) from the end of a long list and from its
// middle: it shows the rows it holds, read back from its cells, and the
// mouse wheel keeps it within them; no row stays chosen. After End, the rows
// of another choice are shown from the first, while a snapshot of the same
// choice leaves the view where it stands.
TestCase {
    id: test_case
    name: "EventsTableRows"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    readonly property int long_list: 133

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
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
    function two(v) {
        return (v < 10 ? "0" : "") + v
    }
    // `long_list` events, newest first: the `kept` newest in January 2025
    // and of Jan Kowalski, the others in December 2024 and of Anna Nowak
    // (for the worker filter) or, for the other ways, all of one month and
    // each of its own worker.
    function events(kept, way) {
        const out = []
        for (let i = 0; i < long_list; ++i) {
            const january = way !== "period" || i < kept
            const minute = long_list - i
            const worker = way === "worker" ? (i < kept ? "Jan Kowalski" : "Anna Nowak") : "Pracownik " + (i + 1)
            out.push({ id: long_list - i, worker: worker, token: "",
                       at: (january ? "2025-01-20" : "2024-12-20") + "T" + two(8 + Math.floor(minute / 60)) + ":"
                           + two(minute % 60) + ":00Z", marker: "Start", source: "APP", model: -1 })
        }
        return out
    }
    function names_of(list) {
        return list.map(e => e.worker)
    }

    function init() {
        failOnWarning(/.?/)
        probe.set_today(15, 1, 2025)
        EventsData.filter_date_from = Calendar.date(1, 12, 2024)
        EventsData.filter_date_to = Calendar.date(31, 1, 2025)
        EventsData.filter_worker_name = "wszyscy"
        EventsData.filter_device_type = 0
        EventsData.filter_event_kind_index = 0
    }

    function check(table, expected, what) {
        const problem = TableRows.problem(probe, table, expected)
        verify(problem === "", what + ": " + problem)
    }

    function test_rows_shown_after_a_change_data() {
        const out = []
        for (const way of ["snapshot", "period", "worker"])
            for (const from of ["end", "middle"])
                out.push({ tag: way + " from the " + from, way: way, from: from })
        return out
    }
    function test_rows_shown_after_a_change(data) {
        const page = createTemporaryObject(page_component, test_case, { width: 900, height: 600 })
        waitForRendering(page)
        const table = child(page, "events_table")
        const view = table.view
        for (const kept of [25, 6, 0]) {
            const what = kept + " rows"
            // the long list, scrolled
            const stored = events(kept, data.way)
            if (data.way === "snapshot")
                probe.load_events(events(long_list, data.way), ["Jan Kowalski"])
            else
                probe.load_events(stored, ["Jan Kowalski", "Anna Nowak"])
            if (data.way === "worker")
                pick(child(page, "worker_filter"), "wszyscy")
            if (data.way === "period")
                mouseClick(child(page, "all_dates_button"))
            tryCompare(view, "rows", long_list)
            waitForRendering(table)
            const target = data.from === "end" ? long_list - 1 : 60
            view.positionViewAtRow(target, data.from === "end" ? TableView.AlignBottom : TableView.AlignTop)
            // once there: the view may move to it in steps
            tryVerify(() => TableRows.placed(view, target))
            mouseClick(view.cell_item(0, target))
            compare(EventsData.selected_event_index, target)

            // the change
            if (data.way === "snapshot")
                probe.load_events(stored.slice(0, kept), ["Jan Kowalski"])
            else if (data.way === "period")
                mouseClick(child(page, "current_month_button"))
            else
                pick(child(page, "worker_filter"), "Jan Kowalski")
            const expected = names_of(stored.slice(0, kept))
            compare(EventsData.events.row_count, kept, what)
            compare(EventsData.selected_event_index, -1, what)
            waitForRendering(table)
            check(table, expected, what)
            // the wheel moves within the rows, never past them
            for (const notches of [-3, 5, -8]) {
                mouseWheel(view, view.width / 2, view.height / 2, 0, notches * 120)
                // checked once the view is at rest, where the wheel left it
                tryVerify(() => !view.moving && !view.flicking)
                check(table, expected, what + ", wheel " + notches)
            }
        }
    }

    // `long_list` events, newest first, of two workers in turn, January 2025
    // for the newest 70 and December 2024 for the rest, on 710 and 720
    // recorders, with a system event every tenth.
    function mixed_events() {
        const out = []
        for (let i = 0; i < long_list; ++i) {
            const minute = long_list - i
            out.push({ id: long_list - i, worker: i % 2 ? "Anna Nowak" : "Jan Kowalski", token: "",
                       at: (i < 70 ? "2025-01-20" : "2024-12-20") + "T" + two(8 + Math.floor(minute / 60)) + ":"
                           + two(minute % 60) + ":00Z", type: i % 10 === 5 ? "PowerON" : "RFID",
                       marker: "Start", source: "USB", model: i % 3 ? 720 : 710 })
        }
        return out
    }
    function first_rows_shown(table) {
        const rows = probe.shown_rows(table).rows
        return rows.length > 0 && rows[0].row === 0 && Math.abs(rows[0].top) <= 1
    }

    function test_a_new_choice_starts_at_its_first_rows_data() {
        const stored = mixed_events()
        // another program adds the newest event; a correction retires one and stores its own
        const added = [{ id: 500, worker: "Anna Nowak", token: "", at: "2025-01-31T18:00:00Z", marker: "Stop",
                         source: "USB", model: 720 }].concat(stored)
        const corrected = stored.map(e => Object.assign({}, e))
        corrected[40].source = "DELETED"
        corrected.splice(40, 0, Object.assign({}, stored[40], { id: 501, marker: "Stop", source: "APP",
                                                                 model: -1 }))
        return [
            { tag: "a worker", change: () => pick(child(page_under_test, "worker_filter"), "Jan Kowalski"),
              first: true },
            { tag: "a preset", change: () => mouseClick(child(page_under_test, "current_month_button")),
              first: true },
            { tag: "Wszystkie from a shorter list", month_only: true, first: true,
              change: () => mouseClick(child(page_under_test, "all_dates_button")) },
            { tag: "a device type", change: () => pick(child(page_under_test, "device_type_filter"), "720"),
              first: true },
            { tag: "the kinds", change: () => pick(child(page_under_test, "event_kind_filter"), "Wszystkie"),
              first: true },
            { tag: "another program's change", change: () => probe.load_events(added, ["Jan Kowalski", "Anna Nowak"]),
              first: false },
            { tag: "a correction", change: () => probe.load_events(corrected, ["Jan Kowalski", "Anna Nowak"]),
              first: false },
            { tag: "the same preset again", month_only: true, first: false,
              change: () => mouseClick(child(page_under_test, "current_month_button")) },
        ]
    }
    property Item page_under_test: null
    function test_a_new_choice_starts_at_its_first_rows(data) {
        probe.load_events(mixed_events(), ["Jan Kowalski", "Anna Nowak"])
        if (data.month_only) {
            EventsData.filter_date_from = Calendar.date(1, 1, 2025)
            probe.snapshot()
        }
        page_under_test = createTemporaryObject(page_component, test_case, { width: 900, height: 600 })
        waitForRendering(page_under_test)
        const table = child(page_under_test, "events_table")
        const view = table.view
        const rows_before = EventsData.events.row_count
        verify(rows_before > 40, "a list longer than the view: " + rows_before)

        // End: the last row chosen and in view
        view.forceActiveFocus()
        keyClick(Qt.Key_End)
        compare(EventsData.selected_event_index, rows_before - 1)
        tryVerify(() => TableRows.placed(view, rows_before - 1) && !view.moving)
        const top_before = view.topRow
        const y_before = view.contentY

        data.change()
        verify(EventsData.events.row_count > 20, "still more rows than the view shows")
        compare(EventsData.selected_event_index, -1)
        waitForRendering(table)
        if (data.first) {
            tryVerify(() => first_rows_shown(table), 5000, JSON.stringify(probe.shown_rows(table)))
        } else {
            // give or take the fraction of a pixel a relayout rounds away
            verify(Math.abs(view.contentY - y_before) <= 1, view.contentY + " against " + y_before)
            compare(view.topRow, top_before)
        }
        const problem = TableRows.problem(probe, table, probe.column(0))
        verify(problem === "", problem)
        // the keyboard goes on from no row, as on a new page
        view.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(EventsData.selected_event_index, 0)
    }
}
