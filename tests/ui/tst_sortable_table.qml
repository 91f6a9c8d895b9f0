import QtQuick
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

    function test_hover_finds_the_cell_when_scrolled() {
        table.view.positionViewAtRow(200, TableView.Contain)
        tryVerify(() => cell(200) !== null)
        mouseMove(cell(200), 20, cell(200).height / 2)
        tryVerify(() => table.hovered_cell === cell(200))
    }
}
