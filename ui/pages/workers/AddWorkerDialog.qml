import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
import Pages.Workers
import "worker_names.js" as Names

// Enters a new worker. Names are checked only on confirmation; a valid one
// is handed to the logic and the dialog closes without waiting.
CardDialog {
    id: dialog
    objectName: "add_worker_dialog"
    title: "Dodaj pracownika"
    width: 340
    height: 300

    property string first_name: ""
    property string last_name: ""
    property string position: ""
    property string department: ""
    property bool first_name_error: false
    property bool last_name_error: false
    // Why each name was refused, until that name changes; empty when it was only missing.
    property string first_name_message: ""
    property string last_name_message: ""
    readonly property string message: first_name_message !== "" ? first_name_message : last_name_message
    onFirst_nameChanged: first_name_message = ""
    onLast_nameChanged: last_name_message = ""

    function confirm() {
        const first = Names.check_word(NameRule.word(first_name), "Imię")
        const last = Names.check_word(NameRule.word(last_name), "Nazwisko")
        first_name_error = first.error
        last_name_error = last.error
        first_name_message = first.message
        last_name_message = last.message
        if (first_name_error || last_name_error)
            return
        WorkersData.add_worker(first.value, last.value, position, department)
        close()
    }

    FramedRow {
        objectName: "first_name_row"
        label: "Imię"
        error: dialog.first_name_error
        AppTextField {
            objectName: "first_name_field"
            placeholderText: "Imię"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.first_name = text
        }
    }
    FramedRow {
        objectName: "last_name_row"
        label: "Nazwisko"
        error: dialog.last_name_error
        AppTextField {
            objectName: "last_name_field"
            placeholderText: "Nazwisko"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.last_name = text
        }
    }
    FramedRow {
        objectName: "position_row"
        label: "Stanowisko"
        AppTextField {
            objectName: "position_field"
            placeholderText: "Stanowisko"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.position = text
        }
    }
    FramedRow {
        objectName: "department_row"
        label: "Dział"
        AppTextField {
            objectName: "department_field"
            placeholderText: "Dział"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.department = text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Dodaj pracownika"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
    Text {
        objectName: "message_text"
        visible: text !== ""
        text: dialog.message
        color: Theme.dark ? "#FF8A65" : "#B3261E"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    // Packs the cells from the top.
    Item { Layout.fillHeight: true }
}
