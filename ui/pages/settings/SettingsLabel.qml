import QtQuick
import QtQuick.Layouts
import AppWindow

// The label at the start of a settings row: at least 240 px wide, its text
// centred in the row's height.
Text {
    color: Theme.dark ? "#E8E8E8" : "#000000"
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap

    // A narrower text still counts as 240.
    readonly property real base_width: Math.max(240, implicitWidth)

    Layout.minimumWidth: 240

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
