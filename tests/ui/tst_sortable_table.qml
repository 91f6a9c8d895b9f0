import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Controls

// The shared table's one tap handler and hover watcher find the cell under
// the pointer wherever the table is scrolled to.
TestCase {
    id: test_case
    name: "SortableTable"
    when: windowShown
    width: 400
    height: 300
    // A test case is hidden by default, and so would be the table.
    visible: true

    ListModel { id: rows }

    SortableTable {
        id: table
        width: 400
        height: 300
        columns: [{ title: "Pracownik", width: 200 }, { title: "Karta", width: 200 }]
        model: rows
        onRow_chosen: (row) => current_row = row
    }

    property var sorts: []
    Connections {
        target: table
        function onSort_requested(column, ascending) { test_case.sorts.push([column, ascending]) }
    }

    // A popup over the header and the first rows whose content watches taps
    // the way the date picker's days do, without taking the press.
    Popup {
        id: cover
        x: 0
        y: 0
        width: 300
        height: 150
        modal: false
        closePolicy: Popup.NoAutoClose
        property int taps: 0
        contentItem: Item {
            TapHandler { onTapped: cover.taps += 1 }
        }
    }

    Component {
        id: fresh_table
        SortableTable {
            width: 400
            height: 300
            columns: [{ title: "Pracownik", width: 200 }, { title: "Karta", width: 200 }]
        }
    }

    Component {
        id: names_table
        SortableTable {
            width: 400
            height: 150
            columns: [{ title: "Pracownik", width: 250 }, { title: "Stanowisko", width: 150 }]
        }
    }
    // A cell's text as a text of the same font draws it with the shaping engine.
    Component {
        id: shaped_cell
        Rectangle {
            property alias text: label.text
            property alias text_colour: label.color
            Text {
                id: label
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }

    // Letters stored with combining marks, as some systems write them, and a
    // script that joins its letters are drawn as a shaped text draws them;
    // names of precomposed letters keep the fast path.
    // Pixels that differ between two places of one image, inside the edge
    // the table's frame may cover.
    function differing_pixels(image, a, b, width, height) {
        let n = 0
        for (let y = 3; y < Math.floor(height) - 3; ++y)
            for (let x = 3; x < Math.floor(width) - 3; ++x)
                n += Qt.colorEqual(image.pixel(Math.floor(a.x) + x, Math.floor(a.y) + y),
                    image.pixel(Math.floor(b.x) + x, Math.floor(b.y) + y)) ? 0 : 1
        return n
    }
    function test_every_name_is_drawn_as_shaped_text_data() {
        return [
            { tag: "Z with a combining dot", name: "Z\u0307aneta Kowalska", fast: false },
            { tag: "O with a combining acute", name: "O\u0301lga Nowak", fast: false },
            { tag: "z with a combining acute", name: "Józef Z\u0301dz\u0301bło", fast: false },
            { tag: "Arabic", name: "محمد عبدالله", fast: false },
            { tag: "a C0 control character", name: "Anna\u0001Nowak", fast: false },
            { tag: "a C1 next line", name: "Anna\u0085Nowak", fast: false },
            { tag: "a C1 control character", name: "Anna\u009FNowak", fast: false },
            { tag: "precomposed Polish", name: "Łukasz Żółć-Źrebiec", fast: true },
        ]
    }
    function test_every_name_is_drawn_as_shaped_text(data) {
        call_log.show_workers([[data.name, "Magazynier"], ["Anna Nowak", data.name]])
        const t = createTemporaryObject(names_table, test_case, { model: WorkersData.visible_workers })
        tryVerify(() => t.view.cell_item(1, 1) !== null)
        for (const at of [Qt.point(0, 0), Qt.point(1, 1)]) {
            const cell = t.view.cell_item(at.x, at.y)
            compare(cell.text, data.name, "stored as it was")
            compare(cell.shaped, !data.fast)
            if (data.fast)
                continue
            const place = cell.mapToItem(test_case, 0, 0)
            const reference = createTemporaryObject(shaped_cell, test_case, { x: place.x, y: place.y + 160,
                width: cell.width, height: cell.height, color: t.view.itemAtCell(Qt.point(0, at.y)).color, text: data.name,
                text_colour: t.text_colour })
            waitForRendering(reference)
            // The test window is grabbed whole: grabImage takes an item's
            // place in its parent as a place in the window.
            const image = grabImage(test_case)
            compare(differing_pixels(image, place, reference.mapToItem(test_case, 0, 0), cell.width, cell.height), 0,
                "cell " + at.x + "," + at.y + " drawn as the shaped text")
        }
    }

    // A model without the row roles still shows its cells; without the
    // "shaped" role they are drawn shaped, and its "shaped" role is kept.
    ListModel {
        id: plain_rows
        ListElement { display: "Z\u0307aneta" }
        ListElement { display: "Anna Nowak" }
    }
    function test_a_model_without_the_shaped_role_shows_its_cells() {
        const t = createTemporaryObject(names_table, test_case, { model: plain_rows })
        tryVerify(() => t.view.cell_item(0, 1) !== null)
        for (const row of [0, 1]) {
            const cell = t.view.cell_item(0, row)
            compare(cell.text, plain_rows.get(row).display)
            verify(cell.shaped)
            compare(t.view.cell_item(1, row).text, "")
        }
        for (const row of [0, 1])
            verify(!cell(row).shaped, "row " + row + " of a model that says it needs no shaping")
    }

    // A new table builds its first cells in the turn after it was made, not
    // in the one that made it...
    function test_first_cells_come_in_the_next_turn() {
        const t = createTemporaryObject(fresh_table, test_case, { model: rows })
        compare(t.view.itemAtCell(Qt.point(0, 0)), null)
        compare(t.view.cell_item(0, 0), null)
        wait(0)
        const first = t.view.cell_item(0, 0)
        verify(first !== null)
        compare(first.text, "Pracownik 0")
    }

    // ...yet a frame drawn before that turn already shows them.
    function test_a_frame_before_the_next_turn_shows_the_cells() {
        const t = createTemporaryObject(fresh_table, test_case, { model: rows })
        const image = grabImage(t)
        const first = t.view.cell_item(0, 0)
        verify(first !== null)
        compare(first.text, "Pracownik 0")
        const background = t.view.itemAtCell(Qt.point(0, 0)).color
        const at = first.mapToItem(t, 0, 0)
        let drawn = 0
        for (let x = 6; x < 100; ++x)
            for (let y = 2; y < first.height - 2; ++y)
                drawn += Qt.colorEqual(image.pixel(at.x + x, at.y + y), background) ? 0 : 1
        verify(drawn > 20, "the first cell's text is in the frame")
    }

    function init() {
        failOnWarning(/.?/)
        if (rows.count === 0)
            for (let i = 0; i < 300; ++i)
                rows.append({ display: "Pracownik " + i, shaped: false })
        table.current_row = -1
        // At once, which also ends a move to a row still under way.
        table.view.animate = false
        table.view.positionViewAtRow(0, TableView.AlignTop)
        table.view.animate = true
        tryVerify(() => cell(0) !== null)
    }

    function cell(row) {
        return table.view.cell_item(0, row)
    }

    function test_tap_chooses_the_row_under_the_pointer_data() {
        return [
            { tag: "top", row: 3 },
            { tag: "scrolled far down", row: 250 },
        ]
    }

    function test_tap_chooses_the_row_under_the_pointer(data) {
        table.view.positionViewAtRow(data.row, TableView.Contain)
        tryVerify(() => cell(data.row) !== null)
        mouseClick(cell(data.row))
        compare(table.current_row, data.row)
    }

    // A tap on a popup over the table is the popup's alone: no row is
    // chosen and no column sorted by the same click.
    function test_a_tap_on_a_popup_stays_on_it_data() {
        return [
            { tag: "over a row", x: 100, y: 100 },
            { tag: "over the header", x: 100, y: 10 },
        ]
    }
    function test_a_tap_on_a_popup_stays_on_it(data) {
        sorts = []
        cover.taps = 0
        cover.open()
        tryVerify(() => cover.opened)
        mouseClick(test_case, data.x, data.y)
        compare(cover.taps, 1)
        compare(table.current_row, -1)
        compare(sorts, [])
        cover.close()
        tryVerify(() => !cover.visible)
        // the same spot reaches the table once the popup is gone
        mouseClick(test_case, data.x, data.y)
        verify(table.current_row >= 0 || sorts.length === 1)
    }

    function test_hover_finds_the_cell_when_scrolled() {
        table.view.positionViewAtRow(200, TableView.Contain)
        tryVerify(() => cell(200) !== null)
        mouseMove(cell(200), 20, cell(200).height / 2)
        tryVerify(() => table.hovered_cell === cell(200))
    }

    // Columns wider than the table: the cell under the pointer is the one of
    // the column there, wherever the table is scrolled sideways, and a cut
    // cell's tooltip shows that cell's whole text.
    Component {
        id: wide_table
        SortableTable {
            width: 400
            height: 150
            columns: [{ title: "Pracownik", width: 250 }, { title: "Stanowisko", width: 100 },
                { title: "Dział", width: 250 }]
        }
    }
    function test_hover_finds_the_column_under_the_pointer_data() {
        return [
            { tag: "first column", content_x: 0, x: 240, column: 0 },
            { tag: "second column", content_x: 0, x: 260, column: 1 },
            { tag: "third column, scrolled", content_x: 200, x: 160, column: 2 },
            { tag: "second column, scrolled", content_x: 200, x: 140, column: 1 },
        ]
    }
    function test_hover_finds_the_column_under_the_pointer(data) {
        const long_text = "Dział Transportu Międzynarodowego i Logistyki Magazynowej"
        call_log.show_workers([["Anna Nowak", "Kierowca", long_text], ["Jan Kowalski", "Magazynier", "Transport"]])
        const t = createTemporaryObject(wide_table, test_case, { model: WorkersData.visible_workers })
        tryVerify(() => t.view.cell_item(2, 0) !== null)
        t.view.contentX = data.content_x
        const row_item = t.view.itemAtCell(Qt.point(0, 0))
        mouseMove(t.view, data.x, row_item.mapToItem(t.view, 0, 0).y + row_item.height / 2)
        const cell = t.view.cell_item(data.column, 0)
        tryVerify(() => t.hovered_cell === cell)
        compare(cell.column, data.column)
        compare(cell.row, 0)
        compare(cell.text, ["Anna Nowak", "Kierowca", long_text][data.column])
        const tip = findChild(t, "cell_tooltip")
        if (data.column === 2) {
            verify(cell.truncated)
            tryVerify(() => tip.visible)
            compare(tip.text, long_text)
        } else {
            verify(!cell.truncated)
            verify(!tip.visible)
            // from the cut cell of the row, once its tip shows, back to this one: the tip goes
            const cut_x = data.content_x === 0 ? 380 : 300
            mouseMove(t.view, cut_x, row_item.mapToItem(t.view, 0, 0).y + row_item.height / 2)
            tryVerify(() => t.hovered_cell === t.view.cell_item(2, 0))
            tryVerify(() => tip.visible)
            compare(tip.text, long_text)
            mouseMove(t.view, data.x, row_item.mapToItem(t.view, 0, 0).y + row_item.height / 2)
            tryVerify(() => t.hovered_cell === cell)
            tryVerify(() => !tip.visible)
        }
        mouseMove(test_case, 1, test_case.height - 1)
        tryVerify(() => t.hovered_cell === null)
    }

    // One cell's item: null for a row the view has not loaded and for a
    // column the table does not have; its row's item holds it.
    function test_cell_item_of_rows_and_columns() {
        compare(table.view.cell_item(0, 290), null)
        compare(table.view.cell_item(2, 0), null)
        compare(table.view.cell_item(-1, 0), null)
        const row_item = table.view.itemAtCell(Qt.point(0, 1))
        for (const column of [0, 1]) {
            const cell = table.view.cell_item(column, 1)
            compare(cell.parent, row_item)
            compare(cell.x, column * 200)
            compare(cell.width, 200)
        }
        compare(table.view.cell_item(0, 1).text, "Pracownik 1")
        table.current_row = 1
        verify(table.view.cell_item(0, 1).current)
        verify(!table.view.cell_item(0, 2).current)
        compare(row_item.color, table.highlight_colour)
        compare(table.view.cell_item(1, 1).color, table.highlighted_text_colour)
        compare(table.view.cell_item(1, 2).color, table.text_colour)
    }

    // Rows shown whole in the view, from its own geometry.
    function whole_rows(view) {
        let whole = 0
        for (let row = Math.max(view.topRow, 0); row <= view.bottomRow; ++row) {
            const item = view.itemAtCell(Qt.point(0, row))
            const top = item ? item.mapToItem(view, 0, 0).y : -1
            if (item && top >= -1 && top + item.height <= view.height + 1)
                ++whole
        }
        return whole
    }
    // Row `row` wholly in view. The view moves to a row in steps and puts it
    // at its edge, so with no slack this holds once the view is there.
    function shown_whole(view, row) {
        const item = view.itemAtCell(Qt.point(0, row))
        if (item === null)
            return false
        const top = item.mapToItem(view, 0, 0).y
        return top >= -0.01 && top + item.height <= view.height + 0.01
    }

    // PageUp and PageDown move the row by the rows the view shows whole, as
    // the arrows move it by one: the owner is told and the row brought into
    // view; they stop at the first and the last row.
    function test_page_keys_move_the_row_data() {
        return [
            { tag: "down from no row, again, then up", start: -1, keys: [Qt.Key_PageDown, Qt.Key_PageDown, Qt.Key_PageUp] },
            { tag: "up from no row", start: -1, keys: [Qt.Key_PageUp] },
            { tag: "down from the middle, then up twice", start: 150,
              keys: [Qt.Key_PageDown, Qt.Key_PageUp, Qt.Key_PageUp] },
            { tag: "down near the last row", start: 296, keys: [Qt.Key_PageDown, Qt.Key_PageDown] },
            { tag: "up near the first row", start: 3, keys: [Qt.Key_PageUp, Qt.Key_PageUp] },
            { tag: "down at the last row", start: 299, keys: [Qt.Key_PageDown] },
        ]
    }
    function test_page_keys_move_the_row(data) {
        const view = table.view
        const last = rows.count - 1
        if (data.start >= 0) {
            table.choose(data.start)
            tryVerify(() => shown_whole(view, data.start))
        }
        compare(table.current_row, data.start)
        view.forceActiveFocus()
        const chosen = []
        const record = (row) => chosen.push(row)
        table.row_chosen.connect(record)
        let row = data.start
        for (const key of data.keys) {
            const page = whole_rows(view)
            verify(page >= 10, page + " rows shown whole")
            const down = key === Qt.Key_PageDown
            row = down ? Math.min(row + page, last) : Math.max(row - page, 0)
            keyClick(key)
            compare(table.current_row, row, (down ? "down" : "up") + " by " + page)
            compare(chosen[chosen.length - 1], row)
            // the view moves to it, perhaps in steps
            tryVerify(() => shown_whole(view, row), 5000, "row " + row + " shown")
        }
        table.row_chosen.disconnect(record)
        compare(chosen.length, data.keys.length)
        if (data.start === 299 || data.start === 296)
            compare(table.current_row, last)
        if (data.start === 3 || data.tag === "up from no row")
            compare(table.current_row, 0)
    }

    // A bar is shown whenever there is somewhere to scroll, drawn though the
    // pointer is nowhere near, and none while everything fits: as rows come
    // and go and as the table is resized. The texts at the right edge keep
    // clear of it and the columns keep their widths; the sideways bar has
    // its strip below the last row.
    Component {
        id: bars_table
        SortableTable {
            width: 400
            height: 200
            columns: [{ title: "Pracownik", width: 250 }, { title: "Dział", width: 150 }]
        }
    }
    ListModel { id: bar_rows }
    // WCAG's contrast of two colours, 1 to 21.
    function contrast(a, b) {
        const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const lum = (c) => 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        const la = lum(a), lb = lum(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // Whether the bar's handle is drawn, at 3:1 or more against the row's
    // own colour beside it, in the row at `y` of the handle.
    function bar_drawn(t, bar, y) {
        const handle = bar.contentItem
        const image = grabImage(test_case)
        const at = handle.mapToItem(test_case, handle.width / 2, y)
        const beside = handle.mapToItem(test_case, -20, y)
        return contrast(image.pixel(Math.round(at.x), Math.round(at.y)),
                        image.pixel(Math.round(beside.x), Math.round(beside.y))) >= 3
    }
    function test_a_bar_shows_while_there_is_somewhere_to_scroll_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_a_bar_shows_while_there_is_somewhere_to_scroll(data) {
        Theme.use_dark_scheme(data.dark)
        bar_rows.clear()
        for (let i = 0; i < 3; ++i)
            bar_rows.append({ display: "Pracownik " + i })
        const t = createTemporaryObject(bars_table, test_case, { model: bar_rows })
        const bar = findChild(t, "vertical_scroll_bar")
        const sideways = findChild(t, "horizontal_scroll_bar")
        tryVerify(() => t.view.cell_item(0, 2) !== null)
        waitForRendering(t)
        verify(!bar.visible, "three rows fit")
        verify(!sideways.visible)
        compare(t.view.height, t.height - t.header.height)
        // rows added: somewhere to scroll
        for (let i = 3; i < 20; ++i)
            bar_rows.append({ display: "Pracownik " + i })
        tryVerify(() => bar.visible)
        waitForRendering(t)
        // over a row and the one after it, which has the other colour
        const row_height = t.view.itemAtCell(Qt.point(0, 0)).height
        for (const y of [row_height / 2, row_height * 1.5])
            verify(bar_drawn(t, bar, y), "the bar is drawn at " + y)
        verify(!sideways.visible)
        // the table made tall enough for every row, then short again
        t.height = t.header.height + t.view.contentHeight + 40
        tryVerify(() => !bar.visible)
        t.height = 200
        tryVerify(() => bar.visible)
        waitForRendering(t)
        verify(bar_drawn(t, bar, row_height / 2), "drawn again")
        // rows gone until all fit
        bar_rows.remove(3, 17)
        tryVerify(() => !bar.visible)
        bar_rows.clear()
        Theme.use_dark_scheme(false)
    }

    Component {
        id: wide_bars_table
        SortableTable {
            width: 400
            height: 200
            columns: [{ title: "Pracownik", width: 250 }, { title: "Stanowisko", width: 100 },
                { title: "Dział", width: 250 }]
        }
    }
    function test_the_bars_cover_no_text_data() {
        return [
            { tag: "columns as wide as the table", table: bars_table, last: 1, sideways: false },
            { tag: "columns wider than the table", table: wide_bars_table, last: 2, sideways: true },
        ]
    }
    function test_the_bars_cover_no_text(data) {
        const long_text = "Dział Transportu Międzynarodowego i Logistyki Magazynowej"
        const workers = []
        for (let i = 0; i < 40; ++i)
            workers.push(["Pracownik " + i, long_text, long_text])
        call_log.show_workers(workers)
        const t = createTemporaryObject(data.table, test_case, { model: WorkersData.visible_workers })
        const bar = findChild(t, "vertical_scroll_bar")
        const sideways = findChild(t, "horizontal_scroll_bar")
        const view = t.view
        tryVerify(() => view.cell_item(data.last, 0) !== null)
        tryVerify(() => bar.visible)
        compare(sideways.visible, data.sideways)
        // scrolled to the far end both ways, at rest
        view.contentX = Math.max(0, view.contentWidth - view.width)
        view.positionViewAtRow(39, TableView.AlignBottom)
        tryVerify(() => shown_whole(view, 39))
        waitForRendering(t)
        const bar_left = bar.mapToItem(t, 0, 0).x
        for (const row of [0, 39].filter(r => view.cell_item(0, r) !== null)) {
            for (let c = 0; c < t.columns.length; ++c) {
                const cell = view.cell_item(c, row)
                compare(cell.width, t.columns[c].width, "column " + c + " keeps its width")
                compare(findChild(t.header, "header_cell_" + c).width, t.columns[c].width)
            }
            const cell = view.cell_item(data.last, row)
            verify(cell.truncated)
            const text_end = cell.mapToItem(t, cell.width - cell.rightPadding, 0).x
            verify(text_end <= bar_left, "the text ends at " + text_end + ", the bar starts at " + bar_left)
            // cells left of the bar keep their margin
            if (data.last > 0)
                compare(view.cell_item(data.last - 1, row).rightPadding, 6)
        }
        const last_row = view.itemAtCell(Qt.point(0, 39))
        const bottom = last_row.mapToItem(t, 0, last_row.height).y
        if (data.sideways) {
            const strip = sideways.mapToItem(t, 0, 0).y
            verify(bottom <= strip + 0.5, "the last row ends at " + bottom + ", the sideways bar starts at " + strip)
            compare(strip + sideways.height, t.height)
        } else {
            fuzzyCompare(bottom, t.height, 0.5)
        }
    }
}
