import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Workers

TestCase {
    id: test_case
    name: "WorkersPage"
    width: 1100
    height: 700
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    readonly property var w1: ["Jan Kowalski", "Kierowca", "Transport", "04A1B2C3D4\n04A1B2C3D5"]
    readonly property var w2: ["Anna Nowak", "Kowal", "Produkcja", ""]
    readonly property var w3: ["Piotr Zieliński", "Magazynier", "Magazyn", ""]

    Component { id: page_component; WorkersPage {} }

    function make_page(w, h) {
        const page = createTemporaryObject(page_component, test_case, { width: w || 800, height: h || 600 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
    function child(page, name) {
        const item = findChild(page, name)
        verify(item !== null, name)
        return item
    }
    function type_text(field, text) {
        mouseClick(field)
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function calls_named(name) {
        return probe.calls.filter(c => c[0] === name)
    }
    function names_shown() {
        return probe.visible_rows().map(r => r[0])
    }
    // The cell item of the table at (row, column), loaded by the view.
    function cell_item(page, row, column) {
        const view = child(page, "table_view")
        return view.cell_item(column, row)
    }
    // The item of a whole row: its background and its place.
    function row_item(page, row) {
        return child(page, "table_view").itemAtCell(Qt.point(0, row))
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        WorkersData.worker_filter = ""
        probe.load_rows([w1, w2, w3])
        probe.clear()
    }

    function test_layout_data() {
        return [
            { tag: "800 wide", width: 800 },
            { tag: "wider page: only cards and field grow", width: 1000 },
            { tag: "narrower page: the field stops at 160", width: 500 },
        ]
    }
    function test_layout(data) {
        const page = make_page(data.width, 600)
        const table = child(page, "workers_table")
        const toolbar = child(page, "toolbar_card")
        const filter = child(page, "filter_card")
        const field = child(page, "filter_field")
        const label = child(page, "filter_label")
        compare(table.x, 0)
        compare(table.y, 0)
        compare(table.width, 800)
        compare(toolbar.x, 0)
        compare(toolbar.width, data.width - 10)
        compare(filter.width, data.width - 10)
        verify(toolbar.height >= 32 + 14)
        // table, 5, card, 5, 5, card, 5 down to the page's bottom edge
        const toolbar_band = child(page, "toolbar_band")
        const filter_band = child(page, "filter_band")
        compare(toolbar_band.y, table.height)
        compare(table.parent.width, data.width)
        compare(toolbar.y, 5)
        compare(toolbar_band.height, toolbar.height + 10)
        compare(filter_band.y + filter_band.height, 600)
        compare(table.height, 600 - toolbar_band.height - filter_band.height)
        // the buttons keep their preferred widths, packed at the left
        const add = child(page, "add_button")
        const edit = child(page, "edit_button")
        const del = child(page, "delete_button")
        compare(add.mapToItem(toolbar, 0, 0).x, 7)
        compare(edit.x, add.x + add.width + 10)
        compare(del.x, edit.x + edit.width + 10)
        for (const b of [add, edit, del]) {
            compare(b.width, b.implicitWidth)
            compare(b.height, toolbar.height - 14)
        }
        fuzzyCompare(label.width, label.implicitWidth, 1)
        compare(label.mapToItem(filter, 0, 0).x, 7)
        compare(field.x, label.x + label.width + 10)
        compare(field.width, Math.max(160, data.width - 24 - label.width - 10))
        verify(field.height >= 32)
        compare(field.text, "")
        compare(field.placeholderText, "Wpisz tekst filtra")
    }

    Component {
        id: layout_host
        // A layout cell wider and lower than the page allows.
        RowLayout {
            width: 1000
            height: 100
            WorkersPage {
                objectName: "hosted_page"
                Layout.fillWidth: true
            }
        }
    }

    function test_size_constraints() {
        const host = createTemporaryObject(layout_host, test_case)
        const page = findChild(host, "hosted_page")
        compare(page.width, 800)
        const toolbar_band = child(page, "toolbar_band")
        const filter_band = child(page, "filter_band")
        compare(page.height, 200 + toolbar_band.height + filter_band.height)
        compare(child(page, "workers_table").height, 200)
    }

    function test_looks() {
        const page = make_page()
        const cards = [child(page, "toolbar_card"), child(page, "filter_card")]
        const label = child(page, "filter_label")
        for (const dark of [false, true, false]) {
            probe.use_dark(dark)
            for (const card of cards) {
                compare(card.color, dark ? "#292828" : "#7c7b71")
                compare(card.radius, 8)
            }
            compare(label.color, dark ? "#e8e8e8" : "#000000")
        }
    }

    function test_header_titles_without_rows() {
        probe.load_rows([])
        const page = make_page()
        const titles = ["Imię i nazwisko", "Stanowisko", "Dział", "Tokeny"]
        for (let i = 0; i < 4; ++i) {
            const cell = child(page, "header_cell_" + i)
            compare(cell.Accessible.name, titles[i])
            compare(cell.width, 200)
        }
        compare(child(page, "workers_table").row_count, 0)
        // with no rows the header still sorts
        mouseClick(child(page, "header_cell_1"))
        compare(calls_named("sort_workers"), [["sort_workers", 1, true]])
    }

    function test_rows_and_tokens() {
        const page = make_page()
        compare(child(page, "workers_table").row_count, 3)
        tryVerify(() => cell_item(page, 0, 3) !== null)
        // two tokens are two lines: the row is taller than a one-line row
        verify(cell_item(page, 0, 0).height > cell_item(page, 1, 0).height)
        compare(cell_item(page, 2, 0).text, "Piotr Zieliński")
    }

    function test_filter_as_typed_data() {
        return [
            { tag: "part of a last name, any case", text: "kow", shown: ["Jan Kowalski", "Anna Nowak"] },
            { tag: "blank kept: joined name only", text: " kow", shown: ["Jan Kowalski"] },
            { tag: "first and last name together", text: "jan kow", shown: ["Jan Kowalski"] },
            { tag: "token cell", text: "04a1", shown: ["Jan Kowalski"] },
            { tag: "capitals", text: "ZIEL", shown: ["Piotr Zieliński"] },
            { tag: "no match", text: "xyz", shown: [] },
        ]
    }
    function test_filter_as_typed(data) {
        const page = make_page()
        const field = child(page, "filter_field")
        type_text(field, data.text)
        compare(names_shown(), data.shown)
        compare(child(page, "workers_table").row_count, data.shown.length)
        compare(WorkersData.worker_filter, data.text)
        // each keystroke filters, then stores the text, in that order
        const expected = []
        for (let i = 1; i <= data.text.length; ++i) {
            expected.push(["filter_workers", data.text.substring(0, i)])
            expected.push(["worker_filter", data.text.substring(0, i)])
        }
        compare(probe.calls, expected)
        // Enter adds nothing
        probe.clear()
        keyClick(Qt.Key_Return)
        compare(probe.calls, [])
        // deleting every character shows every worker again
        for (let i = 0; i < data.text.length; ++i)
            keyClick(Qt.Key_Backspace)
        compare(names_shown(), ["Jan Kowalski", "Anna Nowak", "Piotr Zieliński"])
        compare(WorkersData.worker_filter, "")
    }

    // Names stored with combining marks (as files from some systems carry
    // them) are found by the names typed with precomposed letters, in any
    // case; the table shows them as stored.
    readonly property string zaneta: "Z\u0307aneta O\u0301lszewska"
    readonly property string jozef: "Jo\u0301zef Z\u0301dz\u0301bło"
    function test_filter_finds_letters_stored_with_combining_marks_data() {
        return [
            { tag: "Żaneta", text: "Żaneta", shown: [zaneta] },
            { tag: "żaneta", text: "żaneta", shown: [zaneta] },
            { tag: "Ólszewska", text: "Ólszewska", shown: [zaneta] },
            { tag: "Źdźbło", text: "Źdźbło", shown: [jozef] },
            { tag: "józef", text: "józef", shown: [jozef] },
            { tag: "aneta", text: "aneta", shown: [zaneta] },
            { tag: "a plain Z misses the dotted one", text: "Zan", shown: [] },
        ]
    }
    function test_filter_finds_letters_stored_with_combining_marks(data) {
        probe.load_rows([[zaneta, "Kierowca", "Transport", ""], [jozef, "Kowal", "Produkcja", ""], w3])
        const page = make_page()
        const field = child(page, "filter_field")
        mouseClick(field)
        probe.type_text(field, data.text)
        compare(field.text, data.text)
        compare(WorkersData.worker_filter, data.text)
        compare(names_shown(), data.shown)
        compare(child(page, "workers_table").row_count, data.shown.length)
        if (data.shown.length > 0) {
            tryVerify(() => cell_item(page, 0, 0) !== null)
            compare(cell_item(page, 0, 0).text, data.shown[0])
        }
    }

    function test_sort_by_each_column_data() {
        // byte order: capitals before small letters, Polish letters after z
        const rows = [
            ["Zenon Kowal", "b", "Łódź", "2"],
            ["adam Nowak", "A", "zakład", "10"],
            ["Łukasz Zając", "ż", "Biuro", ""],
            ["Adam Nowak", "a", "Zarząd", "1"],
        ]
        return [
            { tag: "name", rows: rows, column: 0,
              up: ["Adam Nowak", "Zenon Kowal", "adam Nowak", "Łukasz Zając"] },
            { tag: "position", rows: rows, column: 1,
              up: ["adam Nowak", "Adam Nowak", "Zenon Kowal", "Łukasz Zając"] },
            { tag: "department", rows: rows, column: 2,
              up: ["Łukasz Zając", "Adam Nowak", "adam Nowak", "Zenon Kowal"] },
            { tag: "tokens", rows: rows, column: 3,
              up: ["Łukasz Zając", "Adam Nowak", "adam Nowak", "Zenon Kowal"] },
        ]
    }
    function test_sort_by_each_column(data) {
        probe.load_rows(data.rows)
        const page = make_page()
        const header = child(page, "header_cell_" + data.column)
        const mark = child(page, "header_mark_" + data.column)
        mouseClick(header)
        compare(names_shown(), data.up)
        compare(mark.text, "\u25B2")
        mouseClick(header)
        compare(names_shown(), data.up.slice().reverse())
        compare(mark.text, "\u25BC")
        compare(calls_named("sort_workers"), [["sort_workers", data.column, true], ["sort_workers", data.column, false]])
    }

    // A sort reorders the rows in the cells the table has: the cells stay,
    // and each row is as tall as its own cells, the two-line one included.
    function test_a_sort_keeps_the_cells_and_their_heights() {
        const page = make_page()
        tryVerify(() => cell_item(page, 2, 3) !== null)
        const before = [0, 1, 2].map(r => cell_item(page, r, 0))
        verify(before[0].height > before[1].height, "Jan Kowalski has two tokens")
        mouseClick(child(page, "header_cell_0"))
        compare(names_shown(), ["Anna Nowak", "Jan Kowalski", "Piotr Zieliński"])
        waitForRendering(page)
        for (let r = 0; r < 3; ++r) {
            verify(cell_item(page, r, 0) === before[r], "row " + r + " keeps its cell")
            compare(cell_item(page, r, 0).text, names_shown()[r])
        }
        verify(cell_item(page, 1, 0).height > cell_item(page, 0, 0).height, "the two-line row moved with its height")
        compare(cell_item(page, 0, 0).height, cell_item(page, 2, 0).height)
        compare(row_item(page, 2).y, row_item(page, 1).y + row_item(page, 1).height)
    }

    function test_sort_mark_cycle() {
        const page = make_page()
        const h1 = child(page, "header_cell_1")
        const h2 = child(page, "header_cell_2")
        mouseClick(h1)
        mouseClick(h1)
        mouseClick(h1)
        mouseClick(h2)
        compare(calls_named("sort_workers"), [["sort_workers", 1, true], ["sort_workers", 1, false],
                                              ["sort_workers", 1, true], ["sort_workers", 2, true]])
        compare(child(page, "header_mark_1").text, "")
        compare(child(page, "header_mark_2").text, "\u25B2")
        // a click on the marked-descending column sorts ascending again
        mouseClick(h2)
        mouseClick(h2)
        compare(calls_named("sort_workers").slice(-2), [["sort_workers", 2, false], ["sort_workers", 2, true]])
    }

    function test_sort_and_filter_together() {
        const page = make_page()
        // a sort, then a filter: filtered rows in the sorted order
        mouseClick(child(page, "header_cell_0"))
        mouseClick(child(page, "header_cell_0"))
        type_text(child(page, "filter_field"), "a")
        compare(names_shown(), ["Piotr Zieliński", "Jan Kowalski", "Anna Nowak"])
        type_text(child(page, "filter_field"), "n")
        compare(names_shown(), ["Jan Kowalski", "Anna Nowak"])
        // a filter, then a sort: the filter stays
        mouseClick(child(page, "header_cell_0"))
        compare(names_shown(), ["Anna Nowak", "Jan Kowalski"])
        compare(WorkersData.workers.row_count, 3)
    }

    function test_selection() {
        WorkersData.selected_worker_index = 2
        const page = make_page()
        const table = child(page, "workers_table")
        const edit = child(page, "edit_button")
        const del = child(page, "delete_button")
        // a new page shows no current row, and nothing acts on an old one
        compare(WorkersData.selected_worker_index, -1)
        compare(table.current_row, -1)
        verify(child(page, "add_button").enabled)
        verify(!edit.enabled)
        verify(!del.enabled)

        tryVerify(() => cell_item(page, 1, 2) !== null)
        mouseClick(cell_item(page, 1, 2))
        compare(WorkersData.selected_worker_index, 1)
        compare(table.current_row, 1)
        verify(edit.enabled && del.enabled)
        compare(row_item(page, 1).color, table.highlight_colour)
        verify(!Qt.colorEqual(row_item(page, 1).color, row_item(page, 0).color))
        compare(cell_item(page, 1, 0).color, cell_item(page, 1, 3).color)
        verify(!Qt.colorEqual(cell_item(page, 1, 0).color, cell_item(page, 0, 0).color))

        // the keyboard moves the current row within the rows shown
        keyClick(Qt.Key_Down)
        compare(WorkersData.selected_worker_index, 2)
        keyClick(Qt.Key_Down)
        compare(WorkersData.selected_worker_index, 2)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(WorkersData.selected_worker_index, 0)

        // rows replaced (filter, sort or snapshot): no current row any more
        const replacements = [
            () => type_text(child(page, "filter_field"), "a"),
            () => mouseClick(child(page, "header_cell_1")),
            () => probe.load_rows([w3, w2]),
        ]
        for (const replace of replacements) {
            mouseClick(cell_item(page, 0, 0))
            compare(WorkersData.selected_worker_index, 0)
            replace()
            compare(WorkersData.selected_worker_index, -1)
            compare(table.current_row, -1)
            verify(!edit.enabled && !del.enabled)
        }
    }

    function test_tab_reaches_the_table() {
        const page = make_page()
        const view = child(page, "table_view")
        mouseClick(child(page, "filter_field"))
        // Tab goes round the page's controls and lands on the table too.
        let reached = false
        for (let i = 0; i < 10 && !reached; ++i) {
            keyClick(Qt.Key_Tab)
            reached = view.activeFocus
        }
        verify(reached, "Tab never reached the table")
        // arrows then move the selection, starting from the first row
        keyClick(Qt.Key_Down)
        compare(WorkersData.selected_worker_index, 0)
        keyClick(Qt.Key_Down)
        compare(WorkersData.selected_worker_index, 1)
        keyClick(Qt.Key_End)
        compare(WorkersData.selected_worker_index, 2)
        // and Tab leaves it again
        keyClick(Qt.Key_Tab)
        verify(!view.activeFocus)
    }

    // Tab onto a short table: its frame shows on the edge beside the rows,
    // over the cells, in both looks, and the cells' text is drawn as before.
    function test_the_focused_table_shows_it_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_the_focused_table_shows_it(data) {
        probe.use_dark(data.dark)
        const page = make_page()
        const table = child(page, "workers_table")
        const view = child(page, "table_view")
        tryVerify(() => cell_item(page, 2, 3) !== null)
        const row = cell_item(page, 1, 0)
        const at = row.mapToItem(test_case, 0, 0)
        const edge = table.mapToItem(test_case, 0, 0)
        const y = Math.floor(at.y + row.height / 2)
        // The page sits in the test window, so the window is grabbed whole.
        const pixels = (image) => ({
            left: image.pixel(Math.floor(edge.x) + 1, y),
            right: image.pixel(Math.floor(edge.x + table.width) - 2, y),
            text: text_pixels(image, row.mapToItem(test_case, row.leftPadding, 0),
                row.width - row.leftPadding - row.rightPadding, row.height)
        })
        mouseClick(child(page, "filter_field"))
        verify(!view.activeFocus)
        waitForRendering(table)
        const before = pixels(grabImage(test_case))
        const highlight = probe.scheme_colour(data.dark, "highlight")
        compare(table.palette.highlight, highlight)
        verify(!Qt.colorEqual(before.left, highlight), "no frame without the focus: " + before.left)

        for (let i = 0; i < 10 && !view.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(view.activeFocus)
        compare(WorkersData.selected_worker_index, -1)
        waitForRendering(table)
        const focused = pixels(grabImage(test_case))
        verify(Qt.colorEqual(focused.left, highlight), "left edge beside a row: " + focused.left)
        verify(Qt.colorEqual(focused.right, highlight), "right edge beside a row: " + focused.right)
        compare(focused.text, before.text, "the cell's text is not covered")

        keyClick(Qt.Key_Tab)
        verify(!view.activeFocus)
        waitForRendering(table)
        verify(!Qt.colorEqual(pixels(grabImage(test_case)).left, highlight))
    }
    // The colours of a text's pixels, as one string to compare.
    function text_pixels(image, at, width, height) {
        let out = []
        for (let y = 0; y < Math.floor(height); ++y)
            for (let x = 0; x < Math.floor(width); ++x)
                out.push(image.pixel(Math.floor(at.x) + x, Math.floor(at.y) + y).toString())
        return out.join(" ")
    }

    function test_cut_cell_shows_its_text_in_a_tooltip() {
        const long_name = "Bartłomiej Wielkopolski-Grzybowski-Zawadzki"
        probe.load_rows([[long_name, "Kierowca", "Transport", ""], w2])
        const page = make_page()
        tryVerify(() => cell_item(page, 1, 0) !== null)
        const cut = cell_item(page, 0, 0)
        const whole = cell_item(page, 1, 0)
        verify(cut.truncated)
        verify(!whole.truncated)
        const table = child(page, "workers_table")
        const tip = findChild(table, "cell_tooltip")
        mouseMove(whole, 20, whole.height / 2)
        tryVerify(() => table.hovered_cell === whole)
        verify(!tip.visible)
        mouseMove(cut, 20, cut.height / 2)
        tryVerify(() => table.hovered_cell === cut)
        tryVerify(() => tip.opened, 2000)
        compare(tip.text, long_name)
        compare(tip.parent, cut)
    }

    function test_dialogs_open_one_at_a_time_data() {
        return [
            { tag: "add", button: "add_button", slot: "add_dialog", w: 340, h: 300, needs_row: false },
            { tag: "edit", button: "edit_button", slot: "edit_dialog", w: 340, h: 280, needs_row: true },
            { tag: "delete", button: "delete_button", slot: "delete_dialog", w: 340, h: 280, needs_row: true },
        ]
    }
    function test_dialogs_open_one_at_a_time(data) {
        const page = make_page(800, 600)
        if (data.needs_row)
            WorkersData.selected_worker_index = 0
        mouseClick(child(page, data.button))
        const first = page[data.slot]
        verify(first !== null)
        verify(first.opened)
        compare(first.parent, page)
        compare(Qt.point(first.x, first.y), Qt.point((800 - data.w) / 2, (600 - data.h) / 2))
        compare(first.width, data.w)
        compare(first.height, data.h)

        // while it is open the page takes no mouse input and Escape does nothing
        const before = WorkersData.selected_worker_index
        mouseClick(cell_item(page, 2, 0))
        mouseClick(child(page, "header_cell_0"))
        keyClick(Qt.Key_Escape)
        compare(WorkersData.selected_worker_index, before)
        compare(calls_named("sort_workers"), [])
        verify(first.opened)

        // a second opening replaces the first instance
        const opener = { add_dialog: page.open_add_dialog, edit_dialog: page.open_edit_dialog,
                         delete_dialog: page.open_delete_dialog }[data.slot]
        const second = opener()
        verify(second !== first)
        compare(page[data.slot], second)
        tryVerify(() => !first || !first.visible)

        // its own cancel button closes it and empties the handle
        mouseClick(findChild(second.contentItem, "cancel_button"))
        compare(page[data.slot], null)

        // the focus leaves the page while a dialog is open and comes back after
        const field = child(page, "filter_field")
        mouseClick(field)
        verify(field.activeFocus)
        const third = opener()
        verify(!field.activeFocus)
        mouseClick(findChild(third.contentItem, "cancel_button"))
        tryVerify(() => field.activeFocus)
        for (const other of ["add_dialog", "edit_dialog", "delete_dialog"])
            compare(page[other], null)
    }

    property Popup kept: null

    // A point of `item` with a table row under it, in the test case's coordinates.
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
    // A click on a dialog over the table acts on the dialog alone: no row
    // under it is chosen. The same spot chooses a row once the dialog is gone.
    function test_a_click_on_a_dialog_stays_on_it_data() {
        return [
            { tag: "the header", part: "dialog_header" },
            { tag: "a text field", part: "first_name_field" },
        ]
    }
    function test_a_click_on_a_dialog_stays_on_it(data) {
        probe.load_generated(60)
        const page = make_page(800, 600)
        mouseClick(child(page, "add_button"))
        const dialog = page.add_dialog
        tryVerify(() => dialog.opened)
        waitForRendering(page)
        const spot = spot_over_a_row(page, child(dialog.contentItem, data.part))
        verify(spot !== null, "the dialog lies over a row")
        mouseClick(test_case, spot.x, spot.y)
        compare(WorkersData.selected_worker_index, -1)
        verify(dialog.opened)
        dialog.close()
        tryVerify(() => !dialog || !dialog.visible)
        mouseClick(test_case, spot.x, spot.y)
        verify(WorkersData.selected_worker_index >= 0, "the spot lies over a row")
    }

    // The header shows a sort only while the rows stand in that order: a
    // snapshot (an added worker) brings the stored order back and clears it; a
    // filter keeps the sorted order, and the mark with it.
    function test_sort_mark_goes_with_the_sorted_rows() {
        const page = make_page()
        const mark = child(page, "header_mark_0")
        mouseClick(child(page, "header_cell_0"))
        mouseClick(child(page, "header_cell_0"))
        compare(mark.text, "\u25BC")
        type_text(child(page, "filter_field"), "a")
        compare(mark.text, "\u25BC")
        probe.load_rows([w1, w2, w3])
        compare(mark.text, "")
        for (let i = 0; i < 2; ++i)
            compare(child(page, "header_mark_" + i).text, "", "column " + i)
        mouseClick(child(page, "header_cell_0"))
        compare(mark.text, "\u25B2")
    }

    function test_page_gone_closes_its_dialog() {
        const page = make_page()
        kept = page.open_add_dialog()
        verify(kept.opened)
        page.destroy()
        tryCompare(test_case, "kept", null)
    }
}
