import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Events
import "events_fixture.js" as Fixture

TestCase {
    id: test_case
    name: "EventsPage"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    function make_page(w, h) {
        const page = createTemporaryObject(page_component, test_case, { width: w || 900, height: h || 700 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function cell_item(page, row, column) {
        return child(page, "table_view").cell_item(column, row)
    }
    function choose_row(page, row) {
        tryVerify(() => cell_item(page, row, 0) !== null)
        mouseClick(cell_item(page, row, 0))
        compare(EventsData.selected_event_index, row)
    }
    // Picks an entry of a combo box as a user does: open its list, click the entry.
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
    function names() {
        return probe.calls.map(c => c[0])
    }
    function row_of_id(id) {
        return Fixture.ids(probe).indexOf(id)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.set_today(15, 1, 2025)
        // As selecting the page leaves them: the current month, every worker and recorder.
        EventsData.filter_date_from = Calendar.date(1, 1, 2025)
        EventsData.filter_date_to = Calendar.date(31, 1, 2025)
        EventsData.filter_worker_name = "wszyscy"
        EventsData.filter_device_type = 0
        EventsData.filter_event_kind_index = 0
        probe.load_events(Fixture.events, Fixture.names)
        probe.clear()
    }

    function test_layout_data() {
        return [
            { tag: "page at its own width", width: 0 },
            { tag: "wider page: only the cards grow", width: 1100 },
        ]
    }
    function test_layout(data) {
        const probe_page = make_page(900, 700)
        const own_width = probe_page.Layout.minimumWidth
        probe_page.destroy()
        const width = data.width || own_width
        const page = make_page(width, 700)
        const table = child(page, "events_table")
        compare(Qt.point(table.x, table.y), Qt.point(0, 0))
        compare(table.width, 800)
        const sections = ["toolbar_section", "date_section", "filter_section"].map(n => child(page, n))
        let y = table.height
        for (const s of sections) {
            compare(s.y, y)
            const card = child(s, s.objectName + "_card")
            compare(card.y, 5)
            compare(card.width, width - 10)
            compare(card.radius, 8)
            compare(s.height, card.height + 10)
            y += s.height
        }
        compare(y, 700)
        // rows are the card's width less 7 on each side, their controls packed at the left
        for (const [row_name, spacing, names] of [
                ["toolbar_row", 10, ["add_button", "delete_restore_button", "edit_button"]],
                ["range_row", 6, ["range_from_label", "start_date_button", "range_to_label", "end_date_button"]],
                ["presets_row", 10, ["all_dates_button", "previous_month_button", "current_month_button",
                                     "set_start_button", "set_end_button"]],
                ["filter_row", 10, ["kind_filter_label", "event_kind_filter", "worker_filter_label", "worker_filter",
                                    "device_filter_label", "device_type_filter"]]]) {
            const row = child(page, row_name)
            compare(row.mapToItem(row.parent.parent, 0, 0).x, 7)
            compare(row.width, width - 24)
            let x = 0
            for (const name of names) {
                const item = child(row, name)
                fuzzyCompare(item.x, x, 1, name + " at " + item.x + " expected " + x)
                compare(item.height, row.height, name)
                verify(item.height >= 32, name)
                if (item instanceof Button)
                    fuzzyCompare(item.width, item.implicitWidth, 1, name)
                if (item instanceof ComboBox)
                    verify(item.width >= 160, name)
                if (item instanceof Text)
                    fuzzyCompare(item.width, item.implicitWidth, 1)
                x += item.width + spacing
            }
        }
        // the date box has two rows, 10 apart
        compare(child(page, "presets_row").y, child(page, "range_row").y + child(page, "range_row").height + 10)
    }

    Component {
        id: layout_host
        // A cell wider and lower than the page allows.
        RowLayout {
            width: 1300
            height: 100
            EventsPage {
                objectName: "hosted_page"
                Layout.fillWidth: true
            }
        }
    }
    function test_size_constraints() {
        const host = createTemporaryObject(layout_host, test_case)
        const page = findChild(host, "hosted_page")
        // 800 for the table, more when the filter row needs it; no wider than that
        const filter_row = child(page, "filter_row")
        compare(page.width, Math.max(800, Math.ceil(24 + filter_row.minimum_width)))
        compare(child(page, "events_table").height, 200)
        compare(page.height, page.Layout.minimumHeight)
        for (const combo of ["event_kind_filter", "worker_filter", "device_type_filter"])
            verify(child(page, combo).width >= 160)
    }

    function test_looks() {
        const page = make_page()
        const cards = ["toolbar_section", "date_section", "filter_section"].map(n => child(page, n + "_card"))
        const labels = ["range_from_label", "range_to_label", "kind_filter_label", "worker_filter_label",
                        "device_filter_label"].map(n => child(page, n))
        for (const dark of [false, true, false]) {
            probe.use_dark(dark)
            for (const card of cards)
                compare(card.color, dark ? "#292828" : "#7c7b71")
            for (const label of labels)
                compare(label.color, dark ? "#e8e8e8" : "#000000")
        }
    }

    function test_columns_and_rows() {
        const page = make_page()
        const titles = ["Pracownik", "Karta", "Data i Godzina", "Rodzaj", "Pochodzenie", ""]
        const widths = [160, 120, 160, 160, 200, 0]
        for (let i = 0; i < 6; ++i) {
            compare(child(page, "header_cell_" + i).Accessible.name, titles[i])
            compare(child(page, "header_cell_" + i).width, widths[i])
        }
        // January's work-time events, newest first; the id column has no width
        compare(Fixture.ids(probe), [17, 15, 14, 13])
        compare(child(page, "events_table").row_count, 4)
        tryVerify(() => cell_item(page, 0, 4) !== null)
        compare(cell_item(page, 3, 2).text, "PT 2025-01-10 07:58")
        compare(cell_item(page, 1, 1).text, "--")
        compare(child(page, "table_view").columnWidthProvider(5), 0)
        for (const label of ["Dodaj", "Usuń", "Edytuj", "Wszystkie", "Poprzedni miesiąc", "Aktualny miesiąc",
                             "Ustaw początek", "Ustaw koniec"])
            verify(findChild(page, "") !== null && page_has_button(page, label), label)
    }
    function page_has_button(item, text) {
        if (item instanceof Button && item.text === text)
            return true
        for (let i = 0; i < item.children.length; ++i) {
            if (page_has_button(item.children[i], text))
                return true
        }
        return false
    }

    function test_row_actions_data() {
        return [
            { tag: "recorder entry", id: 13, text: "Usuń", editable: true },
            { tag: "deleted entry: restore, no edit", id: 14, text: "Przywróć", editable: false },
            { tag: "remote work entered by hand", id: 15, text: "Usuń", editable: true },
            { tag: "break", id: 17, text: "Usuń", editable: true },
            { tag: "date change", id: 16, text: "Usuń", editable: false, kind: 2 },
            { tag: "power on", id: 12, text: "Usuń", editable: false, kind: 2 },
        ]
    }
    function test_row_actions(data) {
        EventsData.filter_event_kind_index = data.kind || 0
        probe.snapshot()
        const page = make_page()
        const del = child(page, "delete_restore_button")
        const edit = child(page, "edit_button")
        // nothing shown as current: no row action
        compare(del.text, "Usuń")
        verify(!del.enabled)
        verify(!edit.enabled)
        verify(child(page, "add_button").enabled)

        const row = row_of_id(data.id)
        choose_row(page, row)
        compare(del.text, data.text)
        verify(del.enabled)
        compare(edit.enabled, data.editable)
        mouseClick(del)
        const cells = probe.rows()[row]
        compare(probe.calls_named("delete_event"), [["delete_event", cells[0], cells[1], String(data.id), cells[3]]])
    }

    function test_selection_follows_the_rows() {
        EventsData.selected_event_index = 2
        const page = make_page()
        // a new page shows no current row, and nothing acts on an old one
        compare(EventsData.selected_event_index, -1)
        compare(child(page, "events_table").current_row, -1)
        choose_row(page, 1)
        compare(child(page, "events_table").current_row, 1)
        // replaced rows (a snapshot, a sort) leave nothing current
        probe.snapshot()
        compare(EventsData.selected_event_index, -1)
        verify(!child(page, "delete_restore_button").enabled)
        choose_row(page, 2)
        mouseClick(child(page, "header_cell_0"))
        compare(EventsData.selected_event_index, -1)
    }

    function test_keyboard_reaches_the_table() {
        const page = make_page()
        const view = child(page, "table_view")
        mouseClick(child(page, "device_type_filter"))
        keyClick(Qt.Key_Escape)
        // Tab goes round the page's controls and lands on the table
        for (let i = 0; i < 20 && !view.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(view.activeFocus)
        keyClick(Qt.Key_Down)
        compare(EventsData.selected_event_index, 0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(EventsData.selected_event_index, 2)
        compare(child(page, "delete_restore_button").text, "Przywróć")
        keyClick(Qt.Key_Up)
        compare(EventsData.selected_event_index, 1)
        compare(child(page, "delete_restore_button").text, "Usuń")
    }

    function test_sort_requests() {
        const page = make_page()
        const header = child(page, "header_cell_1")
        mouseClick(header)
        mouseClick(header)
        compare(probe.calls_named("sort_events"), [["sort_events", 1, true], ["sort_events", 1, false]])
        // by date and time, whatever the weekday
        mouseClick(child(page, "header_cell_2"))
        compare(Fixture.ids(probe), [13, 14, 15, 17])
        mouseClick(child(page, "header_cell_2"))
        compare(Fixture.ids(probe), [17, 15, 14, 13])
    }

    // A sort with the view at the last row: the view keeps its cells and its
    // place, and shows there the rows the new order puts there.
    function test_a_sort_at_the_end_keeps_the_view_in_place_data() {
        return [
            { tag: "Data i Godzina", column: 2, key: (cell) => cell.replace(/^[^0-9]*/, "") },
            { tag: "Pracownik", column: 0, key: (cell) => cell },
        ]
    }
    function test_a_sort_at_the_end_keeps_the_view_in_place(data) {
        EventsData.filter_date_from = Calendar.date(1, 1, 2000)
        EventsData.filter_date_to = Calendar.date(31, 12, 2099)
        EventsData.filter_event_kind_index = 2
        probe.load_generated(3000)
        const page = make_page()
        const view = child(page, "table_view")
        const last = view.rows - 1
        compare(last, 2999)
        mouseClick(cell_item(page, 0, 0))
        keyClick(Qt.Key_End)
        tryVerify(() => cell_item(page, last, 0) !== null)
        waitForRendering(view)
        const y = view.contentY
        verify(y > 0)
        const shown = []
        for (let r = last; r >= 0 && cell_item(page, r, 0) !== null; --r)
            shown.push(r)
        verify(shown.length > 5)
        const cells = shown.map(r => [0, 1, 2, 3, 4].map(c => cell_item(page, r, c)))

        mouseClick(child(page, "header_cell_" + data.column))
        const rows = probe.rows()
        for (let r = 1; r < rows.length; ++r)
            verify(data.key(rows[r - 1][data.column]) <= data.key(rows[r][data.column]), "row " + r)
        verify(data.key(rows[0][data.column]) < data.key(rows[last][data.column]))
        compare(child(page, "header_mark_" + data.column).text, "\u25B2")
        waitForRendering(view)
        compare(view.contentY, y)
        for (let i = 0; i < shown.length; ++i) {
            for (let c = 0; c < 5; ++c) {
                const item = cell_item(page, shown[i], c)
                verify(item === cells[i][c], "the cell at " + shown[i] + "," + c + " is the one shown before")
                compare(item.text, rows[shown[i]][c])
            }
        }
    }

    // A letter typed into the worker picker finds the next name that starts
    // with it, however the name's letters are stored: "Ż" reaches a name
    // stored as "Z" and a combining dot, as it reaches a precomposed one.
    function test_worker_picker_finds_letters_stored_with_combining_marks() {
        const stored = "Z\u0307aneta Kowalska"
        probe.load_events(Fixture.events, ["Anna Nowak", stored, "Zenon Kowal", "Żaneta Nowak"])
        const page = make_page()
        const combo = child(page, "worker_filter")
        combo.forceActiveFocus()
        for (const [typed, name] of [["Ż", stored], ["ż", "Żaneta Nowak"], ["Ż", stored], ["Z", "Zenon Kowal"],
                                     ["a", "Anna Nowak"], ["x", "Anna Nowak"]]) {
            probe.type_text(combo, typed)
            compare(EventsData.filter_worker_name, name, typed)
            compare(combo.displayText, name)
            compare(combo.currentIndex, combo.find(name))
        }
        // with the list open the highlight moves; Enter picks it
        keyClick(Qt.Key_Space)
        tryVerify(() => combo.popup.opened)
        probe.type_text(combo, "ż")
        compare(combo.highlightedIndex, 2)
        compare(EventsData.filter_worker_name, "Anna Nowak", "not picked yet")
        keyClick(Qt.Key_Return)
        tryVerify(() => !combo.popup.visible)
        compare(EventsData.filter_worker_name, stored)
    }

    // A letter that finds the name shown changes nothing, as the toolkit's
    // box does: no refresh, so the user's sort and chosen row stay; a held
    // key neither.
    function test_worker_picker_letter_of_the_name_shown_data() {
        return [
            { tag: "every worker shown", before: "", typed: "wWww", name: "wszyscy" },
            { tag: "a worker reached by a letter", before: "a", typed: "aAaa", name: "Anna Nowak" },
        ]
    }
    function test_worker_picker_letter_of_the_name_shown(data) {
        const page = make_page()
        const combo = child(page, "worker_filter")
        combo.forceActiveFocus()
        probe.type_text(combo, data.before)
        compare(EventsData.filter_worker_name, data.name)
        mouseClick(child(page, "header_cell_2"))
        choose_row(page, 1)
        const rows = probe.rows()
        const index = combo.currentIndex
        combo.forceActiveFocus()
        probe.clear()
        probe.type_text(combo, data.typed)
        compare(probe.calls, [])
        compare([EventsData.filter_worker_name, combo.displayText, combo.currentIndex], [data.name, data.name, index])
        compare(child(page, "header_mark_2").text, "\u25B2")
        compare(probe.rows(), rows)
        compare(EventsData.selected_event_index, 1)
        compare(child(page, "events_table").current_row, 1)
    }

    // Namesakes are two entries: the letter reaches each in turn, one refresh
    // each; the box goes on showing the filter's name when the logic sets it.
    function test_worker_picker_namesakes() {
        probe.load_events(Fixture.events, ["Anna Nowak", "Jan Kowal", "Jan Kowal", "Jerzy Nowak"])
        const page = make_page()
        const combo = child(page, "worker_filter")
        compare(combo.textAt(2), combo.textAt(3))
        combo.forceActiveFocus()
        probe.clear()
        probe.type_text(combo, "j")
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Jan Kowal", 2])
        probe.type_text(combo, "j")
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Jan Kowal", 3])
        compare(probe.count("refresh_events"), 2)
        // "Wszystkie": the box shows every worker, its list opens there and the arrows go on from there
        mouseClick(child(page, "all_dates_button"))
        compare(EventsData.filter_worker_name, "wszyscy")
        compare([combo.currentIndex, combo.displayText], [0, "wszyscy"])
        combo.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => combo.popup.opened)
        compare(combo.highlightedIndex, 0)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !combo.popup.visible)
        keyClick(Qt.Key_Down)
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Anna Nowak", 1])

        // the second namesake clicked while another name is shown: the filter's
        // binding shows the first, and the letter moves on from the one picked
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        const list = combo.popup.contentItem
        tryVerify(() => list.itemAtIndex(3) !== null)
        mouseClick(list.itemAtIndex(3))
        tryVerify(() => !combo.popup.visible)
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Jan Kowal", 2])
        probe.clear()
        probe.type_text(combo, "j")
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Jerzy Nowak", 4])
        probe.type_text(combo, "j")
        compare([EventsData.filter_worker_name, combo.currentIndex], ["Jan Kowal", 2])
        compare(probe.count("refresh_events"), 2)
    }

    function test_presets_data() {
        return [
            { tag: "Wszystkie", button: "all_dates_button", call: "reset_filters", from: "01-01-2000",
              to: "31-12-2099", ids: [17, 15, 14, 13, 11, 10] },
            { tag: "Poprzedni miesiąc", button: "previous_month_button", call: "select_previous_month",
              from: "01-12-2024", to: "31-12-2024", ids: [11, 10] },
            { tag: "Aktualny miesiąc", button: "current_month_button", call: "select_current_month",
              from: "01-01-2025", to: "31-01-2025", ids: [17, 15, 14, 13] },
        ]
    }
    function test_presets(data) {
        EventsData.filter_date_from = Calendar.date(5, 3, 2024)
        EventsData.filter_date_to = Calendar.date(9, 7, 2024)
        EventsData.filter_worker_name = "Anna Nowak"
        EventsData.filter_device_type = 720
        EventsData.filter_event_kind_index = 2
        EventsData.filter_event_kind_index = 0
        const page = make_page()
        compare(child(page, "start_date_button").text, "05-03-2024")
        compare(child(page, "end_date_button").text, "09-07-2024")
        EventsData.filter_worker_name = "wszyscy"
        EventsData.filter_device_type = 0
        if (data.call === "reset_filters")
            EventsData.filter_worker_name = "Anna Nowak"
        mouseClick(child(page, data.button))
        // the preset first, then one refresh
        compare(names(), [data.call, "refresh_events"])
        compare(child(page, "start_date_button").text, data.from)
        compare(child(page, "end_date_button").text, data.to)
        compare(Fixture.ids(probe), data.ids)
        compare(EventsData.filter_worker_name, "wszyscy")
        compare(EventsData.filter_event_kind_index, 0)
    }

    function test_reset_keeps_kind_and_recorder() {
        EventsData.filter_device_type = 720
        EventsData.filter_event_kind_index = 2
        EventsData.filter_worker_name = "Jan Kowalski"
        const page = make_page()
        mouseClick(child(page, "all_dates_button"))
        compare(EventsData.filter_worker_name, "wszyscy")
        compare(EventsData.filter_device_type, 720)
        compare(EventsData.filter_event_kind_index, 2)
        compare(child(page, "worker_filter").displayText, "wszyscy")
        compare(Fixture.ids(probe), [15, 14, 13, 12, 10].filter(id => id !== 15))
    }

    // The day cell of a picker's grid.
    function day_cell(picker, d, m, y) {
        return child(picker.contentItem, "day_" + y + "_" + m + "_" + d)
    }
    function choose_date(picker, d, m, y) {
        picker.choose(d, m, y)
        mouseClick(day_cell(picker, d, m, y))
    }

    function test_date_pickers_data() {
        return [
            { tag: "from-date button", button: "start_date_button", slot: "start_date_popup", other: "end_date_popup",
              property: "filter_date_from", text: "start_date_button" },
            { tag: "Ustaw początek", button: "set_start_button", slot: "start_date_popup", other: "end_date_popup",
              property: "filter_date_from", text: "start_date_button" },
            { tag: "to-date button", button: "end_date_button", slot: "end_date_popup", other: "start_date_popup",
              property: "filter_date_to", text: "end_date_button" },
            { tag: "Ustaw koniec", button: "set_end_button", slot: "end_date_popup", other: "start_date_popup",
              property: "filter_date_to", text: "end_date_button" },
        ]
    }
    function test_date_pickers(data) {
        const page = make_page(900, 700)
        mouseClick(child(page, data.button))
        const first = page[data.slot]
        verify(first !== null)
        tryVerify(() => first.opened)
        compare(first.parent, page)
        compare(page[data.other], null)
        // at the page's top-left corner, on today's date, not the period's
        compare(first.background.mapToItem(page, 0, 0), Qt.point(0, 0))
        const now = new Date()
        compare([first.day, first.month, first.year], [now.getDate(), now.getMonth() + 1, now.getFullYear()])
        // the page behind takes no click, its own opener's included; neither
        // that nor Escape closes it
        mouseClick(child(page, "all_dates_button"))
        mouseClick(child(page, data.button))
        keyClick(Qt.Key_Escape)
        verify(first.opened)
        compare(page[data.slot], first)
        compare(probe.calls, [])

        // opening it again replaces the instance
        const second = page[data.slot === "start_date_popup" ? "open_start_date_picker" : "open_end_date_picker"]()
        verify(second !== first)
        compare(page[data.slot], second)
        tryVerify(() => !first || !first.visible)

        // cancel: nothing changes, nothing is refreshed
        const before = EventsData[data.property]
        tryVerify(() => second.opened)
        mouseClick(child(second.contentItem, "date_cancel_button"))
        compare(page[data.slot], null)
        compare(EventsData[data.property], before)
        compare(probe.calls, [])

        // a picked date is stored, the picker closes, the table is refreshed once
        mouseClick(child(page, data.button))
        const third = page[data.slot]
        tryVerify(() => third.opened)
        choose_date(third, 9, 7, 2024)
        mouseClick(child(third.contentItem, "date_ok_button"))
        compare(page[data.slot], null)
        compare([EventsData[data.property].day, EventsData[data.property].month, EventsData[data.property].year],
                [9, 7, 2024])
        compare(child(page, data.text).text, "09-07-2024")
        compare(names(), ["refresh_events"])
    }

    function test_reversed_period_is_kept() {
        const page = make_page()
        page.accept_start_date(1, 2, 2025)
        compare(child(page, "start_date_button").text, "01-02-2025")
        compare(child(page, "end_date_button").text, "31-01-2025")
        compare(probe.rows(), [])
        compare(names(), ["refresh_events"])
    }

    // A point of `item` with a row of the events table under it, in the
    // test case's coordinates.
    function spot_over_a_row(page, item) {
        const view = child(page, "table_view")
        for (let y = 4; y < item.height; y += 6) {
            for (let x = 4; x < item.width; x += 10) {
                const at = item.mapToItem(view, x, y)
                if (at.x > 0 && at.x < view.width && at.y > 0 && at.y < view.height
                        && view.cellAtPos(at.x, at.y).y >= 0)
                    return item.mapToItem(test_case, x, y)
            }
        }
        return null
    }
    // A click on a popup that lies over the table acts on the popup alone:
    // no row under it is chosen. The same spot chooses a row once the popup
    // is gone.
    function test_a_click_on_a_popup_stays_on_it_data() {
        return [
            { tag: "a day of the start picker", open: "open_start_date_picker", part: "month_grid" },
            { tag: "the start picker's title", open: "open_start_date_picker", part: "date_picker_title" },
            { tag: "a day of the end picker", open: "open_end_date_picker", part: "month_grid" },
            { tag: "the add dialog's header", open: "open_add_event_dialog", part: "dialog_header" },
        ]
    }
    function test_a_click_on_a_popup_stays_on_it(data) {
        EventsData.filter_date_from = Calendar.date(1, 1, 2000)
        EventsData.filter_date_to = Calendar.date(31, 12, 2099)
        probe.load_generated(60)
        const page = make_page(900, 700)
        const popup = page[data.open]()
        tryVerify(() => popup.opened)
        waitForRendering(page)
        const spot = spot_over_a_row(page, child(popup.contentItem, data.part))
        verify(spot !== null, "the popup lies over a row")
        probe.clear()
        mouseClick(test_case, spot.x, spot.y)
        compare(EventsData.selected_event_index, -1)
        verify(popup.opened)
        compare(probe.calls_named("sort_events"), [])
        popup.close()
        tryVerify(() => !popup || !popup.visible)
        mouseClick(test_case, spot.x, spot.y)
        verify(EventsData.selected_event_index >= 0, "the spot lies over a row")
    }

    // The header shows a sort only while the rows stand in that order.
    function test_sort_mark_goes_with_the_sorted_rows_data() {
        return [
            { tag: "a snapshot", change: (page) => probe.snapshot() },
            { tag: "a filter", change: (page) => pick(child(page, "event_kind_filter"), "Wszystkie") },
            { tag: "a period preset", change: (page) => mouseClick(child(page, "previous_month_button")) },
            { tag: "a picked date", change: (page) => {
                mouseClick(child(page, "end_date_button"))
                mouseClick(child(page.end_date_popup.contentItem, "date_ok_button"))
            } },
        ]
    }
    function test_sort_mark_goes_with_the_sorted_rows(data) {
        const page = make_page()
        const mark = child(page, "header_mark_0")
        mouseClick(child(page, "header_cell_0"))
        compare(mark.text, "\u25B2")
        mouseClick(child(page, "header_cell_0"))
        compare(mark.text, "\u25BC")
        data.change(page)
        tryCompare(mark, "text", "")
        for (let i = 0; i < 6; ++i)
            compare(child(page, "header_mark_" + i).text, "", "column " + i)
        // the next click sorts ascending again, and marks it
        mouseClick(child(page, "header_cell_0"))
        compare(probe.calls_named("sort_events").slice(-1), [["sort_events", 0, true]])
        compare(mark.text, "\u25B2")
    }

    function test_event_kind_filter_data() {
        return [
            { tag: "Systemowe", text: "Systemowe", index: 1, ids: [16, 12], worker_enabled: false },
            { tag: "Wszystkie", text: "Wszystkie", index: 2, ids: [17, 16, 15, 14, 13, 12], worker_enabled: true },
            { tag: "Czasu Pracy", text: "Czasu Pracy", index: 0, ids: [17, 15, 14, 13], worker_enabled: true, from: 2 },
        ]
    }
    function test_event_kind_filter(data) {
        EventsData.filter_event_kind_index = data.from || 0
        probe.snapshot()
        probe.clear()
        const page = make_page()
        const combo = child(page, "event_kind_filter")
        compare(combo.currentIndex, data.from || 0)
        pick(combo, data.text)
        compare(EventsData.filter_event_kind_index, data.index)
        compare(combo.currentIndex, data.index)
        compare(names(), ["refresh_events"])
        compare(Fixture.ids(probe), data.ids)
        compare(child(page, "worker_filter").enabled, data.worker_enabled)
    }

    function test_system_events_ignore_the_worker() {
        EventsData.filter_worker_name = "Anna Nowak"
        probe.snapshot()
        const page = make_page()
        compare(Fixture.ids(probe), [17, 15])
        pick(child(page, "event_kind_filter"), "Systemowe")
        const worker = child(page, "worker_filter")
        verify(!worker.enabled)
        compare(worker.displayText, "Anna Nowak")
        compare(Fixture.ids(probe), [16, 12])
        // all kinds again: the stored worker applies again
        pick(child(page, "event_kind_filter"), "Wszystkie")
        verify(worker.enabled)
        compare(Fixture.ids(probe), [17, 15])
    }

    function test_worker_filter() {
        const page = make_page()
        const combo = child(page, "worker_filter")
        compare(combo.count, 3)
        compare(combo.displayText, "wszyscy")
        pick(combo, "Jan Kowalski")
        compare(EventsData.filter_worker_name, "Jan Kowalski")
        compare(combo.displayText, "Jan Kowalski")
        compare(Fixture.ids(probe), [14, 13])
        pick(combo, "wszyscy")
        compare(EventsData.filter_worker_name, "wszyscy")
        compare(Fixture.ids(probe), [17, 15, 14, 13])
        compare(names(), ["refresh_events", "refresh_events"])
    }

    function test_device_type_filter_data() {
        return [
            { tag: "710", text: "710", value: 710, index: 1, ids: [17] },
            { tag: "720", text: "720", value: 720, index: 2, ids: [14, 13] },
            { tag: "Wszystkie lists events entered by hand again", text: "Wszystkie", value: 0, index: 0,
              ids: [17, 15, 14, 13], from: 710 },
        ]
    }
    function test_device_type_filter(data) {
        EventsData.filter_device_type = data.from || 0
        probe.snapshot()
        probe.clear()
        const page = make_page()
        const combo = child(page, "device_type_filter")
        compare(combo.currentIndex, data.from === 710 ? 1 : 0)
        pick(combo, data.text)
        compare(EventsData.filter_device_type, data.value)
        compare(combo.currentIndex, data.index)
        compare(names(), ["refresh_events"])
        compare(Fixture.ids(probe), data.ids)
    }

    function test_filters_shown_as_stored() {
        EventsData.filter_event_kind_index = 2
        EventsData.filter_worker_name = "Anna Nowak"
        EventsData.filter_device_type = 720
        const page = make_page()
        compare(child(page, "event_kind_filter").currentText, "Wszystkie")
        compare(child(page, "worker_filter").displayText, "Anna Nowak")
        compare(child(page, "device_type_filter").currentText, "720")
        // a stored name no longer in the list stays the filter
        EventsData.filter_worker_name = "Ewa Były"
        compare(child(page, "worker_filter").displayText, "Ewa Były")
    }

    function test_dialog_openers_data() {
        return [
            { tag: "add", button: "add_button", slot: "add_event_popup", open: "open_add_event_dialog", height: 298 },
            { tag: "edit", button: "edit_button", slot: "edit_event_popup", open: "open_edit_event_dialog",
              height: 420 },
        ]
    }
    function test_dialog_openers(data) {
        const page = make_page(1000, 700)
        choose_row(page, row_of_id(13))
        probe.clear()
        mouseClick(child(page, data.button))
        const first = page[data.slot]
        verify(first !== null)
        tryVerify(() => first.opened)
        compare(first.parent, page)
        // the corner is placed from the 420 x 420 the dialog asks for
        compare(Qt.point(first.x, first.y), Qt.point(290, 140))
        compare(first.height, data.height)
        verify(first.width >= 420)
        if (data.tag === "edit") {
            // the edit form was filled before the dialog was made
            compare(names(), ["prepare_edit_event"])
            compare(first.hour_text, "07")
            compare(first.row_id, "13")
        } else {
            compare(names(), [])
        }

        // clicks outside and Escape leave it open; the page behind takes nothing
        const before = EventsData.selected_event_index
        mouseClick(cell_item(page, 0, 0))
        mouseClick(child(page, "header_cell_0"))
        keyClick(Qt.Key_Escape)
        verify(first.opened)
        compare(EventsData.selected_event_index, before)
        compare(probe.calls_named("sort_events"), [])

        // a second opening replaces the first instance
        const second = page[data.open]()
        verify(second !== first)
        compare(page[data.slot], second)
        tryVerify(() => !first || !first.visible)
        tryVerify(() => second.opened)

        // its own cancel button closes it and empties the slot; nothing is sent
        probe.clear()
        mouseClick(findChild(second.contentItem, "cancel_button"))
        compare(page[data.slot], null)
        compare(names(), [])
    }

    function test_dialog_in_a_small_page_stays_in_the_window() {
        const page = make_page(820, 300)
        const dialog = page.open_add_event_dialog()
        tryVerify(() => dialog.opened)
        // asked at y = 150 - 210, moved down onto the window's top edge
        compare(dialog.x, 410 - 210)
        compare(dialog.background.mapToItem(null, 0, 0).y, 0)
        dialog.close()
    }

    property Popup kept: null
    function test_page_gone_closes_its_popups() {
        const page = make_page()
        kept = page.open_start_date_picker()
        verify(kept !== null)
        page.destroy()
        tryCompare(test_case, "kept", null)
    }
}
