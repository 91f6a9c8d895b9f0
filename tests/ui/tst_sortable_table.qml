import QtQuick
import QtQuick.Controls
import QtTest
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

    // A new table builds its first cells in the turn after it was made, not
    // in the one that made it...
    function test_first_cells_come_in_the_next_turn() {
        const t = createTemporaryObject(fresh_table, test_case, { model: rows })
        compare(t.view.itemAtCell(Qt.point(0, 0)), null)
        wait(0)
        const first = t.view.itemAtCell(Qt.point(0, 0))
        verify(first !== null)
        compare(first.text, "Pracownik 0")
    }

    // ...yet a frame drawn before that turn already shows them.
    function test_a_frame_before_the_next_turn_shows_the_cells() {
        const t = createTemporaryObject(fresh_table, test_case, { model: rows })
        const image = grabImage(t)
        const first = t.view.itemAtCell(Qt.point(0, 0))
        verify(first !== null)
        compare(first.text, "Pracownik 0")
        const at = first.mapToItem(t, 0, 0)
        let drawn = 0
        for (let x = 6; x < 100; ++x)
            for (let y = 2; y < first.height - 2; ++y)
                drawn += Qt.colorEqual(image.pixel(at.x + x, at.y + y), first.color) ? 0 : 1
        verify(drawn > 20, "the first cell's text is in the frame")
    }

    function init() {
        failOnWarning(/.?/)
        if (rows.count === 0)
            for (let i = 0; i < 300; ++i)
                rows.append({ display: "Pracownik " + i })
        table.current_row = -1
        table.view.contentY = 0
        tryVerify(() => cell(0) !== null)
    }

    function cell(row) {
        return table.view.itemAtCell(Qt.point(0, row))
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
}
