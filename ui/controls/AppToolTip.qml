import QtQuick
import QtQuick.Controls

// A tooltip in the window's look. A popup takes its palette when it is made,
// and one made before the look changed and shown after it kept the old one:
// a picker's name tip showed a white box in the dark look. So the box and
// its text read the window's own palette (Theme's one source), drawn as the
// style draws a tooltip.
ToolTip {
    id: tip

    // The window's palette; the tooltip's own before it has a window.
    readonly property var colours: parent && parent.Window.window ? parent.Window.window.palette : palette

    contentItem: Text {
        objectName: "tooltip_text"
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.colours.toolTipText
    }

    background: Rectangle {
        objectName: "tooltip_box"
        color: tip.colours.toolTipBase
        border.color: tip.colours.toolTipText

        Rectangle {
            z: -1
            x: 1
            y: 1
            width: parent.width
            height: parent.height
            color: tip.colours.shadow
            opacity: 0.5
        }
    }
}
