import QtQuick
import QtQuick.Controls

// Column titles over a table; a click asks to sort by that column. The
// request cycles as users expect: a column sorted ascending turns
// descending, any other click sorts ascending. The mark is not the click's:
// it shows the order the rows are said to stand in, so it appears once the
// sorted rows arrive and goes when other rows replace them.
Item {
    id: header
    // [{ title, width }] in column order.
    property var columns: []
    // The column the rows stand sorted by, -1 for none, and its direction.
    property int sort_column: -1
    property bool sort_ascending: true
    // Horizontal scroll of the table below, so titles stay over their cells.
    property real content_x: 0
    // Whether a window point lies on a popup above the header.
    property var covered: (scene_point) => false

    signal sort_requested(int column, bool ascending)

    implicitHeight: 28
    clip: true

    function toggle(column) {
        const ascending = !(header.sort_column === column && header.sort_ascending)
        header.sort_requested(column, ascending)
    }

    Row {
        x: -header.content_x
        height: parent.height

        Repeater {
            model: header.columns

            Rectangle {
                id: cell
                required property int index
                required property var modelData
                readonly property bool marked: header.sort_column === index
                objectName: "header_cell_" + index
                width: modelData.width
                height: parent.height
                color: tap.pressed ? header.palette.mid : header.palette.button
                border.width: 1
                border.color: header.palette.mid

                Text {
                    anchors.left: parent.left
                    anchors.right: mark.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: cell.modelData.title
                    color: header.palette.buttonText
                    elide: Text.ElideRight
                    font.bold: cell.marked
                }
                Text {
                    id: mark
                    objectName: "header_mark_" + cell.index
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: cell.marked ? (header.sort_ascending ? "\u25B2" : "\u25BC") : ""
                    color: header.palette.buttonText
                    font.pixelSize: 9
                }

                TapHandler {
                    id: tap
                    // A press on a popup over the header (a date picker) is
                    // the popup's.
                    property bool press_covered: false
                    onPressedChanged: {
                        if (pressed)
                            press_covered = header.covered(point.scenePressPosition)
                    }
                    onTapped: {
                        if (!press_covered)
                            header.toggle(cell.index)
                    }
                }

                Accessible.role: Accessible.ColumnHeader
                Accessible.name: modelData.title
                Accessible.onPressAction: header.toggle(cell.index)
            }
        }
    }
}
