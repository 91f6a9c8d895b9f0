import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// Shown while the connected recorder's events are read and stored. It has
// no button and closes only when the window is told the download ended.
Popup {
    id: dialog
    objectName: "download_events_dialog"
    width: 300
    height: 200
    x: Math.round(parent.width / 2 - width / 2)
    y: Math.round(parent.height / 2 - height / 2)
    modal: true
    // The window behind keeps its colours.
    dim: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    background: DialogCard {}

    contentItem: ColumnLayout {
        spacing: 10

        DialogFrame {
            title: "Pobieranie zdarzeń"
            Layout.fillWidth: true
        }
        Text {
            objectName: "download_message"
            text: "Pobieranie zdarzeń z urządzenia..."
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "download_warning"
            text: "Nie odłączaj urządzenia od komputera..."
            color: Theme.dark ? "#9E9E9E" : "#000000"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        BusyIndicator {
            objectName: "download_spinner"
            running: true
            Layout.preferredWidth: 30
            Layout.minimumWidth: 30
            Layout.maximumWidth: 30
            Layout.preferredHeight: 30
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30
            Accessible.role: Accessible.ProgressBar
        }
    }
}
