import QtQuick
import QtQuick.Controls
import Controls

// A table of text cells under a sortable header. The owner keeps the current
// row: the table shows `current_row` and reports the user's choice through
// row_chosen, so a global can stay the one place that row is stored.
Item {
    id: table
    // [{ title, width }]: column i shows cell i of each row.
    property var columns: []
    property alias model: view.model
    property int current_row: -1
    // What states the order the rows stand in (sort_column, -1 for none, and
    // sort_ascending): the model itself unless the owner shows its rows
    // through another one. The header marks that order and nothing else, so
    // rows brought back in another order (a snapshot, a filter, a period)
    // clear the mark with no step of their own.
    property var order: view.model
    readonly property int sort_column: order && order.sort_column !== undefined ? order.sort_column : -1
    readonly property bool sort_ascending: order && order.sort_ascending !== undefined ? order.sort_ascending : true
    readonly property alias view: view
    readonly property alias header: header
    readonly property int row_count: view.rows

    // The cells' colours, read once here rather than in every cell.
    readonly property color base_colour: palette.base
    readonly property color alternate_colour: palette.alternateBase
    readonly property color highlight_colour: palette.highlight
    readonly property color text_colour: palette.text
    readonly property color highlighted_text_colour: palette.highlightedText

    signal row_chosen(int row)
    signal sort_requested(int column, bool ascending)

    implicitWidth: columns_width()
    implicitHeight: header.implicitHeight + 200

    function columns_width() {
        let w = 0
        for (const c of columns)
            w += c.width
        return w
    }
    // Where each column starts in the row.
    readonly property var column_starts: {
        let starts = []
        let x = 0
        for (const c of columns) {
            starts.push(x)
            x += c.width
        }
        return starts
    }
    // The column at `x` in the content; -1 past the last one.
    function column_at(x) {
        if (x < 0)
            return -1
        for (let c = 0; c < columns.length; ++c) {
            if (x < column_starts[c] + columns[c].width)
                return c
        }
        return -1
    }
    // A row is as tall as its cell with the most lines (tokens are one per
    // line); the view itself would size rows from the first cells it loads.
    readonly property bool heights_from_model: !!view.model && typeof view.model.cell === "function"
    function row_height(row) {
        const m = view.model
        if (!heights_from_model)
            return -1
        let lines = 1
        if (typeof m.line_count === "function")
            lines = Math.max(lines, m.line_count(row))
        else
            for (let c = 0; c < columns.length; ++c)
                lines = Math.max(lines, m.cell(row, c).split("\n").length)
        return Math.ceil(lines * metrics.height) + 8
    }
    // True when an open popup lies at this window point, above the table:
    // pointer handlers still see presses that land on a popup.
    function covered(scene_point) {
        const overlay = table.Overlay.overlay
        if (!overlay)
            return false
        const at = overlay.mapFromItem(null, scene_point.x, scene_point.y)
        const top = overlay.childAt(at.x, at.y)
        for (let item = table.parent; item; item = item.parent) {
            if (item === top)
                return false
        }
        return top !== null
    }
    // Rows that went leave the view where it stood, and it builds the rows
    // left from its old place: rows that fit, or nearly fit, come out below
    // empty space or not at all, and the content reaches past them. So once
    // the change is laid out the view is brought back within its rows: rows
    // that fit from the top, others with no space past the last. Only rows
    // that went from under the view's lower edge can cause that; any other
    // change is left to the view.
    property int bottom_before_change: -1
    function rows_went() {
        if (bottom_before_change < 0) {
            // The view still shows the rows it had.
            bottom_before_change = view.bottomRow
            change_done.restart()
        }
    }
    function keep_within_rows() {
        const bottom_before = bottom_before_change
        bottom_before_change = -1
        change_done.stop()
        if (bottom_before < 0 || !view.model || view.model.rowCount() > bottom_before)
            return
        view.forceLayout()
        const rows = view.rows
        if (rows === 0 || view.topRow < 0) {
            view.contentY = view.originY
            return
        }
        const column = Math.max(view.leftColumn, 0)
        const first = view.itemAtCell(Qt.point(column, view.topRow))
        const last = view.itemAtCell(Qt.point(column, view.bottomRow))
        if (!first || !last)
            return
        const space_above = first.y - view.contentY
        const space_below = view.contentY + view.height - (last.y + last.height)
        const fits = view.topRow === 0 && view.bottomRow === rows - 1 && last.y + last.height - first.y <= view.height
        // Put in place at once: an animation would show the empty view first.
        const animate = view.animate
        view.animate = false
        if (fits ? Math.abs(space_above) > 0.5 : view.topRow === 0 && space_above > 0.5)
            view.positionViewAtRow(0, TableView.AlignTop)
        else if (view.bottomRow === rows - 1 && space_below > 0.5)
            view.positionViewAtRow(rows - 1, TableView.AlignBottom)
        view.animate = animate
    }
    // Models that say when a change is over are put in place then, before
    // the next frame; for any other the next turn does.
    Timer {
        id: change_done
        interval: 0
        onTriggered: table.keep_within_rows()
    }

    // Rows of another choice are shown from the first, as a table built
    // anew shows them; where the old rows stood is of no use to them. A view
    // at its top already builds them there, reusing its cells; one scrolled
    // away is sent to the top before it lays them out. Rows that went were
    // laid out as they went (keep_within_rows), so the view is never behind
    // on rows it no longer has.
    function show_first_rows() {
        if (view.topRow <= 0 && Math.abs(view.contentY - view.originY) < 0.5)
            return
        bottom_before_change = -1
        change_done.stop()
        const animate = view.animate
        view.animate = false
        // A view with no cells yet (its first turn) builds them from the top.
        if (view.rows > 0 && first_cells.arrived && view.topRow >= 0)
            view.positionViewAtRow(0, TableView.AlignTop)
        else
            view.contentY = view.originY
        view.animate = animate
    }

    function choose(row) {
        if (row < 0 || row >= view.rows)
            return
        view.positionViewAtRow(row, TableView.Contain)
        table.row_chosen(row)
    }
    // PageUp and PageDown move by the rows the view shows whole (at least
    // one); the view may leave a row it put at its edge a fraction of a
    // pixel out.
    function rows_per_page() {
        let whole = 0
        for (let row = Math.max(view.topRow, 0); row <= view.bottomRow; ++row) {
            const item = view.itemAtCell(Qt.point(0, row))
            if (item && item.y >= view.contentY - 1 && item.y + item.height <= view.contentY + view.height + 1)
                ++whole
        }
        return Math.max(1, whole)
    }

    // The vertical bar lies over the cells at the right edge of the columns
    // (once scrolled sideways to the end): their texts keep clear of it, so
    // a cut text still ends in its sign. The columns keep their widths.
    readonly property var bar_overlaps: {
        const covered_from = Math.max(view.width, columns_width()) - (vertical_bar.visible ? vertical_bar.width : 0)
        let overlaps = []
        for (let c = 0; c < columns.length; ++c) {
            const end = column_starts[c] + columns[c].width
            overlaps.push(Math.min(columns[c].width, Math.max(0, end - covered_from)))
        }
        return overlaps
    }

    Accessible.role: Accessible.Table

    FontMetrics { id: metrics }

    Rectangle {
        anchors.fill: parent
        color: table.palette.base
    }

    SortableHeader {
        id: header
        objectName: "table_header"
        x: 0
        y: 0
        width: parent.width
        columns: table.columns
        sort_column: table.sort_column
        sort_ascending: table.sort_ascending
        content_x: view.contentX
        covered: (scene_point) => table.covered(scene_point)
        onSort_requested: (column, ascending) => table.sort_requested(column, ascending)
    }

    TableView {
        id: view
        objectName: "table_view"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // The sideways bar has a strip of its own below the rows, so the
        // last row is never under it.
        anchors.bottomMargin: horizontal_bar.visible ? horizontal_bar.height : 0
        clip: true
        focus: true
        // A Tab stop like the controls around it; arrows then move the row.
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        // A row is one item as wide as all the columns; a column the view
        // is given no width for is one it does not load.
        columnWidthProvider: (column) => column === 0 ? table.columns_width() : 0
        rowHeightProvider: (row) => table.row_height(row)
        // Shown whenever there is somewhere to scroll, so rows below the view
        // are seen to be there.
        ScrollBar.vertical: AppScrollBar {
            id: vertical_bar
            objectName: "vertical_scroll_bar"
        }
        // Columns wider than the table (the reports preview) are reached sideways.
        ScrollBar.horizontal: AppScrollBar {
            id: horizontal_bar
            objectName: "horizontal_scroll_bar"
            parent: table
            x: view.x
            y: view.y + view.height
            width: view.width
        }
        Accessible.role: Accessible.List

        // Rebuilt rows have other heights; a stale layout would overlap them.
        onModelChanged: forceLayout()
        // So have rows replaced or reordered in the same model. As many as
        // before, they are laid out in this turn rather than in the frame's,
        // which then only draws them. When the count changed the view is
        // left to its own layout at the next frame: forcing it then would
        // rebuild every visible cell instead of reusing them.
        Connections {
            target: view.model
            ignoreUnknownSignals: true
            function onRows_replaced() {
                if (table.bottom_before_change >= 0)
                    table.keep_within_rows()
                else if (view.rows === view.model.row_count)
                    view.forceLayout()
            }
            function onRow_count_changed() {
                table.keep_within_rows()
            }
            function onRowsRemoved() {
                table.rows_went()
            }
        }

        Keys.onUpPressed: table.choose(table.current_row < 0 ? 0 : table.current_row - 1)
        Keys.onDownPressed: table.choose(table.current_row + 1)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Home)
                table.choose(0)
            else if (event.key === Qt.Key_End)
                table.choose(view.rows - 1)
            else if (event.key === Qt.Key_PageUp)
                table.choose(Math.max(table.current_row - table.rows_per_page(), 0))
            else if (event.key === Qt.Key_PageDown)
                table.choose(Math.min(table.current_row + table.rows_per_page(), view.rows - 1))
            else
                return
            event.accepted = true
        }

        // A new table lays out its first cells in a turn of its own, not in
        // the one that made it: a page chosen builds all the rest in that one.
        delegate: first_cells.arrived ? row_component : null
        onDelegateChanged: forceLayout()

        // The text item of one cell; null while its row is not loaded.
        // itemAtCell(Qt.point(0, row)) is the row's item.
        function cell_item(column, row) {
            if (column < 0 || column >= table.columns.length)
                return null
            const row_item = view.itemAtCell(Qt.point(0, row))
            return row_item ? row_item.cell(column) : null
        }

        // One pointer watcher, one tap handler and one tooltip serve every
        // cell: handlers in each cell make replacing the rows markedly slower.
        // The handlers sit in the content item, which scrolls; cellAtPos
        // takes a position in the view.
        function cell_under(position) {
            const at = view.mapFromItem(view.contentItem, position.x, position.y)
            return view.cellAtPos(at.x, at.y)
        }
        HoverHandler { id: hover }
        TapHandler {
            // A press on a popup over the table is the popup's alone, even
            // where nothing in the popup takes it.
            property bool press_covered: false
            onPressedChanged: {
                if (pressed)
                    press_covered = table.covered(point.scenePressPosition)
            }
            onTapped: (point) => {
                if (press_covered)
                    return
                view.forceActiveFocus()
                table.choose(view.cell_under(point.position).y)
            }
        }
    }

    // Drawn above the header and the cells, which would hide it: the
    // keyboard's place is shown on the table's edge. The cells' text keeps
    // clear of it by its margins.
    Rectangle {
        objectName: "table_frame"
        anchors.fill: parent
        color: "transparent"
        border.width: view.activeFocus ? 2 : 1
        border.color: view.activeFocus ? table.palette.highlight : table.palette.mid
    }

    NextTurn { id: first_cells }

    // One item per row, its cells a text each: when the row count changes
    // the view rebuilds the rows it shows, and a few items a row cost far
    // less than an item a cell.
    Component {
        id: row_component
        Rectangle {
            id: row_item
            required property int row
            // The row's roles: "cells" holds its texts and "shaped_cells"
            // whether each needs the shaping engine, decided where the rows
            // were made (TableModel's roles). A model without them shows its
            // "display" role as the row's one cell; a model without a
            // shaping role has its cells drawn shaped.
            required property var model
            readonly property var cells: {
                const cells = model.cells
                return cells !== undefined ? cells : [model.display]
            }
            readonly property var shaped_cells: {
                const shaped = model.shaped_cells
                return shaped !== undefined ? shaped : null
            }
            readonly property bool current: row === table.current_row
            function cell(column) {
                return cell_texts.itemAt(column)
            }
            // At the columns' width from the start, so the texts are laid out
            // once, not again when the view sizes the row.
            implicitWidth: table.columns_width()
            // Rows of a model that sizes them (row_height) are not counted
            // again here.
            implicitHeight: {
                let lines = 1
                if (!table.heights_from_model) {
                    for (let c = 0; c < cells.length; ++c) {
                        const text = cells[c]
                        if (typeof text === "string")
                            lines = Math.max(lines, text.split("\n").length)
                    }
                }
                return Math.ceil(lines * metrics.height) + 8
            }
            color: current ? table.highlight_colour : (row % 2 ? table.alternate_colour : table.base_colour)

            Repeater {
                id: cell_texts
                model: table.columns.length
                Text {
                    required property int index
                    readonly property int column: index
                    readonly property int row: row_item.row
                    readonly property bool current: row_item.current
                    readonly property bool shaped: row_item.shaped_cells !== null
                        ? row_item.shaped_cells[index] === true : row_item.model.shaped !== false
                    // The whole cell, its text inside the margins.
                    x: table.column_starts[index]
                    width: table.columns[index].width
                    height: row_item.height
                    leftPadding: 6
                    rightPadding: 6 + table.bar_overlaps[index]
                    verticalAlignment: Text.AlignVCenter
                    text: row_item.cells[index] ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    // Precomposed Latin text draws right without the shaping
                    // engine, which every cell would pay for; other text needs it.
                    font.preferShaping: shaped
                    color: current ? table.highlighted_text_colour : table.text_colour
                }
            }
        }
    }

    // The cell under the pointer, while it rests on one.
    readonly property Item hovered_cell: {
        if (!hover.hovered)
            return null
        const position = hover.point.position
        const row = view.cell_under(position).y
        return row < 0 ? null : view.cell_item(table.column_at(position.x), row)
    }

    // A cut text is shown whole while the pointer rests on it.
    AppToolTip {
        id: cell_tip
        objectName: "cell_tooltip"
        parent: table.hovered_cell !== null ? table.hovered_cell : table
        visible: table.hovered_cell !== null && table.hovered_cell.truncated
        text: table.hovered_cell !== null ? table.hovered_cell.text : ""
        delay: 500
    }
}
