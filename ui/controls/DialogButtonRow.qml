import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A dialog's last row: confirm, then cancel, 30 px high. Each keeps its own
// preferred width and the two share the width left over equally.
Item {
    id: buttons
    property string confirm_text: ""
    property string cancel_text: "Anuluj"
    readonly property alias confirm_button: confirm
    readonly property alias cancel_button: cancel
    readonly property real spare: width - 10 - confirm.implicitWidth - cancel.implicitWidth

    signal confirmed()
    signal cancelled()

    implicitWidth: confirm.implicitWidth + 10 + cancel.implicitWidth
    implicitHeight: 30
    Layout.fillWidth: true
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30

    Button {
        id: confirm
        objectName: "confirm_button"
        x: 0
        width: implicitWidth + buttons.spare / 2
        height: 30
        text: buttons.confirm_text
        Accessible.name: text
        onClicked: buttons.confirmed()
    }
    Button {
        id: cancel
        objectName: "cancel_button"
        x: confirm.width + 10
        width: buttons.width - x
        height: 30
        text: buttons.cancel_text
        Accessible.name: text
        onClicked: buttons.cancelled()
    }
}
