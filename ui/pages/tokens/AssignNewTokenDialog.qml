import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Gives a worker to the card just added from the new-card popup. The card
// is the one read when this dialog opened: another card read meanwhile gets
// a popup of its own and does not change what this one assigns.
CardDialog {
    id: dialog
    objectName: "assign_new_token_dialog"
    title: "Przypisz RFID do pracownika"
    width: 340
    height: 240

    property string token: ""
    property string selected_worker: ""
    property bool worker_missing: false

    Component.onCompleted: {
        token = DeviceLinkData.new_token
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - height) / 2)
    }

    function confirm() {
        worker_missing = selected_worker === ""
        if (worker_missing)
            return
        TokensData.assign_token(token, selected_worker, true)
        close()
    }

    FramedRow {
        id: token_box
        objectName: "token_row"
        label: "Token"
        // Label and number start from their natural widths (the label at
        // least 110 px) and share the rest of the row equally.
        readonly property real room: dialog.availableWidth - 4 - 10
        readonly property real natural_label: Math.max(110, label_item.implicitWidth)
        readonly property real spare: Math.max(0, room - natural_label - token_text.implicitWidth)
        label_width: Math.round(natural_label + spare / 2)
        Layout.fillHeight: true

        Text {
            id: token_text
            objectName: "token_text"
            text: dialog.token
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    FramedRow {
        objectName: "worker_row"
        label: "Pracownik"
        error: dialog.worker_missing
        SearchComboBox {
            objectName: "worker_picker"
            model: TokensData.assign_worker_names
            textRole: "display"
            displayText: dialog.selected_worker === "" ? "\u2014 wybierz pracownika \u2014" : dialog.selected_worker
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: displayText
            onActivated: (index) => {
                dialog.selected_worker = textAt(index)
                dialog.worker_missing = false
            }
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Przypisz"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
