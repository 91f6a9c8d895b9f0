import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The application download as it runs: the percentage, a bar and the
// button that drops the download. Present only while the download runs.
RowLayout {
    id: progress_row
    objectName: "download_progress_row"
    spacing: 10

    Text {
        objectName: "download_progress_text"
        text: "Pobieranie: " + AppUpdateData.download_progress + "%"
        color: Theme.dark ? "#E8E8E8" : "#000000"
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ProgressBar {
        objectName: "download_progress_bar"
        from: 0
        to: 1
        value: AppUpdateData.download_progress / 100.0
        Layout.fillHeight: true
        Layout.minimumWidth: 200
        Layout.preferredWidth: 200
        Layout.maximumWidth: 200
    }
    SettingsButton {
        objectName: "dismiss_button"
        text: "Anuluj"
        Layout.fillHeight: true
        onClicked: AppUpdateData.dismiss_update()
    }
    // Packs the row at its start.
    Item { Layout.fillWidth: true }
}
