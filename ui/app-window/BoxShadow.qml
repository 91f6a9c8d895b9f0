import QtQuick
import AppWindow

// A drop shadow drawn by hand (the effect modules draw nothing offscreen):
// rounded rings of falling opacity around the shape, shifted by the offset.
Item {
    id: shadow
    property real radius: 8
    property real offset_x: 0
    property real offset_y: 4
    property real blur: 16
    property color color: "#55000000"
    readonly property int steps: 8

    Repeater {
        model: shadow.steps
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur / 2 * (index + 1) / shadow.steps
            x: shadow.offset_x - spread
            y: shadow.offset_y - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: "transparent"
            border.width: shadow.blur / 2 / shadow.steps + 0.5
            border.color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                                  shadow.color.a * (1 - (index + 0.5) / shadow.steps))
        }
    }
    Rectangle {
        x: shadow.offset_x
        y: shadow.offset_y
        width: shadow.width
        height: shadow.height
        radius: shadow.radius
        color: shadow.color
    }
}
