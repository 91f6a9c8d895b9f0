import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "../../common/table_rows.js" as TableRows

// The events table after its rows change by each way they can (a snapshot,
// the period, the worker filter) from the end of a long list and from its
// middle: it shows the rows it holds, read back from its cells, and the
// mouse wheel keeps it within them; no row stays chosen.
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
}
