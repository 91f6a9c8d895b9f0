import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// Stands in for a root dialog of the tokens module while that module is not
// built in: it shows the card number and hands back to the window, so the
// register polling resumes.
Popup {
    id: dialog
    objectName: "root_dialog_placeholder"
    property string dialog_title: ""
    width: 400
    height: 160
    x: Math.round(parent.width / 2 - width / 2)
    y: Math.round(parent.height / 2 - height / 2)
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 14
    background: DialogCard {}

    contentItem: ColumnLayout {
        spacing: 10
        DialogFrame {
            title: dialog.dialog_title
            Layout.fillWidth: true
        }
        Text {
            text: "ID: " + DeviceLinkData.new_token
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Button {
            objectName: "placeholder_close"
            text: "Zamknij"
            onClicked: {
                DeviceLinkData.notify_main_window()
                dialog.close()
            }
        }
    }
}
