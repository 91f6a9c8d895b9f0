import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports

// The keyboard after a date picker of the reports page: closed by its own
// OK, Cancel or Enter, a picker gives the keyboard back to the button that
// opened it, so the next Tab goes on from there, also while the other
// picker stays open.
TestCase {
    id: test_case
    name: "ReportsPickerFocus"
    width: 1100
    height: 1000
    when: windowShown
    visible: true

    Component { id: page_component; ReportsPage {} }

    function make_page() {
        const page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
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
    function tab_to(page, item) {
        child(page, "table_view").forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < 30 && !item.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(item.activeFocus, item.objectName)
    }
    function tab_in(picker, name) {
        const button = child(picker.contentItem, name)
        for (let i = 0; i < 5 && !button.activeFocus; ++i) {
            keyClick(Qt.Key_Tab)
            verify(is_inside(focused(), picker.contentItem), "Tab stays in the picker")
        }
        verify(button.activeFocus, name)
    }
    function open_by_keys(page, opener, key, slot) {
        tab_to(page, child(page, opener))
        keyClick(key)
        const picker = page[slot]
        verify(picker !== null)
        tryVerify(() => picker.opened)
        verify(is_inside(focused(), picker.contentItem), "the picker has the keyboard")
        return picker
    }

    function init() {
        failOnWarning(/.?/)
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        ReportsData.report_worker_name = "Jan Kowalski"
        ReportsData.report_date_from = Calendar.date(1, 1, 2024)
        ReportsData.report_date_to = Calendar.date(31, 1, 2024)
        probe.clear()
    }

    function test_the_keyboard_goes_back_to_the_opener_data() {
        const rows = [
            { tag: "start date button, Space, Enter", opener: "from_button", slot: "from_picker",
              open: Qt.Key_Space, close: "enter", next: "to_button", stored: "report_date_from" },
            { tag: "end date button, Space, OK", opener: "to_button", slot: "to_picker",
              open: Qt.Key_Space, close: "ok", next: "all_time_button", stored: "report_date_to" },
            { tag: "Ustaw początek, Space, Cancel", opener: "set_from_button", slot: "from_picker",
              open: Qt.Key_Space, close: "cancel", next: "set_to_button" },
            // Escape leaves the picker open with the keyboard in it
            { tag: "Ustaw koniec, Space, Escape then Cancel", opener: "set_to_button", slot: "to_picker",
              open: Qt.Key_Space, close: "escape", next: "device_combo" },
        ]
        return rows.map(r => Object.assign({ dark: false }, r))
            .concat(rows.map(r => Object.assign({}, r, { tag: r.tag + ", dark", dark: true })))
    }
    function test_the_keyboard_goes_back_to_the_opener(data) {
        probe.use_dark(data.dark)
        const page = make_page()
        const picker = open_by_keys(page, data.opener, data.open, data.slot)
        const day = picker.day
        keyClick(Qt.Key_Right)
        verify(picker.day !== day)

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
        compare(probe.calls.map(c => c[0]), data.stored ? [data.stored, "refresh_report"] : [])
        compare(focused(), child(page, data.opener))
        keyClick(Qt.Key_Tab)
        compare(focused(), child(page, data.next))
    }

    // Both open: each closed hands the keyboard to its own opener, not to
    // the picker still shown, which keeps its date and waits.
    function test_the_other_picker_stays_open() {
        probe.use_dark(false)
        const page = make_page()
        const from = open_by_keys(page, "from_button", Qt.Key_Space, "from_picker")
        keyClick(Qt.Key_Right)
        // the page stays usable: the end date's button opens its own picker
        mouseClick(child(page, "to_button"))
        const to = page.to_picker
        tryVerify(() => to !== null && to.opened)
        verify(is_inside(focused(), to.contentItem), "the new picker has the keyboard")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Return)
        compare(page.to_picker, null)
        verify(from.opened)
        compare(focused(), child(page, "to_button"))
        keyClick(Qt.Key_Tab)
        compare(focused(), child(page, "all_time_button"))

        mouseClick(child(from.contentItem, "date_ok_button"))
        compare(page.from_picker, null)
        compare(probe.calls, [["report_date_to", [30, 1, 2024]], ["refresh_report"],
                              ["report_date_from", [2, 1, 2024]], ["refresh_report"]])
        compare(focused(), child(page, "from_button"))
        keyClick(Qt.Key_Tab)
        compare(focused(), child(page, "to_button"))
    }

    // A picker replaced by one opened from its other button leaves the
    // keyboard to the new one, which gives it back to that button.
    function test_a_picker_reopened_from_its_other_button() {
        probe.use_dark(false)
        const page = make_page()
        const first = open_by_keys(page, "from_button", Qt.Key_Space, "from_picker")
        mouseClick(child(page, "set_from_button"))
        const second = page.from_picker
        verify(second !== first)
        tryVerify(() => second.opened)
        tryVerify(() => !first || !first.visible)
        verify(is_inside(focused(), second.contentItem), "the new picker has the keyboard")
        keyClick(Qt.Key_Return)
        compare(page.from_picker, null)
        compare(focused(), child(page, "set_from_button"))
        keyClick(Qt.Key_Tab)
        compare(focused(), child(page, "set_to_button"))
    }
}
