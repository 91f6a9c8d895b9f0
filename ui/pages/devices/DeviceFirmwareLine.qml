import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The connected recorder's firmware: the installed version, a spinner while
// the update server is asked, and the newer version it offers.
RowLayout {
    id: line
    objectName: "device_firmware_line"
    spacing: 8

    // A version text when there is one, else the number.
    function version(text, number) {
        return text !== "" ? text : String(number)
    }

    Text {
        objectName: "installed_version_text"
        text: "Wersja firmware: " + line.version(FirmwareData.installed_version_text, FirmwareData.installed_version)
        color: Theme.dark ? "#E8E8E8" : "#000000"
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "check_spinner"
        active: FirmwareData.checking
        visible: active
        Layout.alignment: Qt.AlignTop
        Layout.minimumWidth: 18
        Layout.maximumWidth: 18
        Layout.preferredWidth: 18
        Layout.minimumHeight: 18
        Layout.maximumHeight: 18
        Layout.preferredHeight: 18
        sourceComponent: BusyIndicator {
            running: true
            padding: 0
            Accessible.role: Accessible.ProgressBar
        }
    }
    Loader {
        objectName: "update_available"
        active: FirmwareData.update_available && !FirmwareData.update_finished
        visible: active
        Layout.fillHeight: true
        sourceComponent: Text {
            objectName: "update_available_text"
            text: "→ dostępna wersja " + line.version(FirmwareData.available_version_text,
                                                      FirmwareData.available_version)
            color: "#4CAF50"
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // The children keep their widths, packed from the left.
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
}
