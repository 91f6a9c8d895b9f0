import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "../../common/list_wheel.js" as ListWheel

// The wheel scrolls a worker picker's open list wherever it opens: in the
// add-event dialog, above the dialog that holds it, and on the page, as the
// filter; the events table under the list never moves with it.
TestCase {
    id: test_case
    name: "EventsPickerWheel"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }

    // 200 workers, and a month of their events: more rows than the table shows.
    function load() {
        const names = []
        for (let i = 0; i < 200; ++i)
            names.push("Pracownik " + String(i + 1).padStart(3, "0"))
        const events = []
        for (let i = 0; i < 120; ++i)
            events.push({ id: 120 - i, worker: names[i % 200], token: "",
                          at: "2025-01-" + String(1 + i % 28).padStart(2, "0") + "T08:00:00Z" })
        probe.load_events(events, names)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.set_today(15, 1, 2025)
        EventsData.filter_date_from = Calendar.date(1, 1, 2025)
        EventsData.filter_date_to = Calendar.date(31, 1, 2025)
        EventsData.filter_worker_name = "wszyscy"
        EventsData.filter_device_type = 0
        EventsData.filter_event_kind_index = 0
        load()
        probe.clear()
    }

    function test_the_wheel_scrolls_the_open_list_data() {
        return [
            { tag: "add-event dialog", dialog: true },
            { tag: "the page's worker filter", dialog: false },
        ]
    }
    function test_the_wheel_scrolls_the_open_list(data) {
        const page = createTemporaryObject(page_component, test_case, { width: 1000, height: 700 })
        waitForRendering(page)
        const table = child(page, "table_view")
        tryVerify(() => table.rows === 120)
        verify(table.contentHeight > table.height, "a table that can scroll")
        let picker = child(page, "worker_filter")
        if (data.dialog) {
            mouseClick(child(page, "add_button"))
            const dialog = page.add_event_popup
            verify(dialog !== null)
            tryVerify(() => dialog.opened)
            picker = child(dialog.contentItem, "worker_picker")
        }
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        const list = picker.popup.contentItem
        waitForRendering(list)
        // the list lies over the table
        const at = list.mapToItem(table, list.width / 2, list.height / 2)
        verify(table.contains(at), "the list over the table")
        ListWheel.scroll_down_and_up(test_case, list, table, data.tag)
        verify(picker.popup.opened)
        compare(probe.calls.length, 0)

        // the keys still move the highlight, and Escape closes the list only
        keyClick(Qt.Key_Down)
        compare(picker.highlightedIndex, picker.currentIndex + 1)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !picker.popup.visible)
        // the table itself takes the wheel on the page, and none beside the dialog
        const beside = table.mapToItem(page, table.width / 2, 10)
        verify(!data.dialog || beside.y < page.add_event_popup.y, "beside the dialog")
        mouseWheel(table, table.width / 2, 10, 0, -3 * 120)
        tryVerify(() => !table.moving && !table.flicking)
        compare(table.contentY > 0, !data.dialog)
        if (data.dialog)
            verify(page.add_event_popup.opened)
    }
}
