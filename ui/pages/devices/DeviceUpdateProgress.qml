import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// How much of the image has been written into the recorder, with the warning
// not to unplug it meanwhile.
RowLayout {
    objectName: "device_update_progress"
    spacing: 8

    Text {
        objectName: "update_percent_text"
        text: "Aktualizacja: " + FirmwareData.update_progress + "%"
        color: Theme.dark ? "#E8E8E8" : "#000000"
        verticalAlignment: Text.AlignVCenter
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ProgressBar {
        objectName: "update_bar"
        from: 0
        to: 1
        value: FirmwareData.update_progress / 100
        Layout.minimumWidth: 180
        Layout.maximumWidth: 180
        Layout.preferredWidth: 180
        Layout.minimumHeight: 3
        Layout.preferredHeight: 3
        Layout.fillHeight: true
        Accessible.role: Accessible.ProgressBar
    }
    Text {
        objectName: "update_warning_text"
        text: "Nie odłączaj urządzenia!"
        color: "#FF5722"
        verticalAlignment: Text.AlignVCenter
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // The children keep their widths, packed from the left.
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
}
