import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Tokens

TestCase {
    id: test_case
    name: "TokensPage"
    width: 1100
    height: 700
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    readonly property var c1: ["0A1B", "Jan Kowalski"]
    readonly property var c2: ["0C2D", ""]
    readonly property var c3: ["FF00", "Łukasz Żak"]

    Component { id: page_component; TokensPage {} }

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
    function tokens_shown() {
        return probe.visible_rows().map(r => r[0])
    }
    function cell_item(page, row, column) {
        const view = child(page, "table_view")
        return view.cell_item(column, row)
    }
    function choose_row(page, row) {
        tryVerify(() => cell_item(page, row, 0) !== null)
        mouseClick(cell_item(page, row, 0))
        compare(TokensData.selected_token_index, row)
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        TokensData.token_filter = ""
        probe.load_rows([c1, c2, c3])
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        probe.clear()
    }

    function test_layout_data() {
        return [
            { tag: "800 wide", width: 800 },
            { tag: "wider page: only the panels and the field grow", width: 1000 },
        ]
    }
    function test_layout(data) {
        const page = make_page(data.width, 600)
        const table = child(page, "tokens_table")
        const toolbar = child(page, "toolbar")
        const filter_bar = child(page, "filter_bar")
        const toolbar_panel = child(page, "toolbar_panel")
        const filter_panel = child(page, "filter_panel")
        compare([table.x, table.y, table.width], [0, 0, 800])
        // table, then the two bars down to the page's bottom edge
        compare(toolbar.y, table.height)
        compare(filter_bar.y, toolbar.y + toolbar.height)
        compare(filter_bar.y + filter_bar.height, 600)
        for (const [bar, panel] of [[toolbar, toolbar_panel], [filter_bar, filter_panel]]) {
            compare(bar.width, data.width)
            compare([panel.x, panel.y, panel.width], [0, 5, data.width - 10])
            compare(bar.height, panel.height + 10)
            compare(panel.radius, 8)
            compare(panel.border.width, 0)
        }
        // the buttons keep their natural widths, packed at the left, as high as their row
        const buttons = ["add_button", "delete_button", "assign_button"].map(n => child(page, n))
        compare(buttons.map(b => b.text), ["Dodaj", "Usuń", "Przypisz"])
        compare(buttons[0].mapToItem(toolbar_panel, 0, 0), Qt.point(7, 7))
        for (let i = 0; i < 3; ++i) {
            compare(buttons[i].width, buttons[i].implicitWidth)
            compare(buttons[i].height, toolbar_panel.height - 14)
            if (i > 0)
                compare(buttons[i].x, buttons[i - 1].x + buttons[i - 1].width + 10)
        }
        const label = child(page, "filter_label")
        const field = child(page, "filter_field")
        compare(label.text, "Filtruj:")
        compare(label.mapToItem(filter_panel, 0, 0), Qt.point(7, 7))
        compare(field.x, label.x + label.width + 10)
        compare(field.x + field.width, data.width - 24)
        compare(field.height, filter_panel.height - 14)
        compare(field.placeholderText, "Wpisz tekst filtra")
        compare(field.text, "")
        // what assistive tools are told
        compare(table.Accessible.role, Accessible.Table)
        compare(child(page, "table_view").Accessible.role, Accessible.List)
        for (const b of buttons)
            compare(b.Accessible.name, b.text)
        compare([label.Accessible.role, label.Accessible.name], [Accessible.StaticText, "Filtruj:"])
        compare(field.Accessible.role, Accessible.EditableText)
    }

    Component {
        id: layout_host
        // A window's page cell wider and lower than the page allows.
        RowLayout {
            width: 1400
            height: 100
            TokensPage {
                objectName: "hosted_page"
                Layout.fillWidth: true
            }
        }
    }
    function test_size_constraints() {
        const host = createTemporaryObject(layout_host, test_case)
        const page = findChild(host, "hosted_page")
        compare(page.width, 800)
        const bars = child(page, "toolbar").height + child(page, "filter_bar").height
        compare(page.height, 200 + bars)
        compare(child(page, "tokens_table").height, 200)
    }

    function test_looks_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_looks(data) {
        probe.use_dark(data.dark)
        const page = make_page()
        for (const dark of [data.dark, !data.dark, data.dark]) {
            probe.use_dark(dark)
            for (const panel of [child(page, "toolbar_panel"), child(page, "filter_panel")])
                compare(panel.color, dark ? "#292828" : "#7c7b71")
            compare(child(page, "filter_label").color, dark ? "#e8e8e8" : "#000000")
            // the standard controls follow the window's palette
            tryVerify(() => Qt.colorEqual(child(page, "filter_field").palette.base, dark ? "#262626" : "#ffffff"))
        }
    }

    function test_table_columns_and_rows() {
        const page = make_page()
        const titles = ["Token", "Przypisany do: "]
        for (let i = 0; i < 2; ++i) {
            const cell = child(page, "header_cell_" + i)
            compare(cell.Accessible.name, titles[i])
            compare(cell.width, 400)
            compare(child(page, "header_mark_" + i).text, "")
        }
        compare(child(page, "tokens_table").row_count, 3)
        tryVerify(() => cell_item(page, 2, 1) !== null)
        compare(cell_item(page, 2, 0).width, 400)
        compare(cell_item(page, 2, 1).text, "Łukasz Żak")
        compare(cell_item(page, 1, 1).text, "")
        // no cards: the header alone, still sorting
        probe.load_rows([])
        compare(child(page, "tokens_table").row_count, 0)
        mouseClick(child(page, "header_cell_1"))
        compare(probe.calls_named("sort_tokens"), [["sort_tokens", 1, true]])
    }

    function test_filter_as_typed_data() {
        return [
            { tag: "hex letter in a token or a name", text: "a", shown: ["0A1B", "FF00"] },
            { tag: "part of a token, any case", text: "a1b", shown: ["0A1B"] },
            { tag: "Polish letter, small for capital", text: "ż", shown: ["FF00"] },
            { tag: "blank kept", text: "n k", shown: ["0A1B"] },
            { tag: "no match", text: "xyz", shown: [] },
        ]
    }
    function test_filter_as_typed(data) {
        const page = make_page()
        const field = child(page, "filter_field")
        if (/^[\x20-\x7e]*$/.test(data.text)) {
            type_text(field, data.text)
        } else {
            field.text = data.text
            field.textEdited()
        }
        compare(tokens_shown(), data.shown)
        compare(child(page, "tokens_table").row_count, data.shown.length)
        // each edit stores the text, then filters by it
        const expected = []
        const steps = /^[\x20-\x7e]*$/.test(data.text) ? data.text.length : 1
        for (let i = 1; i <= steps; ++i) {
            const part = steps === 1 ? data.text : data.text.substring(0, i)
            expected.push(["token_filter", part])
            expected.push(["filter_tokens", part])
        }
        compare(probe.calls, expected)
        // Enter does nothing more
        probe.clear()
        keyClick(Qt.Key_Return)
        compare(probe.calls, [])
    }

    function test_filter_edits_and_deletes() {
        const page = make_page()
        type_text(child(page, "filter_field"), "ab")
        keyClick(Qt.Key_Backspace)
        compare(probe.calls_named("filter_tokens"), [["filter_tokens", "a"], ["filter_tokens", "ab"],
                                                     ["filter_tokens", "a"]])
        keyClick(Qt.Key_Backspace)
        compare(tokens_shown(), ["0A1B", "0C2D", "FF00"])
        compare(TokensData.token_filter, "")
    }

    function test_sort_by_each_column_data() {
        // code point order: capitals before small letters, Polish letters after z
        const rows = [["FF00", "Żak"], ["0A1B", "adam"], ["0C2D", "Adam"], ["0B00", ""], ["1000", "Adam"]]
        return [
            { tag: "token", rows: rows, column: 0, up: ["0A1B", "0B00", "0C2D", "1000", "FF00"] },
            // equal names keep their order
            { tag: "worker", rows: rows, column: 1, up: ["0B00", "0C2D", "1000", "0A1B", "FF00"],
              down: ["FF00", "0A1B", "0C2D", "1000", "0B00"] },
        ]
    }
    function test_sort_by_each_column(data) {
        probe.load_rows(data.rows)
        const page = make_page()
        const header = child(page, "header_cell_" + data.column)
        mouseClick(header)
        compare(tokens_shown(), data.up)
        compare(child(page, "header_mark_" + data.column).text, "\u25B2")
        mouseClick(header)
        compare(tokens_shown(), data.down || data.up.slice().reverse())
        compare(child(page, "header_mark_" + data.column).text, "\u25BC")
        compare(probe.calls_named("sort_tokens"), [["sort_tokens", data.column, true],
                                                   ["sort_tokens", data.column, false]])
    }

    function test_sort_keeps_the_filter() {
        const page = make_page()
        type_text(child(page, "filter_field"), "a")
        mouseClick(child(page, "header_cell_0"))
        mouseClick(child(page, "header_cell_0"))
        compare(tokens_shown(), ["FF00", "0A1B"])
        compare(TokensData.tokens.row_count, 3)
    }

    function test_selection() {
        TokensData.selected_token_index = 2
        const page = make_page()
        const table = child(page, "tokens_table")
        const del = child(page, "delete_button")
        const assign = child(page, "assign_button")
        // a new page shows no current row, and nothing acts on an old one
        compare(TokensData.selected_token_index, -1)
        compare(table.current_row, -1)
        verify(child(page, "add_button").enabled)
        verify(!del.enabled)
        verify(!assign.enabled)
        compare(assign.text, "Przypisz")
        mouseClick(assign)
        mouseClick(del)
        compare(probe.calls, [])
        compare([page.assign_dialog, page.delete_dialog], [null, null])

        // the button names what it does to the row chosen
        choose_row(page, 1)
        compare(assign.text, "Przypisz")
        verify(assign.enabled && del.enabled)
        choose_row(page, 2)
        compare(assign.text, "Usuń przypisanie")

        // rows replaced (filter, sort or snapshot): no current row any more
        const replacements = [
            () => type_text(child(page, "filter_field"), "f"),
            () => mouseClick(child(page, "header_cell_1")),
            () => probe.load_rows([c3, c1]),
        ]
        for (const replace of replacements) {
            choose_row(page, 0)
            replace()
            compare(TokensData.selected_token_index, -1)
            compare(table.current_row, -1)
            verify(!del.enabled && !assign.enabled)
            compare(assign.text, "Przypisz")
        }
    }

    function test_keyboard_reaches_the_table() {
        const page = make_page()
        const view = child(page, "table_view")
        const field = child(page, "filter_field")
        mouseClick(field)
        verify(field.activeFocus)
        // Tab goes round the page's controls and lands on the table
        let steps = 0
        while (!view.activeFocus && steps < 8) {
            keyClick(Qt.Key_Tab)
            ++steps
        }
        verify(view.activeFocus, "Tab reaches the table")
        keyClick(Qt.Key_Down)
        compare(TokensData.selected_token_index, 0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(TokensData.selected_token_index, 2)
        compare(child(page, "assign_button").text, "Usuń przypisanie")
        keyClick(Qt.Key_Up)
        compare(TokensData.selected_token_index, 1)
        compare(child(page, "assign_button").text, "Przypisz")
    }

    function test_unassign_at_once() {
        const page = make_page()
        choose_row(page, 0)
        mouseClick(child(page, "assign_button"))
        compare(probe.calls, [["unassign_token", "0A1B"]])
        compare(page.assign_dialog, null)
        // the card after the snapshot: no worker any more
        probe.load_rows([["0A1B", ""], c2, c3])
        choose_row(page, 0)
        compare(child(page, "assign_button").text, "Przypisz")
    }

    function test_unassign_in_a_filtered_table() {
        const page = make_page()
        const field = child(page, "filter_field")
        field.text = "ż"
        field.textEdited()
        compare(tokens_shown(), ["FF00"])
        choose_row(page, 0)
        probe.clear()
        mouseClick(child(page, "assign_button"))
        compare(probe.calls, [["unassign_token", "FF00"]])
    }

    function test_dialogs_open_one_at_a_time_data() {
        return [
            { tag: "add", button: "add_button", slot: "add_dialog", w: 340, h: 260, row: -1 },
            { tag: "assign", button: "assign_button", slot: "assign_dialog", w: 340, h: 260, row: 1 },
            { tag: "delete", button: "delete_button", slot: "delete_dialog", w: 340, h: 220, row: 0 },
        ]
    }
    function test_dialogs_open_one_at_a_time(data) {
        const page = make_page(800, 680)
        if (data.row >= 0)
            choose_row(page, data.row)
        mouseClick(child(page, data.button))
        const first = page[data.slot]
        verify(first !== null)
        verify(first.opened)
        compare(first.parent, page)
        compare(Qt.rect(first.x, first.y, first.width, first.height),
                Qt.rect((800 - data.w) / 2, (680 - data.h) / 2, data.w, data.h))

        // while it is open the page takes no mouse input, and Escape does nothing
        const before = TokensData.selected_token_index
        mouseClick(cell_item(page, 2, 0))
        mouseClick(child(page, "header_cell_0"))
        keyClick(Qt.Key_Escape)
        compare(TokensData.selected_token_index, before)
        compare(probe.calls, [])
        verify(first.opened)

        // the place was taken at opening: a resize leaves it
        page.width = 1000
        page.height = 700
        compare(Qt.point(first.x, first.y), Qt.point((800 - data.w) / 2, (680 - data.h) / 2))

        // a second opening replaces the first instance
        const opener = { add_dialog: page.open_add_dialog, assign_dialog: page.assign_or_unassign,
                         delete_dialog: page.open_delete_dialog }[data.slot]
        const second = opener()
        verify(second !== first)
        compare(page[data.slot], second)
        tryVerify(() => !first || !first.visible)

        // its own cancel button closes it, empties the handle, and sends nothing
        mouseClick(findChild(second.contentItem, "cancel_button"))
        compare(page[data.slot], null)
        compare(probe.calls, [])
        for (const other of ["add_dialog", "assign_dialog", "delete_dialog"])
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
            { tag: "a text field", part: "token_field" },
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
        compare(TokensData.selected_token_index, -1)
        verify(dialog.opened)
        dialog.close()
        tryVerify(() => !dialog || !dialog.visible)
        mouseClick(test_case, spot.x, spot.y)
        verify(TokensData.selected_token_index >= 0, "the spot lies over a row")
    }

    // The header shows a sort only while the rows stand in that order: a
    // snapshot (a card read at a recorder) brings the stored order back and clears it; a
    // filter keeps the sorted order, and the mark with it.
    function test_sort_mark_goes_with_the_sorted_rows() {
        const page = make_page()
        const mark = child(page, "header_mark_0")
        mouseClick(child(page, "header_cell_0"))
        mouseClick(child(page, "header_cell_0"))
        compare(mark.text, "\u25BC")
        type_text(child(page, "filter_field"), "a")
        compare(mark.text, "\u25BC")
        probe.load_rows([c1, c2, c3])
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
