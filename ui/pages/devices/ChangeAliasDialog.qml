import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Gives a recorder an alias of the user's own. "Zapisz" hands the MAC and the
// text, unchanged, to the logic and closes; the cards show the new alias once
// the refreshed recorder list arrives. Enter does nothing.
CardDialog {
    id: dialog
    objectName: "change_alias_dialog"
    title: "Zmień alias urządzenia"
    width: 340
    height: 210

    // The page that opened the dialog; it keeps the handle that closes it.
    property Item owner_page: null
    // Follows the requested alias until the first edit.
    property string new_alias: DevicesData.alias_dialog_alias

    function close_alias_dialog() {
        if (owner_page !== null)
            owner_page.close_alias_dialog()
    }

    function save() {
        DevicesData.rename_device(DevicesData.alias_dialog_mac, new_alias)
        close_alias_dialog()
    }

    FramedRow {
        objectName: "alias_row"
        label: "Alias"
        ClusterLimitField {
            objectName: "alias_field"
            limit: 32
            text: dialog.new_alias
            placeholderText: "Alias urządzenia (max 32 znaki)"
            focus: true
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30
            Accessible.role: Accessible.EditableText
            Accessible.description: placeholderText
            onTextEdited: dialog.new_alias = text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Zapisz"
        cancel_text: "Anuluj"
        onConfirmed: dialog.save()
        onCancelled: dialog.close_alias_dialog()
    }
    // Packs the rows from the top.
    Item { Layout.fillHeight: true }
}
