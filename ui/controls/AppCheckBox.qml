import QtQuick
import QtQuick.Controls
import AppWindow

// A check box whose box and tick can be seen in either look: the style
// draws the box's edge from the window colour, which all but vanishes on a
// dialog card. The edge and the tick take Theme's indicator colour, the
// keyboard's place the palette's highlight. Under the pointer the box takes
// a hint of the highlight and while pressed the text colour's shade, as the
// style's own box does; both stay light enough in the light look and dark
// enough in the dark one for the tick to keep its contrast.
CheckBox {
    id: box

    // Whether the box shows the keyboard's place: its own focus, or a list's
    // row the keyboard is on.
    property bool focus_shown: visualFocus

    readonly property color box_fill: {
        const base = box.palette.base
        const over = box.down ? box.palette.windowText : box.palette.highlight
        if (!box.down && !box.hovered)
            return base
        return Qt.tint(base, Qt.rgba(over.r, over.g, over.b, box.down ? 0.15 : 0.12))
    }

    indicator: Rectangle {
        objectName: "check_indicator"
        implicitWidth: 14
        implicitHeight: 14
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        radius: 2
        color: box.box_fill
        border.width: box.focus_shown ? 2 : 1
        border.color: box.focus_shown ? box.palette.highlight : Theme.indicator

        Text {
            objectName: "check_tick"
            anchors.centerIn: parent
            visible: box.checkState === Qt.Checked
            text: "\u2713"
            font.pixelSize: 12
            font.bold: true
            color: Theme.indicator
        }
    }
}
