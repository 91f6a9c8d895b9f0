import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Asks before deleting the worker of the current row, taken when the dialog
// opens, so the summary and the deletion always name the same worker. The
// delete takes every worker with the same three values, with their cards and
// events, so what goes with it is said first, counted when the dialog opens.
CardDialog {
    id: dialog
    objectName: "delete_worker_dialog"
    title: "Potwierdź usunięcie"
    width: 340
    // Grows by the lines shown under the summary; the rest keeps its place.
    height: 280 + (says_cascade ? note_height(cascade_note) : 0) + (says_namesakes ? note_height(namesakes_note) : 0)

    property string name: ""
    property string position: ""
    property string department: ""
    property int worker_count: 0
    property int card_count: 0
    property int event_count: 0
    readonly property bool says_cascade: card_count !== 0 || event_count !== 0
    readonly property bool says_namesakes: worker_count > 1

    Component.onCompleted: {
        const rows = WorkersData.visible_workers
        const index = WorkersData.selected_worker_index
        name = rows ? rows.cell(index, 0) : ""
        position = rows ? rows.cell(index, 1) : ""
        department = rows ? rows.cell(index, 2) : ""
        const counts = WorkersData.delete_counts(name, position, department)
        worker_count = counts.workers
        card_count = counts.cards
        event_count = counts.events
    }

    function note_height(note) {
        return note.implicitHeight + column.spacing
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
    // A wrapped line as wide as the column; its height follows from that
    // width alone, so the dialog can grow by it without a loop through the layout.
    component Note: Item {
        property alias text: note_text.text
        readonly property alias text_item: note_text
        implicitHeight: Math.ceil(note_text.implicitHeight)
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        Text {
            id: note_text
            width: dialog.availableWidth
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Note {
        id: cascade_note
        objectName: "cascade_note"
        visible: dialog.says_cascade
        text: "Zostaną też usunięte karty pracownika (" + dialog.card_count + ") i wszystkie jego zdarzenia ("
            + dialog.event_count + ")."
    }
    Note {
        id: namesakes_note
        objectName: "namesakes_note"
        visible: dialog.says_namesakes
        text: "W rejestrze jest " + dialog.worker_count
            + " pracowników o tych samych danych; zostaną usunięci wszyscy."
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Usuń pracownika"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
