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
    // A row is as tall as its cell with the most lines (tokens are one per
    // line); the view itself would size rows from the first cells it loads.
    function row_height(row) {
        const m = view.model
        if (!m || typeof m.cell !== "function")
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

    function choose(row) {
        if (row < 0 || row >= view.rows)
            return
        view.positionViewAtRow(row, TableView.Contain)
        table.row_chosen(row)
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
        clip: true
        focus: true
        // A Tab stop like the controls around it; arrows then move the row.
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        columnWidthProvider: (column) => column < table.columns.length ? table.columns[column].width : 0
        rowHeightProvider: (row) => table.row_height(row)
        // A bar hidden while nothing needs it still takes the clicks on the
        // cells under it (the bottom of the last row shown, the right edge
        // of the last column): it is there only while there is somewhere to
        // scroll.
        ScrollBar.vertical: ScrollBar {
            policy: view.contentHeight > view.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        // Columns wider than the table (the reports preview) are reached sideways.
        ScrollBar.horizontal: ScrollBar {
            policy: view.contentWidth > view.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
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
            else
                return
            event.accepted = true
        }

        // A new table lays out its first cells in a turn of its own, not in
        // the one that made it: a page chosen builds all the rest in that one.
        delegate: first_cells.arrived ? cell_component : null
        onDelegateChanged: forceLayout()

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

    Component {
        id: cell_component
        Rectangle {
            id: cell
            required property int row
            required property int column
            required property var display
            // The row's roles: "shaped" tells whether the text needs the
            // shaping engine, decided where the rows were made (TableModel's
            // role). A model without that role has its cells drawn shaped.
            required property var model
            readonly property bool shaped: model.shaped !== false
            readonly property bool current: row === table.current_row
            readonly property alias truncated: cell_text.truncated
            readonly property alias text: cell_text.text
            // At its column's width from the start, so its text is laid out
            // once, not again when the view sizes the cell.
            implicitWidth: column < table.columns.length ? table.columns[column].width : 0
            implicitHeight: cell_text.implicitHeight + 8
            color: current ? table.highlight_colour : (row % 2 ? table.alternate_colour : table.base_colour)

            Text {
                id: cell_text
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: Text.AlignVCenter
                text: cell.display === undefined ? "" : cell.display
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // Precomposed Latin text draws right without the shaping
                // engine, which every cell would pay for; other text needs it.
                font.preferShaping: cell.shaped
                color: cell.current ? table.highlighted_text_colour : table.text_colour
            }
        }
    }

    // The cell under the pointer, while it rests on one.
    readonly property Item hovered_cell: {
        if (!hover.hovered)
            return null
        const at = view.cell_under(hover.point.position)
        return at.x < 0 || at.y < 0 ? null : view.itemAtCell(at)
    }

    // A cut text is shown whole while the pointer rests on it.
    ToolTip {
        id: cell_tip
        objectName: "cell_tooltip"
        parent: table.hovered_cell !== null ? table.hovered_cell : table
        visible: table.hovered_cell !== null && table.hovered_cell.truncated
        text: table.hovered_cell !== null ? table.hovered_cell.text : ""
        delay: 500
    }
}
