import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Asks before a recorder is deleted: every event downloaded from it goes
// with it. The recorder is taken when the dialog opens; only the confirm
// sends the delete.
CardDialog {
    id: dialog
    objectName: "delete_device_dialog"
    title: "Usuń urządzenie"
    width: 340
    // As high as its wrapped message needs.
    height: 2 * 14 + 30 + 10 + message_text.implicitHeight + 10 + 30

    property string mac: ""
    property string alias: ""
    readonly property string device_name: alias !== "" ? alias : mac
    // A recorder connected meanwhile is not deleted, as its own button says.
    readonly property bool deletable: mac !== "" && DevicesData.connected_mac !== mac

    signal finished()

    function confirm() {
        if (!deletable)
            return
        DevicesData.delete_device(mac)
        finished()
    }

    // The text wraps at the row's width, which the layout gives the row.
    Item {
        objectName: "message_row"
        Layout.fillWidth: true
        Layout.preferredHeight: message_text.implicitHeight
        Text {
            id: message_text
            objectName: "message_text"
            width: parent.width
            text: "Usunąć urządzenie " + dialog.device_name
                  + "? Zostaną też usunięte wszystkie zdarzenia pobrane z tego urządzenia."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    DialogButtonRow {
        id: button_row
        objectName: "button_row"
        confirm_text: "Usuń urządzenie"
        cancel_text: "Anuluj"
        confirm_button.enabled: dialog.deletable
        onConfirmed: dialog.confirm()
        onCancelled: dialog.finished()
    }
}
