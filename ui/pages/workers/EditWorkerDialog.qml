import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
import Pages.Workers
import "worker_names.js" as Names

// Changes the worker of the current row. The dialog takes that worker when
// it opens: a snapshot or another row chosen meanwhile must not turn the
// change onto someone else.
CardDialog {
    id: dialog
    objectName: "edit_worker_dialog"
    title: "Edytuj pracownika"
    width: 340
    height: 280

    // The worker as the table showed it at opening; sent as the old values.
    property string old_name: ""
    property string old_position: ""
    property string old_department: ""

    property string name: ""
    property string position: ""
    property string department: ""
    property bool name_error: false
    // Why the name was refused, until the name changes.
    property string message: ""
    onNameChanged: message = ""

    Component.onCompleted: {
        const rows = WorkersData.visible_workers
        const index = WorkersData.selected_worker_index
        old_name = rows ? rows.cell(index, 0) : ""
        old_position = rows ? rows.cell(index, 1) : ""
        old_department = rows ? rows.cell(index, 2) : ""
        name = old_name
        position = old_position
        department = old_department
        // A field given its text keeps the cursor at the end, scrolled there: a long
        // name would show only the surname.
        for (const field of [name_field, position_field, department_field])
            field.cursorPosition = 0
    }

    function confirm() {
        const checked = Names.check_full_name(NameRule.full_name(name))
        name_error = checked.error
        message = checked.message
        if (name_error)
            return
        WorkersData.edit_worker(old_name, old_position, old_department, checked.value, position, department)
        close()
    }

    FramedRow {
        objectName: "name_row"
        label: "Imię"
        error: dialog.name_error
        AppTextField {
            id: name_field
            objectName: "name_field"
            placeholderText: "Imię"
            text: dialog.name
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.name = text
        }
    }
    FramedRow {
        objectName: "position_row"
        label: "Stanowisko"
        AppTextField {
            id: position_field
            objectName: "position_field"
            placeholderText: "Stanowisko"
            text: dialog.position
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
            id: department_field
            objectName: "department_field"
            placeholderText: "Dział"
            text: dialog.department
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.department = text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Zapisz zmiany"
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
    Item { Layout.fillHeight: true }
}
