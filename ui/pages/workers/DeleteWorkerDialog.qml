import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Asks before deleting the worker of the current row, taken when the dialog
// opens, so the summary and the deletion always name the same worker.
CardDialog {
    id: dialog
    objectName: "delete_worker_dialog"
    title: "Potwierdź usunięcie"
    width: 340
    height: 280

    property string name: ""
    property string position: ""
    property string department: ""

    Component.onCompleted: {
        const rows = WorkersData.visible_workers
        const index = WorkersData.selected_worker_index
        name = rows ? rows.cell(index, 0) : ""
        position = rows ? rows.cell(index, 1) : ""
        department = rows ? rows.cell(index, 2) : ""
    }

    function confirm() {
        WorkersData.delete_worker(name, position, department)
        close()
    }

    component SummaryRow: FramedRow {
        id: summary
        property string value: ""
        // Label and value each start from their natural width (the label at
        // least 110 px) and share what the 298 px of the row leave; a value
        // too wide keeps its width and narrows the label, down to 110 px.
        readonly property real natural_label: Math.max(110, label_item.implicitWidth)
        readonly property real natural_value: value_text.implicitWidth
        // The row's width less its padding and the spacing.
        property real room: 298
        readonly property real spare: room - natural_label - natural_value
        label_width: spare >= 0 ? natural_label + spare / 2 : Math.max(110, room - natural_value)
        Layout.fillHeight: true

        Text {
            id: value_text
            objectName: "row_value"
            text: summary.value
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideNone
            color: Theme.dark ? "#E8E8E8" : "#000000"
            verticalAlignment: Text.AlignVCenter
            readonly property real share: summary.spare >= 0 ? summary.natural_value + summary.spare / 2
                                                             : summary.natural_value
            Layout.minimumWidth: share
            Layout.preferredWidth: share
            Layout.maximumWidth: share
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    SummaryRow {
        objectName: "name_row"
        room: dialog.width - 28 - 4 - 10
        label: "Imię i nazwisko"
        value: dialog.name
    }
    SummaryRow {
        objectName: "position_row"
        room: dialog.width - 28 - 4 - 10
        label: "Stanowisko"
        value: dialog.position
    }
    SummaryRow {
        objectName: "department_row"
        room: dialog.width - 28 - 4 - 10
        label: "Dział"
        value: dialog.department
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Usuń pracownika"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
