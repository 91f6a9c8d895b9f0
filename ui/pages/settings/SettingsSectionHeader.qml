import QtQuick
import QtQuick.Layouts
import AppWindow

// The bold title line that opens a settings section. Its cell may grow to
// 50 px; the title stays at the top, on one line, cut at the right edge.
Text {
    id: header
    required property string title

    text: title
    font.pixelSize: 14
    font.weight: Font.Bold
    color: Theme.dark ? "#E8E8E8" : "#000000"
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    wrapMode: Text.NoWrap
    elide: Text.ElideNone
    clip: true

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: implicitHeight
    Layout.preferredHeight: implicitHeight
    Layout.maximumHeight: 50

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
