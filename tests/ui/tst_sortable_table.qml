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
        table.view.contentY = 0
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
            wait(600)
            verify(!tip.visible)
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
}
