import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// One registered recorder: model and MAC, alias, whether it is the one
// connected now, the firmware sections of the connected recorder and its four
// actions. Everything shown is a binding over `device` and the globals.
Rectangle {
    id: row
    objectName: "device_row"

    // {alias, mac, model_number, connected}; the fourth field is carried unread.
    property var device: ({ alias: "", mac: "", model_number: 0, connected: 0 })
    readonly property string alias: device && device.alias !== undefined ? device.alias : ""
    readonly property string mac: device && device.mac !== undefined ? device.mac : ""
    readonly property int model_number: device && device.model_number !== undefined ? device.model_number : 0
    readonly property bool connected: mac === DevicesData.connected_mac
    readonly property string model_name: model_number === 720 ? "MX72A" : (model_number === 710 ? "MX71A" : "Nieznany")
    readonly property color text_color: Theme.dark ? "#E8E8E8" : "#000000"

    // "Usuń" asks the page for its confirmation; the card deletes nothing itself.
    signal delete_requested()

    function request_alias_dialog() {
        DevicesData.alias_dialog_mac = row.mac
        DevicesData.alias_dialog_alias = row.alias
        // Saturates: the counter never wraps into negative values.
        if (DevicesData.alias_dialog_index < 2147483647)
            DevicesData.alias_dialog_index = DevicesData.alias_dialog_index + 1
    }

    radius: 8
    border.width: 0
    color: Theme.dark ? "#292828" : "#7C7B71"
    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 24
    // Fixed at its content's height; horizontally as wide as its content needs.
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.preferredHeight: implicitHeight
    Layout.minimumWidth: implicitWidth
    Layout.fillWidth: true

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Text {
            objectName: "header_text"
            text: "Rejestrator " + row.model_name + " (MAC " + row.mac + ")"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: row.text_color
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "firmware_line"
            active: row.connected
            visible: active
            Layout.fillWidth: true
            sourceComponent: DeviceFirmwareLine {}
        }
        Loader {
            objectName: "download_progress"
            active: row.connected && FirmwareData.downloading
            visible: active
            Layout.fillWidth: true
            sourceComponent: DeviceDownloadProgress {}
        }
        Loader {
            objectName: "update_progress"
            active: row.connected && FirmwareData.updating
            visible: active
            Layout.fillWidth: true
            sourceComponent: DeviceUpdateProgress {}
        }
        Text {
            objectName: "alias_text"
            text: "Alias: " + (row.alias === "" ? "— (brak)" : row.alias)
            color: row.alias === "" ? (Theme.dark ? "#9E9E9E" : "#000000") : row.text_color
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "connection_text"
            text: row.connected ? "Podłączone (" + (DevicesData.connected_via_wifi ? "WiFi" : "USB") + ")"
                                : "Nie podłączone"
            color: row.connected ? "#4CAF50" : "#FF5722"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "firmware_status"
            active: row.connected && FirmwareData.status_text !== ""
            visible: active
            Layout.fillWidth: true
            sourceComponent: Text {
                objectName: "firmware_status_text"
                text: FirmwareData.status_text
                color: "#FF5722"
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideNone
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        RowLayout {
            objectName: "action_row"
            spacing: 6
            Layout.fillWidth: true

            // Packs the buttons at the right end.
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
            }
            Button {
                objectName: "update_firmware_button"
                text: "Aktualizuj oprogramowanie"
                enabled: row.connected && FirmwareData.update_available && !FirmwareData.downloading
                         && !FirmwareData.updating
                Layout.fillHeight: true
                Layout.minimumHeight: 32
                Accessible.name: text
                Accessible.checkable: false
                onClicked: FirmwareData.download_firmware()
            }
            Button {
                objectName: "change_alias_button"
                text: "Zmień alias"
                Layout.fillHeight: true
                Layout.minimumHeight: 32
                Accessible.name: text
                Accessible.checkable: false
                onClicked: row.request_alias_dialog()
            }
            Button {
                objectName: "download_events_button"
                text: "Pobierz zdarzenia"
                enabled: row.connected
                Layout.fillHeight: true
                Layout.minimumHeight: 32
                Accessible.name: text
                Accessible.checkable: false
                onClicked: DevicesData.download_events(row.mac)
            }
            Button {
                objectName: "delete_button"
                text: "Usuń"
                enabled: !row.connected
                Layout.fillHeight: true
                Layout.minimumHeight: 32
                Layout.minimumWidth: 80
                Accessible.name: text
                Accessible.checkable: false
                onClicked: row.delete_requested()
            }
        }
    }
}
