import QtQuick
import QtQuick.Layouts
import AppWindow

// A dialog row: its label beside one control, inside a 1 px frame that
// turns orange while the row holds an error.
Rectangle {
    id: frame
    property string label: ""
    property bool error: false
    // At least 110 px, more for a wider label text.
    property real label_width: Math.max(110, label_text.implicitWidth)
    // The control(s) after the label.
    default property alias content: row.data
    readonly property alias label_item: label_text

    color: "transparent"
    radius: 4
    border.width: 1
    border.color: error ? "#FF5722" : "#00000000"
    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 10

        Text {
            id: label_text
            objectName: "row_label"
            text: frame.label
            color: Theme.dark ? "#E8E8E8" : "#000000"
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: frame.label_width
            Layout.preferredWidth: frame.label_width
            Layout.maximumWidth: frame.label_width
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
