import QtQuick
import AppWindow
import QtQuick.Layouts

// The header of every dialog: its title on one line above a 1 px line, 30 px
// in all. The dialog places it as the first cell of its content, 14 px in
// from its edges.
Item {
    id: frame
    property string title: ""

    implicitWidth: title_text.implicitWidth
    implicitHeight: 30
    // A dialog's content is never narrower than its title.
    Layout.minimumWidth: title_text.implicitWidth
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30
    Layout.fillWidth: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            id: title_text
            objectName: "dialog_frame_title"
            text: frame.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.NoWrap
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            objectName: "dialog_frame_line"
            color: Theme.dark ? "#292828" : "#7C7B71"
            Layout.fillWidth: true
            Layout.minimumHeight: 1
            Layout.maximumHeight: 1
            Layout.preferredHeight: 1
        }
    }
}
