import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import "events_fixture.js" as Fixture

// The page inside the real main window: built when "Zdarzenia" is chosen,
// with the shell's own reset of the period and filters, kept while chosen
// again, built afresh after another page with its popups gone, and both
// looks right in a page built after a switch.
TestCase {
    id: test_case
    name: "EventsPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "events_page")
    }
    function show_events() {
        mouseClick(findChild(window.contentItem, "nav_events"))
        tryVerify(() => page() !== null)
        return page()
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.set_today(15, 1, 2025)
        WindowData.current_page = Page.Workers
        EventsData.filter_date_from = Calendar.date(1, 1, 2000)
        EventsData.filter_date_to = Calendar.date(31, 12, 2099)
        EventsData.filter_worker_name = "Anna Nowak"
        EventsData.filter_device_type = 720
        EventsData.filter_event_kind_index = 2
        probe.load_events(Fixture.events, Fixture.names)
        probe.take_refreshes()
        probe.clear()
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
        window.visible = true
        tryCompare(window, "visible", true)
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_choosing_the_page() {
        const shown = show_events()
        compare(shown.parent.objectName, "events_container")
        const at = shown.mapToItem(window.contentItem, 0, 0)
        compare([at.x, at.y], [200, 20])
        compare(shown.height, 880)
        compare(shown.width, shown.Layout.minimumWidth)
        compare(child(shown, "events_table").width, 800)
        // the shell set the current month, every worker and recorder, and asked for rows
        compare(probe.calls_named("page_changed"), [["page_changed", Page.Events]])
        compare(probe.take_refreshes(), 1)
        compare(child(shown, "start_date_button").text, "01-01-2025")
        compare(child(shown, "end_date_button").text, "31-01-2025")
        compare(child(shown, "worker_filter").displayText, "wszyscy")
        compare(child(shown, "device_type_filter").currentText, "Wszystkie")
        // the kind filter keeps its choice
        compare(child(shown, "event_kind_filter").currentText, "Wszystkie")
        // the snapshot that answers shows the month's rows
        probe.snapshot()
        compare(Fixture.ids(probe), [17, 16, 15, 14, 13, 12])
        // a changed row count is laid out with the next frame
        tryCompare(child(shown, "events_table"), "row_count", 6)
    }

    function test_kept_while_chosen_again_and_built_afresh_after_another_page() {
        const first = show_events()
        // the rows the database worker answers with
        probe.snapshot()
        pick_row(first, 1)
        // chosen again: the same page, the shell's reset again
        show_events()
        compare(page(), first)
        compare(probe.take_refreshes(), 2)
        compare(EventsData.selected_event_index, 1)
        WindowData.current_page = Page.Workers
        tryVerify(() => page() === null)
        const again = show_events()
        verify(again !== first)
        // a new page shows no current row
        compare(EventsData.selected_event_index, -1)
        compare(child(again, "events_table").current_row, -1)
        verify(!child(again, "delete_restore_button").enabled)
    }
    function pick_row(shown, row) {
        const view = child(shown, "table_view")
        tryVerify(() => view.rows === EventsData.events.row_count && view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        compare(EventsData.selected_event_index, row)
    }

    // With each of the page's popups shown, opened as a user opens it, the
    // navigation column takes no click: the page stays, the shell hears
    // nothing. Once the popup is closed by its own button it works again.
    function test_navigation_waits_for_the_popup_data() {
        return [
            { tag: "start picker", opener: "start_date_button", slot: "start_date_popup",
              close: "date_cancel_button" },
            { tag: "end picker", opener: "set_end_button", slot: "end_date_popup", close: "date_ok_button" },
            { tag: "add dialog", opener: "add_button", slot: "add_event_popup", close: "cancel_button" },
            { tag: "edit dialog", opener: "edit_button", slot: "edit_event_popup", close: "cancel_button" },
        ]
    }
    function test_navigation_waits_for_the_popup(data) {
        const shown = show_events()
        probe.snapshot()
        // an event that can be edited
        pick_row(shown, Fixture.ids(probe).indexOf(13))
        mouseClick(child(shown, data.opener))
        const popup = shown[data.slot]
        verify(popup !== null)
        tryCompare(popup, "opened", true)
        probe.clear()
        probe.take_refreshes()
        for (const name of ["nav_workers", "nav_tokens", "nav_reports", "nav_settings", "nav_events"]) {
            const entry = child(window.contentItem, name)
            mouseClick(entry)
            compare(WindowData.current_page, Page.Events, name)
            compare(page(), shown, name)
            verify(popup.opened, name)
        }
        compare(probe.calls_named("page_changed"), [])
        compare(probe.take_refreshes(), 0)

        mouseClick(child(popup.contentItem, data.close))
        tryVerify(() => !popup || !popup.visible)
        compare(shown[data.slot], null)
        mouseClick(child(window.contentItem, "nav_workers"))
        compare(WindowData.current_page, Page.Workers)
        compare(probe.calls_named("page_changed"), [["page_changed", Page.Workers]])
    }

    // No popup item left on screen.
    function shows_nothing(overlay) {
        for (let i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].visible)
                return false
        return true
    }
    function test_popups_go_with_the_page_data() {
        return [
            { tag: "add dialog", open: "open_add_event_dialog", name: "add_event_dialog" },
            { tag: "start date picker", open: "open_start_date_picker", name: "start_date_picker" },
        ]
    }
    function test_popups_go_with_the_page(data) {
        const shown = show_events()
        const popup = shown[data.open]()
        tryCompare(popup, "opened", true)
        // the popup keeps the navigation from the pointer
        mouseClick(findChild(window.contentItem, "nav_workers"))
        compare(WindowData.current_page, Page.Events)
        WindowData.current_page = Page.Tokens
        tryVerify(() => page() === null)
        tryVerify(() => findChild(window.contentItem, data.name) === null)
        tryVerify(() => findChild(window.Overlay.overlay, data.name) === null)
        // and the window takes clicks again
        tryVerify(() => shows_nothing(window.Overlay.overlay), 3000, "the popup has gone with the page")
        mouseClick(findChild(window.contentItem, "nav_workers"))
        compare(WindowData.current_page, Page.Workers)
    }

    // The page left takes its popup off the screen in the same step, before
    // any frame, though the page itself goes after the next one.
    function test_a_popup_closes_with_the_switch_data() {
        return [
            { tag: "add dialog", open: "open_add_event_dialog" },
            { tag: "start date picker", open: "open_start_date_picker" },
        ]
    }
    function test_a_popup_closes_with_the_switch(data) {
        const shown = show_events()
        const popup = shown[data.open]()
        tryCompare(popup, "opened", true)
        WindowData.current_page = Page.Workers
        verify(!popup.visible)
        verify(shows_nothing(window.Overlay.overlay))
        compare(page(), null)
    }

    function test_both_looks_after_a_page_switch_data() {
        return [
            { tag: "to dark", first: false, second: true },
            { tag: "to light", first: true, second: false },
        ]
    }
    function test_both_looks_after_a_page_switch(data) {
        probe.use_dark(data.first)
        show_events()
        WindowData.current_page = Page.Devices
        tryVerify(() => page() === null)
        probe.use_dark(data.second)
        const shown = show_events()
        const dark = data.second
        const scheme = (role) => probe.scheme_colour(dark, role)
        compare(String(child(shown, "filter_section_card").color), dark ? "#292828" : "#7c7b71")
        compare(String(child(shown, "range_from_label").color), dark ? "#e8e8e8" : "#000000")
        for (const name of ["add_button", "start_date_button", "all_dates_button"]) {
            compare(String(child(shown, name).palette.button), scheme("button"), name)
            compare(String(child(shown, name).palette.buttonText), scheme("buttonText"), name)
        }
        compare(String(child(shown, "worker_filter").palette.button), scheme("button"))
        compare(String(child(shown, "events_table").palette.base), scheme("base"))
        // the dialogs and the picker the new page opens
        const add = shown.open_add_event_dialog()
        tryCompare(add, "opened", true)
        compare(String(findChild(add.contentItem, "hour_frame").field.palette.base), scheme("base"))
        compare(String(findChild(add.contentItem, "worker_picker").palette.button), scheme("button"))
        compare(String(findChild(add.background, "dialog_card").color), dark ? "#252525" : "#f0ecd9")
        add.close()
        const picker = shown.open_start_date_picker()
        tryCompare(picker, "opened", true)
        compare(String(findChild(picker.background, "date_picker_card").color), scheme("window"))
        compare(String(findChild(picker.contentItem, "date_ok_button").palette.button), scheme("button"))
        // a switch while the page is shown recolours it at once
        probe.use_dark(data.first)
        compare(String(findChild(picker.background, "date_picker_card").color), probe.scheme_colour(data.first,
                                                                                                  "window"))
        compare(String(child(shown, "add_button").palette.button), probe.scheme_colour(data.first, "button"))
        compare(String(child(shown, "filter_section_card").color), data.first ? "#292828" : "#7c7b71")
        picker.close()
    }
}
