import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "events_fixture.js" as Fixture

// The keyboard after a date picker of the events page, with keys only:
// Tab to an opener, open the picker, close it, and the keyboard is on the
// opener again, so the next Tab goes on from there and not from the table.
TestCase {
    id: test_case
    name: "EventsPickerFocus"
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
    function focused() {
        return test_case.Window.activeFocusItem
    }
    function is_inside(item, ancestor) {
        for (let i = item; i !== null; i = i.parent)
            if (i === ancestor)
                return true
        return false
    }
    // Tab from the table until `item` has the keyboard.
    function tab_to(page, item) {
        child(page, "table_view").forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < 30 && !item.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(item.activeFocus, item.objectName)
    }
    // Tab inside the picker until its button `name` has the keyboard.
    function tab_in(picker, name) {
        const button = child(picker.contentItem, name)
        for (let i = 0; i < 5 && !button.activeFocus; ++i) {
            keyClick(Qt.Key_Tab)
            verify(is_inside(focused(), picker.contentItem), "Tab stays in the picker")
        }
        verify(button.activeFocus, name)
    }

    function init() {
        failOnWarning(/.?/)
        probe.set_today(15, 1, 2025)
        EventsData.filter_date_from = Calendar.date(1, 1, 2025)
        EventsData.filter_date_to = Calendar.date(31, 1, 2025)
        probe.load_events(Fixture.events, Fixture.names)
        probe.clear()
    }

    function test_the_keyboard_goes_back_to_the_opener_data() {
        const rows = [
            { tag: "from-date button, Space, Enter", opener: "start_date_button", slot: "start_date_popup",
              open: Qt.Key_Space, close: "enter", next: "end_date_button", stored: "filter_date_from" },
            { tag: "to-date button, Space, OK", opener: "end_date_button", slot: "end_date_popup",
              open: Qt.Key_Space, close: "ok", next: "all_dates_button", stored: "filter_date_to" },
            { tag: "Ustaw początek, Space, Cancel", opener: "set_start_button", slot: "start_date_popup",
              open: Qt.Key_Space, close: "cancel", next: "set_end_button" },
            // Escape leaves the picker open with the keyboard in it
            { tag: "Ustaw koniec, Space, Escape then Cancel", opener: "set_end_button", slot: "end_date_popup",
              open: Qt.Key_Space, close: "escape", next: "event_kind_filter" },
        ]
        // in both looks
        return rows.map(r => Object.assign({ dark: false }, r))
            .concat(rows.map(r => Object.assign({}, r, { tag: r.tag + ", dark", dark: true })))
    }
    function test_the_keyboard_goes_back_to_the_opener(data) {
        probe.use_dark(data.dark)
        const page = createTemporaryObject(page_component, test_case, { width: 1000, height: 700 })
        waitForRendering(page)
        const opener = child(page, data.opener)
        tab_to(page, opener)
        keyClick(data.open)
        const picker = page[data.slot]
        verify(picker !== null)
        tryVerify(() => picker.opened)
        verify(is_inside(focused(), picker.contentItem), "the picker has the keyboard")
        // a day on with the arrow key: the picker takes the keys
        const opened_on = [picker.day, picker.month, picker.year]
        keyClick(Qt.Key_Right)
        const chosen = [picker.day, picker.month, picker.year]
        verify(JSON.stringify(chosen) !== JSON.stringify(opened_on))

        if (data.close === "enter") {
            keyClick(Qt.Key_Return)
        } else if (data.close === "escape") {
            keyClick(Qt.Key_Escape)
            verify(picker.opened)
            verify(is_inside(focused(), picker.contentItem), "the picker keeps the keyboard")
            tab_in(picker, "date_cancel_button")
            keyClick(Qt.Key_Space)
        } else {
            tab_in(picker, data.close === "ok" ? "date_ok_button" : "date_cancel_button")
            keyClick(Qt.Key_Space)
        }
        compare(page[data.slot], null)
        tryVerify(() => !picker || !picker.visible)
        // OK and Enter store the day chosen by the arrow key and refresh; Cancel neither
        compare(probe.calls.map(c => c[0]), data.stored ? ["refresh_events"] : [])
        if (data.stored)
            compare([EventsData[data.stored].day, EventsData[data.stored].month, EventsData[data.stored].year], chosen)
        compare(focused(), opener)
        keyClick(Qt.Key_Tab)
        compare(focused(), child(page, data.next))
    }
}
