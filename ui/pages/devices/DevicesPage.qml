import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The registered recorders, one card each, stacked from the top; the page
// shows nothing of its own. A card asks for the change-alias dialog through
// DevicesData's request counter, and for the delete confirmation by its
// signal; the page opens them.
Item {
    id: page
    objectName: "devices_page"

    // Follows the counter; only changes after the page exists open the dialog.
    readonly property int alias_dialog_requests: DevicesData.alias_dialog_index
    // The change-alias dialog shown now, null for none.
    property Popup alias_dialog: null
    // The delete confirmation shown now, null for none.
    property Popup delete_dialog: null
    readonly property alias rows: rows

    // Rows keep their own heights and are never stretched: the page needs
    // room for all of them and gives its spare height to nobody.
    Layout.minimumWidth: column.implicitWidth + 32
    Layout.minimumHeight: column.implicitHeight + 32

    // The counter's value at creation is no request: the binding's first
    // evaluation must not open the dialog.
    property bool created: false
    Component.onCompleted: created = true
    onAlias_dialog_requestsChanged: {
        if (created)
            show_alias_dialog()
    }

    function show_alias_dialog() {
        const dialog = alias_component.createObject(page)
        const old = alias_dialog
        alias_dialog = null
        if (old !== null)
            old.close()
        dialog.closed.connect(function () {
            // The page takes its dialog along when it goes.
            if (page === null)
                return
            if (page.alias_dialog === dialog)
                page.alias_dialog = null
            dialog.destroy()
        })
        dialog.open()
        alias_dialog = dialog
        return dialog
    }

    function close_alias_dialog() {
        const dialog = alias_dialog
        alias_dialog = null
        if (dialog !== null)
            dialog.close()
    }

    function show_delete_dialog(alias, mac) {
        close_delete_dialog()
        const dialog = delete_component.createObject(page, { alias: alias, mac: mac })
        dialog.finished.connect(close_delete_dialog)
        dialog.closed.connect(function () {
            if (page === null)
                return
            if (page.delete_dialog === dialog)
                page.delete_dialog = null
            dialog.destroy()
        })
        dialog.open()
        delete_dialog = dialog
        return dialog
    }

    function close_delete_dialog() {
        const dialog = delete_dialog
        delete_dialog = null
        if (dialog !== null)
            dialog.close()
    }

    Component {
        id: delete_component
        DeleteDeviceDialog {}
    }

    Component {
        id: alias_component
        ChangeAliasDialog {
            owner_page: page
        }
    }

    ColumnLayout {
        id: column
        objectName: "device_list"
        x: 16
        y: 16
        width: page.width - 32
        spacing: 12

        Repeater {
            id: rows
            model: DevicesData.devices

            DeviceRow {
                required property var model
                device: ({ alias: model.alias, mac: model.mac, model_number: model.model_number,
                           connected: model.connected })
                onDelete_requested: page.show_delete_dialog(model.alias, model.mac)
            }
        }
    }
}
