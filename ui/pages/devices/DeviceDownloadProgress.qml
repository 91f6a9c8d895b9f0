import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// How much of the new firmware image has been received.
RowLayout {
    objectName: "device_download_progress"
    spacing: 8

    Text {
        objectName: "download_percent_text"
        text: "Pobieranie: " + FirmwareData.download_progress + "%"
        color: Theme.dark ? "#E8E8E8" : "#000000"
        verticalAlignment: Text.AlignVCenter
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ProgressBar {
        objectName: "download_bar"
        from: 0
        to: 1
        value: FirmwareData.download_progress / 100
        Layout.minimumWidth: 180
        Layout.maximumWidth: 180
        Layout.preferredWidth: 180
        Layout.minimumHeight: 3
        Layout.preferredHeight: 3
        Layout.fillHeight: true
        Accessible.role: Accessible.ProgressBar
    }
    // The children keep their widths, packed from the left.
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
}
