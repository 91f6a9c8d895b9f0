import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "events_fixture.js" as Fixture

// The page shows one of its popups (the two date pickers, the add and the
// edit dialog) at a time. While one is shown, clicks outside it reach
// nothing: no row, button, combo box or opener acts, the keyboard stays in
// the popup, and nothing dims.
TestCase {
    id: test_case
    name: "EventsPagePopups"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    function make_page() {
        const page = createTemporaryObject(page_component, test_case, { width: 1000, height: 700 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function names() {
        return probe.calls.map(c => c[0])
    }
    function row_of_id(id) {
        return Fixture.ids(probe).indexOf(id)
    }
    function choose_row(page, row) {
        const view = child(page, "table_view")
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        compare(EventsData.selected_event_index, row)
    }
    // The popup item that takes the popup's clicks.
    function popup_item(popup) {
        return popup.background.parent
    }
    function is_inside(item, ancestor) {
        for (let i = item; i !== null; i = i.parent)
            if (i === ancestor)
                return true
        return false
    }
    function covers(popup, item, x, y) {
        const shown = popup_item(popup)
        const p = item.mapToItem(shown, x, y)
        return p.x >= -2 && p.x <= shown.width + 2 && p.y >= -2 && p.y <= shown.height + 2
    }
    // A point of `item` that the popup does not cover, in the test case's
    // coordinates; null when the popup hides all of it.
    function spot_beside(item, popup) {
        for (let y = 4; y < item.height - 3; y += 4)
            for (let x = 4; x < item.width - 3; x += 4)
                if (!covers(popup, item, x, y))
                    return item.mapToItem(test_case, x, y)
        return null
    }
    function click_beside(item, popup, what) {
        const spot = spot_beside(item, popup)
        verify(spot !== null, what + " lies beside the popup")
        mouseClick(test_case, spot.x, spot.y)
    }
    // A table cell beside the popup, of a row other than the current one.
    function row_beside(page, popup) {
        const view = child(page, "table_view")
        for (let row = 0; row < 8; ++row) {
            if (row === EventsData.selected_event_index)
                continue
            for (let column = 0; column < 5; ++column) {
                const cell = view.cell_item(column, row)
                if (cell !== null && spot_beside(cell, popup) !== null)
                    return cell
            }
        }
        return null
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
        probe.load_events(Fixture.events, Fixture.names)
        probe.clear()
    }

    // Each popup is opened as a user opens it, with an editable row current.
    function open_by_click(page, data) {
        choose_row(page, row_of_id(13))
        mouseClick(child(page, data.opener))
        const popup = page[data.slot]
        verify(popup !== null, data.slot)
        tryVerify(() => popup.opened)
        waitForRendering(page)
        return popup
    }
    // The four popups: the button that opens each, the page's function
    // behind it, its slot, and the button of its own that closes it.
    readonly property var popup_kinds: [
        { tag: "start picker", opener: "start_date_button", open: "open_start_date_picker",
          slot: "start_date_popup", close: "date_cancel_button" },
        { tag: "end picker", opener: "set_end_button", open: "open_end_date_picker", slot: "end_date_popup",
          close: "date_ok_button" },
        { tag: "add dialog", opener: "add_button", open: "open_add_event_dialog", slot: "add_event_popup",
          close: "cancel_button" },
        { tag: "edit dialog", opener: "edit_button", open: "open_edit_event_dialog", slot: "edit_event_popup",
          close: "cancel_button" },
    ]
    function popups_data() {
        return popup_kinds
    }

    // Showing one closes the one shown, whichever slot it came from, and
    // nothing of it stays on screen once the new one is closed by its own
    // button. While one is shown the other openers take no click, so the
    // page's own functions open the second.
    function test_one_popup_at_a_time_data() {
        const rows = []
        for (const shown of popup_kinds)
            for (const next of popup_kinds)
                if (next !== shown)
                    rows.push({ tag: shown.tag + " then " + next.tag, shown: shown, next: next })
        return rows
    }
    function test_one_popup_at_a_time(data) {
        const page = make_page()
        const first = open_by_click(page, data.shown)
        const second = page[data.next.open]()
        tryVerify(() => second.opened)
        tryVerify(() => !first || !first.visible)
        for (const kind of popup_kinds)
            compare(page[kind.slot], kind === data.next ? second : null, kind.slot)
        // the first one's slot was emptied: closing it again does nothing
        if (data.shown.slot === "start_date_popup")
            page.cancel_start_date()
        else if (data.shown.slot === "end_date_popup")
            page.cancel_end_date()
        verify(second.opened)
        compare(page[data.next.slot], second)

        probe.clear()
        mouseClick(child(second.contentItem, data.next.close))
        tryVerify(() => !second || !second.visible)
        for (const kind of popup_kinds)
            compare(page[kind.slot], null, kind.slot)
        const overlay = test_case.Overlay.overlay
        for (let i = 0; i < overlay.children.length; ++i)
            verify(!overlay.children[i].visible, "nothing left on screen: " + overlay.children[i])
        // and the page takes clicks again
        mouseClick(child(page, "current_month_button"))
        compare(names().slice(-2), ["select_current_month", "refresh_events"])
    }

    function test_clicks_outside_reach_nothing_data() {
        return popups_data()
    }
    function test_clicks_outside_reach_nothing(data) {
        const page = make_page()
        const popup = open_by_click(page, data)
        const current = EventsData.selected_event_index
        probe.clear()
        const still_alone = (what) => {
            verify(popup.opened, what)
            compare(page[data.slot], popup, what)
            for (const kind of popup_kinds)
                if (kind.slot !== data.slot)
                    compare(page[kind.slot], null, what + ": " + kind.slot)
            compare(probe.calls, [], what)
            compare(EventsData.selected_event_index, current, what)
        }

        const row = row_beside(page, popup)
        verify(row !== null, "a row beside the popup")
        click_beside(row, popup, "a row")
        still_alone("a row")
        click_beside(child(page, "header_cell_4"), popup, "a column header")
        still_alone("a column header")
        for (const name of ["add_button", "delete_restore_button", "edit_button", "start_date_button",
                            "end_date_button", "all_dates_button", "previous_month_button",
                            "current_month_button", "set_start_button", "set_end_button"]) {
            verify(child(page, name).enabled, name)
            click_beside(child(page, name), popup, name)
            still_alone(name)
        }
        for (const name of ["event_kind_filter", "worker_filter", "device_type_filter"]) {
            const combo = child(page, name)
            click_beside(combo, popup, name)
            waitForRendering(test_case)
            verify(!combo.popup.visible, name + " stays shut")
            still_alone(name)
        }

        // once the popup is closed by its own button, the same clicks act again
        mouseClick(child(popup.contentItem, data.close))
        tryVerify(() => !popup || !popup.visible)
        for (const kind of popup_kinds)
            compare(page[kind.slot], null, kind.slot)
        probe.clear()
        mouseClick(child(page, "all_dates_button"))
        compare(names(), ["reset_filters", "refresh_events"])
        choose_row(page, row_of_id(14))
        const combo = child(page, "device_type_filter")
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !combo.popup.visible)
    }

    // Tab and Shift+Tab go round the popup's own controls only.
    function test_the_keyboard_stays_in_the_popup_data() {
        return popups_data()
    }
    function test_the_keyboard_stays_in_the_popup(data) {
        const page = make_page()
        const popup = open_by_click(page, data)
        const shown = popup_item(popup)
        const window = test_case.Window.window
        verify(is_inside(window.activeFocusItem, shown), "the popup has the keyboard")
        for (const key of [Qt.Key_Tab, Qt.Key_Backtab]) {
            for (let i = 0; i < 16; ++i) {
                keyClick(key)
                verify(is_inside(window.activeFocusItem, shown), "press " + (i + 1) + ": "
                       + window.activeFocusItem)
            }
        }
        verify(popup.opened)
        mouseClick(child(popup.contentItem, data.close))
        tryVerify(() => !popup || !popup.visible)
    }

    // Outside the popup the window keeps its colours, in both looks.
    function test_nothing_dims_data() {
        return popups_data()
    }
    function test_nothing_dims(data) {
        for (const dark of [false, true]) {
            probe.use_dark(dark)
            const page = make_page()
            choose_row(page, row_of_id(13))
            waitForRendering(page)
            const before = grabImage(page)
            mouseClick(child(page, data.opener))
            const popup = page[data.slot]
            tryVerify(() => popup !== null && popup.opened)
            waitForRendering(page)
            const after = grabImage(page)
            // the bottom-right corner of the filter card and a spot of the period card
            const filter = child(page, "filter_section_card")
            const corner = filter.mapToItem(page, filter.width - 6, filter.height - 6)
            const card = child(page, "date_section_card")
            const side = card.mapToItem(page, card.width - 6, 6)
            for (const p of [corner, side]) {
                verify(!covers(popup, page, p.x, p.y))
                compare(String(after.pixel(p.x, p.y)), String(before.pixel(p.x, p.y)),
                        (dark ? "dark" : "light") + " at " + p.x + "," + p.y)
            }
            mouseClick(child(popup.contentItem, data.close))
            tryVerify(() => !popup || !popup.visible)
            page.destroy()
            wait(0)
        }
    }
}
