import QtQuick

// The orange edge of a field the last confirm refused. It is a child of the
// field, drawn over it on the field's own bounds, so neither the field's
// background nor a wider layout cell can hide or widen it.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    z: 1
    color: "transparent"
    radius: 4
    border.width: 1
    border.color: shown ? "#FF5722" : "#00000000"
}
