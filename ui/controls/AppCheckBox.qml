import QtQuick
import QtQuick.Controls
import AppWindow

// A check box whose box and tick can be seen in either look: the style
// draws the box's edge from the window colour, which all but vanishes on a
// dialog card. The edge and the tick take Theme's indicator colour, the
// keyboard's place the palette's highlight.
CheckBox {
    id: box

    indicator: Rectangle {
        objectName: "check_indicator"
        implicitWidth: 14
        implicitHeight: 14
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        radius: 2
        color: box.palette.base
        border.width: box.visualFocus ? 2 : 1
        border.color: box.visualFocus ? box.palette.highlight : Theme.indicator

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
