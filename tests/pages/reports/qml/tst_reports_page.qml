import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Reports

TestCase {
    id: test_case
    name: "ReportsPage"
    width: 1100
    height: 1000
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    readonly property var names: ["Jan Kowalski", "Anna Nowak", "Piotr Zieliński"]
    // Weekday order differs from time order: PN < PT < ŚR as text.
    readonly property var dated_rows: [
        ["Jan Kowalski", "PT 2024-01-05 08:00:00", "PT 2024-01-05 16:00:00", "08:00:00", "Work", ""],
        ["Jan Kowalski", "PN 2024-01-08 07:00:00", "PN 2024-01-08 07:20:00", "00:20:00", "Break",
         "Błąd: brak Stop (sesja niezamknięta)"],
        ["Jan Kowalski", "ŚR 2024-01-03 09:00:00", "ŚR 2024-01-03 09:00:00", "00:00:00", "Błąd",
         "Błąd: podwójny Start"],
    ]

    Component { id: page_component; ReportsPage {} }

    function make_page(w, h) {
        const page = createTemporaryObject(page_component, test_case, { width: w || 800, height: h || 600 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function calls_named(name) {
        return probe.calls.filter(c => c[0] === name)
    }
    function shown_starts() {
        return probe.rows().map(r => r[1])
    }
    // The on-screen x of an item relative to another.
    function x_in(item, other) {
        return item.mapToItem(other, 0, 0).x
    }
    // The text the table shows at (row, column), or null while that cell is not loaded.
    // (This Qt's itemAtCell() maps a row past the last onto another row.)
    function cell_text(view, row, column) {
        const item = view.cell_item(column, row)
        return item === null || item.row !== row || item.column !== column ? null : item.text
    }
    // Picks entry `index` of a combo box as a user would: open it, click the entry.
    function pick(combo, index) {
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        // the list lays out its entries once it is shown
        tryVerify(() => combo.popup.contentItem.itemAtIndex(index) !== null)
        const entry = combo.popup.contentItem.itemAtIndex(index)
        mouseClick(entry)
        tryVerify(() => !combo.popup.visible)
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.load_names(names)
        ReportsData.report_worker_name = "Jan Kowalski"
        ReportsData.report_device_type = 0
        ReportsData.report_date_from = Calendar.date(1, 1, 2024)
        ReportsData.report_date_to = Calendar.date(31, 1, 2024)
        probe.load_rows(dated_rows)
        probe.clear()
    }

    function test_layout_data() {
        return [
            { tag: "800 x 600", width: 800, height: 600 },
            { tag: "taller: only the table grows", width: 800, height: 900 },
            { tag: "wider: the table keeps 800", width: 1000, height: 600 },
        ]
    }
    function test_layout(data) {
        const page = make_page(data.width, data.height)
        const table = child(page, "preview_table")
        compare(Qt.point(table.x, table.y), Qt.point(0, 0))
        compare(table.width, 800)

        // the cards keep their natural heights: 24 + rows + 10 between rows
        const cards = ["action_card", "period_card", "device_card"].map(n => child(page, n))
        const heights = [24 + 32, 24 + 32 + 10 + 32, 24 + 32]
        let y = data.height
        for (let i = 2; i >= 0; --i) {
            compare(cards[i].height, heights[i], cards[i].objectName)
            y -= heights[i]
            compare(cards[i].mapToItem(page, 0, 0).y, y, cards[i].objectName)
            // the frame: 5 px from the card's top and bottom, 10 px short of its right edge
            const frame = cards[i].frame
            compare(Qt.rect(frame.x, frame.mapToItem(cards[i], 0, 0).y, frame.width, frame.height),
                    Qt.rect(0, 5, data.width - 10, heights[i] - 10))
            compare(frame.radius, 8)
            compare(frame.border.width, 0)
            // no title element on this page
            compare(cards[i].title_slot.item, null)
        }
        compare(table.height, y)

        // each row packed from the frame's left edge, 7 px in, at preferred widths
        const rows = [
            { card: 0, spacing: 10, items: ["generate_button", "multi_button", "worker_label", "worker_combo"] },
            { card: 1, spacing: 6, items: ["from_label", "from_button", "to_label", "to_button"] },
            { card: 1, spacing: 10, items: ["all_time_button", "previous_month_button", "current_month_button",
                                            "set_from_button", "set_to_button"] },
            { card: 2, spacing: 10, items: ["device_label", "device_combo"] },
        ]
        for (const row of rows) {
            const frame = cards[row.card].frame
            let x = 7
            for (const name of row.items) {
                const item = child(page, name)
                // layouts place items on whole pixels
                fuzzyCompare(x_in(item, frame), x, 1, name)
                compare(item.height, 32, name)
                x = x_in(item, frame) + item.width + row.spacing
            }
        }
        for (const name of ["generate_button", "multi_button", "from_button", "all_time_button", "set_to_button"]) {
            const b = child(page, name)
            compare(b.width, b.implicitWidth, name)
        }
        compare(child(page, "device_label").width, 110)
        compare(child(page, "worker_combo").width, 160)
        compare(child(page, "device_combo").width, 160)
        // the two rows of the period card, 10 px apart
        compare(child(page, "all_time_button").mapToItem(cards[1].frame, 0, 0).y, 7 + 32 + 10)
    }

    Component {
        id: layout_host
        // A layout cell wider and lower than the page allows.
        RowLayout {
            width: 1000
            height: 100
            ReportsPage {
                objectName: "hosted_page"
                Layout.fillWidth: true
            }
        }
    }

    function test_size_constraints() {
        const host = createTemporaryObject(layout_host, test_case)
        const page = findChild(host, "hosted_page")
        compare(page.width, 800)
        compare(page.height, 200 + 56 + 98 + 56)
        compare(child(page, "preview_table").height, 200)
        compare(page.Layout.minimumWidth, 800)
        compare(page.Layout.maximumWidth, 800)
    }

    function test_looks() {
        const page = make_page()
        const frames = ["action_card", "period_card", "device_card"].map(n => child(page, n).frame)
        const captions = ["worker_label", "from_label", "to_label", "device_label"].map(n => child(page, n))
        for (const dark of [false, true, false]) {
            probe.use_dark(dark)
            for (const frame of frames)
                compare(frame.color, dark ? "#292828" : "#7c7b71")
            for (const caption of captions)
                compare(caption.color, dark ? "#e8e8e8" : "#000000")
        }
    }

    Component {
        id: titled_card
        SectionCard {
            width: 600
            title: "Przerwy"
            Text { text: "treść" }
        }
    }

    function test_card_with_a_title() {
        const card = createTemporaryObject(titled_card, test_case)
        waitForRendering(card)
        const title = card.title_slot.item
        verify(title !== null)
        compare(title.text, "Przerwy")
        compare(title.font.pixelSize, 14)
        compare(title.font.weight, Font.Bold)
        compare(Qt.point(title.mapToItem(card, 0, 0).x, title.mapToItem(card, 0, 0).y), Qt.point(0, 5))
        verify(card.title_slot.height <= 50)
        compare(card.frame.mapToItem(card, 0, 0).y, 5 + card.title_slot.height + 10)
        compare(card.frame.width, 590)
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(title.color, dark ? "#e8e8e8" : "#000000")
        }
    }

    function test_date_texts_data() {
        return [
            { tag: "day and month padded", date: [5, 3, 2025], text: "05-03-2025" },
            { tag: "end of all time", date: [31, 12, 2099], text: "31-12-2099" },
            { tag: "year as a plain number", date: [1, 10, 987], text: "01-10-987" },
        ]
    }
    function test_date_texts(data) {
        const page = make_page()
        ReportsData.report_date_from = Calendar.date(data.date[0], data.date[1], data.date[2])
        compare(child(page, "from_button").text, data.text)
        compare(child(page, "from_button").Accessible.name, data.text)
        ReportsData.report_date_to = Calendar.date(data.date[0], data.date[1], data.date[2])
        compare(child(page, "to_button").text, data.text)
    }

    function test_presets_data() {
        // today is 15 March 2025 for the probe's handlers
        return [
            { tag: "Wszystkie", button: "all_time_button", call: "select_all_time",
              from: [1, 1, 2000], to: [31, 12, 2099] },
            { tag: "Poprzedni miesiąc", button: "previous_month_button", call: "select_previous_month",
              from: [1, 2, 2025], to: [28, 2, 2025] },
            { tag: "Aktualny miesiąc", button: "current_month_button", call: "select_current_month",
              from: [1, 3, 2025], to: [31, 3, 2025] },
        ]
    }
    function test_presets(data) {
        const page = make_page()
        const button = child(page, data.button)
        compare(button.text, data.tag)
        mouseClick(button)
        // the preset has written the period before the refresh reads it
        compare(probe.calls, [[data.call], ["report_date_from", data.from], ["report_date_to", data.to],
                              ["refresh_report"]])
        const text = (d) => Qt.formatDate(new Date(d[2], d[1] - 1, d[0]), "dd-MM-yyyy")
        compare(child(page, "from_button").text, text(data.from))
        compare(child(page, "to_button").text, text(data.to))
        // a second click asks again, though the period stays
        mouseClick(button)
        compare(probe.calls.slice(4), [[data.call], ["refresh_report"]])
    }

    function test_worker_choice() {
        const page = make_page()
        const combo = child(page, "worker_combo")
        compare(combo.count, 3)
        compare(combo.displayText, "Jan Kowalski")
        compare(combo.currentIndex, 0)
        pick(combo, 2)
        // the name is stored before the refresh reads it
        compare(probe.calls, [["report_worker_name", "Piotr Zieliński"], ["refresh_report"]])
        compare(combo.displayText, "Piotr Zieliński")
        // picking the shown worker again refreshes again
        pick(combo, 2)
        compare(probe.calls.slice(2), [["refresh_report"]])

        // the logic's name for a preview is shown, even one the list lacks
        ReportsData.report_worker_name = "Anna Nowak"
        compare(combo.displayText, "Anna Nowak")
        compare(combo.currentIndex, 1)
        ReportsData.report_worker_name = "Ewa Usunięta"
        compare(combo.displayText, "Ewa Usunięta")
        compare(combo.currentIndex, -1)
        // a new worker list with the same length still finds the name
        probe.load_names(["Ewa Usunięta", "Jan Kowalski", "Anna Nowak"])
        compare(combo.currentIndex, 0)
        compare(calls_named("generate_report"), [])
    }

    // A letter typed into the worker picker finds a name however its
    // letters are stored.
    function test_worker_picker_finds_letters_stored_with_combining_marks() {
        const stored = "Z\u0307aneta Kowalska"
        probe.load_names(["Anna Nowak", stored, "Zenon Kowal"])
        const page = make_page()
        const combo = child(page, "worker_combo")
        combo.forceActiveFocus()
        probe.clear()
        probe.type_text(combo, "Ż")
        compare(probe.calls, [["report_worker_name", stored], ["refresh_report"]])
        compare(combo.displayText, stored)
        compare(combo.currentIndex, 1)
        probe.type_text(combo, "z")
        compare(combo.displayText, "Zenon Kowal")
    }

    // A letter that finds the worker shown changes nothing, as the toolkit's
    // box does: no new preview, so the user's sort stays; a held key neither.
    function test_worker_picker_letter_of_the_name_shown() {
        const page = make_page()
        const combo = child(page, "worker_combo")
        mouseClick(child(page, "header_cell_1"))
        const starts = shown_starts()
        compare(child(page, "header_mark_1").text, "\u25B2")
        combo.forceActiveFocus()
        probe.clear()
        probe.type_text(combo, "jJjj")
        compare(probe.calls, [])
        compare([combo.currentIndex, combo.displayText], [0, "Jan Kowalski"])
        compare(child(page, "header_mark_1").text, "\u25B2")
        compare(shown_starts(), starts)
        // another worker's letter picks as a click would: one new preview
        probe.type_text(combo, "a")
        compare(probe.calls, [["report_worker_name", "Anna Nowak"], ["refresh_report"]])
    }

    // Namesakes are two entries: the letter reaches each in turn; the box
    // follows the logic's name, and where the page shows the first of them
    // after a click on the second the letter moves on from the one picked.
    function test_worker_picker_namesakes() {
        probe.load_names(["Anna Nowak", "Jan Kowal", "Jan Kowal", "Jerzy Nowak"])
        ReportsData.report_worker_name = "Anna Nowak"
        const page = make_page()
        const combo = child(page, "worker_combo")
        combo.forceActiveFocus()
        probe.clear()
        probe.type_text(combo, "j")
        probe.type_text(combo, "j")
        compare(probe.calls, [["report_worker_name", "Jan Kowal"], ["refresh_report"], ["refresh_report"]])
        compare([combo.currentIndex, combo.displayText], [2, "Jan Kowal"])
        // the logic names another worker: the box follows
        ReportsData.report_worker_name = "Anna Nowak"
        compare([combo.currentIndex, combo.displayText], [0, "Anna Nowak"])
        ReportsData.report_worker_name = "Jerzy Nowak"
        compare(combo.currentIndex, 3)

        probe.type_text(combo, "j")
        probe.type_text(combo, "j")
        compare([combo.currentIndex, combo.displayText], [2, "Jan Kowal"])
        ReportsData.report_worker_name = "Anna Nowak"
        pick(combo, 2)
        compare([combo.currentIndex, combo.displayText], [1, "Jan Kowal"])
        probe.clear()
        combo.forceActiveFocus()
        probe.type_text(combo, "j")
        compare(probe.calls, [["report_worker_name", "Jerzy Nowak"], ["refresh_report"]])
        compare(combo.currentIndex, 3)
    }

    function test_device_choice() {
        const page = make_page()
        const combo = child(page, "device_combo")
        compare(combo.count, 2)
        compare([combo.textAt(0), combo.textAt(1)], ["710", "720"])
        // no type chosen: nothing shown
        compare(combo.currentIndex, -1)
        compare(combo.displayText, "")

        pick(combo, 1)
        compare(probe.calls, [["report_device_type", 720], ["refresh_report"]])
        compare(combo.displayText, "720")
        pick(combo, 0)
        compare(probe.calls.slice(2), [["report_device_type", 710], ["refresh_report"]])
        // the chosen type is shown, 710 as 710
        compare(combo.currentIndex, 0)
        compare(combo.displayText, "710")
        // the same type again: no change, still a refresh
        pick(combo, 0)
        compare(probe.calls.slice(4), [["refresh_report"]])

        // the navigation resets the type; the choice follows
        ReportsData.report_device_type = 0
        compare(combo.currentIndex, -1)
        compare(combo.displayText, "")
        ReportsData.report_device_type = 720
        compare(combo.displayText, "720")
    }

    function test_generate_report_data() {
        return [
            { tag: "the chosen worker", name: "Anna Nowak" },
            { tag: "no worker: fired all the same", name: "" },
        ]
    }
    function test_generate_report(data) {
        const page = make_page()
        ReportsData.report_worker_name = data.name
        probe.clear()
        mouseClick(child(page, "generate_button"))
        compare(probe.calls, [["generate_report", data.name, "report"]])
    }

    function test_preview_sort_data() {
        return [
            { tag: "start by time, not by weekday", column: 1,
              up: ["ŚR 2024-01-03 09:00:00", "PT 2024-01-05 08:00:00", "PN 2024-01-08 07:00:00"] },
            { tag: "end by time", column: 2,
              up: ["ŚR 2024-01-03 09:00:00", "PT 2024-01-05 08:00:00", "PN 2024-01-08 07:00:00"] },
            { tag: "duration", column: 3,
              up: ["ŚR 2024-01-03 09:00:00", "PN 2024-01-08 07:00:00", "PT 2024-01-05 08:00:00"] },
            { tag: "kind as text", column: 4,
              up: ["PN 2024-01-08 07:00:00", "ŚR 2024-01-03 09:00:00", "PT 2024-01-05 08:00:00"] },
            { tag: "remarks as text", column: 5,
              up: ["PT 2024-01-05 08:00:00", "PN 2024-01-08 07:00:00", "ŚR 2024-01-03 09:00:00"] },
        ]
    }
    function test_preview_sort(data) {
        const page = make_page()
        const table = child(page, "preview_table")
        compare(table.row_count, 3)
        const header = child(page, "header_cell_" + data.column)
        mouseClick(header)
        compare(shown_starts(), data.up)
        mouseClick(header)
        compare(shown_starts(), data.up.slice().reverse())
        compare(calls_named("sort_report_rows"), [["sort_report_rows", data.column, true],
                                                  ["sort_report_rows", data.column, false]])
        // the table shows the sorted rows from its next layout on
        compare(table.row_count, 3)
        const view = child(page, "table_view")
        tryVerify(() => cell_text(view, 0, 1) === data.up[2])
        tryVerify(() => cell_text(view, 2, 1) === data.up[0], 1000, cell_text(view, 2, 1))
    }

    function test_preview_columns() {
        probe.load_rows([])
        const page = make_page()
        const titles = ["Imię i Nazwisko", "Czas rozpoczęcia", "Czas zakończenia", "Czas Trwania", "Rodzaj", "Uwagi"]
        // start and end as wide as their texts need (below), the others as they were
        const moment = page.moment_column_width
        verify(moment >= 140)
        const widths = [140, moment, moment, 140, 100, 160]
        for (let i = 0; i < 6; ++i) {
            const cell = child(page, "header_cell_" + i)
            compare(cell.Accessible.name, titles[i])
            compare(cell.width, widths[i])
        }
        // a new preview replaces the rows and shows no current row
        probe.load_generated_preview(40)
        tryCompare(child(page, "preview_table"), "row_count", 40)
        compare(probe.rows()[0], ["Jan Kowalski", "PN 2024-01-01 08:00:00", "PN 2024-01-01 16:00:00", "08:00:00",
                                  "Work", ""])
        compare(ReportsData.selected_report_row, -1)
        // the header's "Rodzaj" asked descending: 4 and false
        const rodzaj = child(page, "header_cell_4")
        mouseClick(rodzaj)
        mouseClick(rodzaj)
        compare(calls_named("sort_report_rows").slice(-1), [["sort_report_rows", 4, false]])
        compare(probe.rows()[0][4], "Work")
    }

    // A start or end cell shows its weekday, date and time whole: every
    // weekday, in both looks and in a larger font too.
    function test_start_and_end_shown_whole_data() {
        return [
            { tag: "light", dark: false, pixels: 0 },
            { tag: "dark", dark: true, pixels: 0 },
            { tag: "larger font", dark: false, pixels: 17 },
        ]
    }
    function test_start_and_end_shown_whole(data) {
        probe.use_dark(data.dark)
        probe.use_font_pixels(data.pixels)
        // one entry a day from Monday 2024-01-01: each weekday once
        probe.load_generated_preview(7)
        const page = make_page(800, 600)
        const view = child(page, "table_view")
        tryVerify(() => cell_text(view, 6, 2) !== null)
        const header = [child(page, "header_cell_1"), child(page, "header_cell_2")]
        for (let row = 0; row < 7; ++row) {
            for (const column of [1, 2]) {
                const cell = view.cell_item(column, row)
                compare(cell.text, probe.rows()[row][column])
                compare(cell.width, header[column - 1].width)
                verify(!cell.truncated, cell.text + " is cut at " + cell.width + " px")
                // the width it needs, its margins included
                verify(cell.implicitWidth <= cell.width, cell.text + ": " + cell.implicitWidth + " > " + cell.width)
            }
        }
        compare(child(page, "header_cell_3").width, 140)
    }
    function cleanup() {
        probe.use_font_pixels(0)
    }
    // The columns are wider than the table: "Uwagi" is reached sideways, its header with it.
    function test_remarks_reached_sideways() {
        probe.load_generated_preview(7)
        const page = make_page(800, 600)
        const view = child(page, "table_view")
        const table = child(page, "preview_table")
        const remarks = child(page, "header_cell_5")
        tryVerify(() => cell_text(view, 0, 1) !== null)
        const right_edge = () => remarks.mapToItem(table, remarks.width, 0).x
        verify(right_edge() > table.width, "the remarks column already fits")
        verify(view.ScrollBar.horizontal !== null)
        mouseWheel(view, view.width / 2, view.height / 2, -120 * 10, 0)
        tryVerify(() => view.contentX > 0)
        tryVerify(() => right_edge() <= table.width + 1)
        const cell = view.cell_item(5, 0)
        verify(cell !== null)
        fuzzyCompare(cell.mapToItem(table, 0, 0).x, remarks.mapToItem(table, 0, 0).x, 1)
    }

    function test_new_preview_shows_its_first_rows() {
        probe.load_generated_preview(60)
        const page = make_page(800, 600)
        const view = child(page, "table_view")
        const table = child(page, "preview_table")
        view.forceActiveFocus()
        keyClick(Qt.Key_End)
        tryVerify(() => cell_text(view, 59, 1) !== null)
        verify(view.contentY > 0)
        // a sort keeps the place and shows there the rows the new order puts there
        const y = view.contentY
        mouseClick(child(page, "header_cell_2"))
        mouseClick(child(page, "header_cell_2"))
        compare(view.contentY, y)
        tryVerify(() => cell_text(view, 59, 2) === probe.rows()[59][2])
        view.contentY = 0
        tryVerify(() => cell_text(view, 0, 2) === "CZ 2024-02-29 08:15:00")
        view.contentY = view.contentHeight - view.height
        // a shorter preview replaces it: its rows from the top, none of the old ones
        probe.load_rows(dated_rows)
        tryCompare(table, "row_count", 3)
        tryVerify(() => cell_text(view, 0, 1) === dated_rows[0][1])
        compare(view.contentY, 0)
        compare(cell_text(view, 2, 5), dated_rows[2][5])
        compare(cell_text(view, 3, 1), null)
        compare(ReportsData.selected_report_row, -1)
        // and a longer one again
        probe.load_generated_preview(60)
        tryCompare(table, "row_count", 60)
        tryVerify(() => cell_text(view, 0, 1) === "PN 2024-01-01 08:00:00")
    }

    // The preview passes on which of its texts need the shaping engine.
    function test_preview_names_that_need_shaping() {
        probe.load_rows([["Z\u0307aneta Kowalska", "PT 2024-01-05 08:00:00", "PT 2024-01-05 16:00:00", "08:00:00",
            "Work", ""], ["محمد عبدالله", "PN 2024-01-08 07:00:00", "PN 2024-01-08 07:20:00", "00:20:00", "Break", ""]])
        const page = make_page(800, 600)
        const view = child(page, "table_view")
        tryVerify(() => cell_text(view, 1, 0) !== null)
        for (const row of [0, 1]) {
            verify(view.cell_item(0, row).shaped, "name of row " + row)
            verify(!view.cell_item(1, row).shaped, "start of row " + row)
        }
        compare(cell_text(view, 0, 0), "Z\u0307aneta Kowalska")
    }

    function test_table_by_keyboard() {
        probe.load_generated_preview(30)
        const page = make_page(800, 600)
        const view = child(page, "table_view")
        const generate = child(page, "generate_button")
        generate.forceActiveFocus()
        // the table is the Tab stop before the action card's first button
        keyClick(Qt.Key_Backtab)
        verify(view.activeFocus)
        keyClick(Qt.Key_Down)
        compare(ReportsData.selected_report_row, 0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(ReportsData.selected_report_row, 2)
        keyClick(Qt.Key_Up)
        compare(ReportsData.selected_report_row, 1)
        // far rows come into view
        keyClick(Qt.Key_End)
        compare(ReportsData.selected_report_row, 29)
        tryVerify(() => view.cell_item(0, 29) !== null)
        keyClick(Qt.Key_Tab)
        verify(generate.activeFocus)
        // the keys act on the table only while it has the focus
        keyClick(Qt.Key_Up)
        compare(ReportsData.selected_report_row, 29)
        compare(calls_named("generate_report"), [])
    }

    function test_pickers_data() {
        return [
            { tag: "start date button", opener: "from_button", slot: "from_picker", member: "report_date_from",
              other: "report_date_to", shown: [1, 1, 2024] },
            { tag: "Ustaw początek", opener: "set_from_button", slot: "from_picker", member: "report_date_from",
              other: "report_date_to", shown: [1, 1, 2024] },
            { tag: "end date button", opener: "to_button", slot: "to_picker", member: "report_date_to",
              other: "report_date_from", shown: [31, 1, 2024] },
            { tag: "Ustaw koniec", opener: "set_to_button", slot: "to_picker", member: "report_date_to",
              other: "report_date_from", shown: [31, 1, 2024] },
        ]
    }
    function test_pickers(data) {
        const page = make_page(800, 600)
        const opener = child(page, data.opener)
        mouseClick(opener)
        const first = page[data.slot]
        verify(first !== null)
        verify(first.opened)
        // at the page's top-left corner, on the date it edits
        compare(first.parent, page)
        compare(Qt.point(first.x, first.y), Qt.point(0, 0))
        compare([first.day, first.month, first.year], data.shown)
        // not modal: a second click on the same opener leaves one picker open, a new one
        verify(!first.modal)
        mouseClick(opener)
        const second = page[data.slot]
        verify(second !== first)
        tryVerify(() => !first || !first.visible)

        // a cancel changes nothing and fires nothing
        mouseClick(findChild(second.contentItem, "date_cancel_button"))
        compare(page[data.slot], null)
        compare(probe.calls, [])

        // a confirmed date is written, the picker closed, then the preview asked for
        mouseClick(opener)
        const third = page[data.slot]
        third.choose(7, 2, 2024)
        mouseClick(findChild(third.contentItem, "date_ok_button"))
        compare(page[data.slot], null)
        compare(probe.calls, [[data.member, [7, 2, 2024]], ["refresh_report"]])
        compare(ReportsData[data.member].day, 7)
        compare(child(page, data.member === "report_date_from" ? "from_button" : "to_button").text, "07-02-2024")
        compare(ReportsData[data.other].month, 1)
    }

    function test_both_pickers_open_at_once() {
        const page = make_page(800, 600)
        mouseClick(child(page, "from_button"))
        mouseClick(child(page, "set_to_button"))
        const from = page.from_picker
        const to = page.to_picker
        verify(from.opened && to.opened)
        // Enter confirms the picker that has the keyboard; the other stays open
        to.choose(29, 2, 2024)
        keyClick(Qt.Key_Return)
        compare(probe.calls, [["report_date_to", [29, 2, 2024]], ["refresh_report"]])
        compare(page.to_picker, null)
        verify(from.opened)
        // nothing closes it but its own buttons
        keyClick(Qt.Key_Escape)
        mouseClick(page, 700, 500)
        verify(from.opened)
        from.canceled()
        compare(page.from_picker, null)
    }

    // A point of `item` with a preview row under it, in the test case's coordinates.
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
    // A click on a popup over the preview acts on that popup alone: no row
    // under it is chosen, and a picker under the clicked one keeps its day.
    // The same spot chooses a row once the popup is gone.
    function test_a_click_on_a_popup_stays_on_it_data() {
        return [
            { tag: "a day of the start picker", open: (page) => [page.open_from_picker()], part: "month_grid" },
            { tag: "a day of the end picker over the start picker",
              open: (page) => [page.open_from_picker(), page.open_to_picker()], part: "month_grid" },
            { tag: "a tick of the multi-worker dialog", open: (page) => [page.open_multi_dialog()],
              part: "worker_row_1" },
        ]
    }
    function test_a_click_on_a_popup_stays_on_it(data) {
        probe.load_generated_preview(40)
        const page = make_page(800, 600)
        ReportsData.selected_report_row = -1
        const popups = data.open(page)
        const top = popups[popups.length - 1]
        for (const p of popups)
            tryVerify(() => p.opened)
        waitForRendering(page)
        const below = popups.length > 1 ? popups[0] : null
        const below_day = below ? [below.day, below.month, below.year] : null
        const spot = spot_over_a_row(page, child(top.contentItem, data.part))
        verify(spot !== null, "the popup lies over a row")
        mouseClick(test_case, spot.x, spot.y)
        compare(ReportsData.selected_report_row, -1)
        verify(top.opened)
        if (below)
            compare([below.day, below.month, below.year], below_day)
        if (data.part === "worker_row_1")
            compare(probe.ticks()[1], 1)
        for (const p of popups)
            p.close()
        tryVerify(() => popups.every(p => !p || !p.visible))
        mouseClick(test_case, spot.x, spot.y)
        verify(ReportsData.selected_report_row >= 0, "the spot lies over a row")
    }

    // The header shows a sort only while the preview stands in that order:
    // a new preview (another period, worker or device type, a snapshot)
    // clears it.
    function test_sort_mark_goes_with_the_sorted_rows() {
        const page = make_page()
        const mark = child(page, "header_mark_1")
        mouseClick(child(page, "header_cell_1"))
        compare(mark.text, "\u25B2")
        mouseClick(child(page, "current_month_button"))
        compare(calls_named("refresh_report").length, 1)
        probe.load_rows(dated_rows)
        compare(mark.text, "")
        for (let i = 0; i < 6; ++i)
            compare(child(page, "header_mark_" + i).text, "", "column " + i)
        mouseClick(child(page, "header_cell_1"))
        compare(mark.text, "\u25B2")
        compare(calls_named("sort_report_rows"), [["sort_report_rows", 1, true], ["sort_report_rows", 1, true]])
    }

    function test_nothing_fired_by_creation() {
        ReportsData.selected_report_row = 2
        const page = make_page()
        compare(probe.calls, [])
        compare(ReportsData.selected_report_row, -1)
    }

    function test_accessibility() {
        const page = make_page()
        const buttons = { generate_button: "Generuj raport", multi_button: "Generuj wiele raportów",
                          from_button: "01-01-2024", to_button: "31-01-2024", all_time_button: "Wszystkie",
                          previous_month_button: "Poprzedni miesiąc", current_month_button: "Aktualny miesiąc",
                          set_from_button: "Ustaw początek", set_to_button: "Ustaw koniec" }
        for (const name in buttons) {
            const b = child(page, name)
            compare(b.Accessible.role, Accessible.Button, name)
            compare(b.Accessible.name, buttons[name], name)
            compare(b.checkable, false, name)
        }
        const captions = { worker_label: "Pracownik:", from_label: "Zdarzenia od:", to_label: "do",
                           device_label: "Typ urządzenia:" }
        for (const name in captions) {
            compare(child(page, name).Accessible.role, Accessible.StaticText, name)
            compare(child(page, name).Accessible.name, captions[name], name)
        }
        for (const name of ["worker_combo", "device_combo"])
            compare(child(page, name).Accessible.role, Accessible.ComboBox, name)
        compare(child(page, "worker_combo").Accessible.name, "Jan Kowalski")
        compare(child(page, "preview_table").Accessible.role, Accessible.Table)
        compare(child(page, "table_view").Accessible.role, Accessible.List)
    }

    // The two pickers are independent of each other and of the page: both
    // stay open while the rows, the presets and the choices beside them take
    // clicks, and each closes only by its own buttons.
    function test_both_pickers_stay_open_while_the_page_works() {
        probe.load_generated_preview(40)
        const page = make_page(800, 600)
        ReportsData.selected_report_row = -1
        mouseClick(child(page, "set_from_button"))
        mouseClick(child(page, "to_button"))
        const from = page.from_picker
        const to = page.to_picker
        verify(from !== null && to !== null && from !== to)
        tryVerify(() => from.opened && to.opened)
        const beside_both = (item, x, y) => [from, to].every(p => {
            const at = item.mapToItem(p.background, x, y)
            return at.x < 0 || at.x > p.background.width || at.y < 0 || at.y > p.background.height
        })
        probe.clear()

        const view = child(page, "table_view")
        verify(beside_both(view, view.width - 30, 45))
        mouseClick(view, view.width - 30, 45)
        verify(ReportsData.selected_report_row >= 0, "a row is chosen")
        const preset = child(page, "previous_month_button")
        verify(beside_both(preset, preset.width / 2, preset.height / 2))
        mouseClick(preset)
        compare(calls_named("select_previous_month").length, 1)
        const combo = child(page, "worker_combo")
        verify(beside_both(combo, combo.width / 2, combo.height / 2))
        pick(combo, 1)
        compare(calls_named("report_worker_name"), [["report_worker_name", "Anna Nowak"]])
        verify(from.opened && to.opened)
        compare([page.from_picker, page.to_picker], [from, to])

        // OK in one leaves the other as it was
        to.choose(29, 2, 2024)
        mouseClick(findChild(to.contentItem, "date_ok_button"))
        compare(page.to_picker, null)
        compare(page.from_picker, from)
        verify(from.opened)
        mouseClick(findChild(from.contentItem, "date_cancel_button"))
        compare(page.from_picker, null)
        compare(child(page, "to_button").text, "29-02-2024")
    }
}
