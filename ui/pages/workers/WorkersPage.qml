import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// The worker register: the table on top, the toolbar and the filter below.
// Everything shown comes from WorkersData; every action becomes a write to
// it, one of its callbacks, or one of the three dialogs.
Item {
    id: page
    objectName: "workers_page"

    // One open instance per dialog at most.
    property Popup add_dialog: null
    property Popup edit_dialog: null
    property Popup delete_dialog: null

    // Edit and delete act on the row the table shows as current, and only then.
    readonly property bool has_current_row: WorkersData.visible_workers !== null
        && WorkersData.visible_workers.has_row(WorkersData.selected_worker_index)

    readonly property var columns: [
        { title: "Imię i nazwisko", width: 200 },
        { title: "Stanowisko", width: 200 },
        { title: "Dział", width: 200 },
        { title: "Tokeny", width: 200 }
    ]

    Layout.minimumWidth: 800
    Layout.maximumWidth: 800
    Layout.preferredWidth: 800
    Layout.minimumHeight: 200 + toolbar_band.implicitHeight + filter_band.implicitHeight
    Layout.fillHeight: true

    // A new page shows no current row, so nothing may act on an old one.
    Component.onCompleted: WorkersData.selected_worker_index = -1

    function open_dialog(component, slot) {
        const dialog = component.createObject(page)
        const old = page[slot]
        page[slot] = null
        if (old !== null)
            old.close()
        dialog.closed.connect(function () {
            // A page that is going takes its dialogs with it.
            if (page === null)
                return
            if (page[slot] === dialog)
                page[slot] = null
            dialog.destroy()
        })
        dialog.open()
        page[slot] = dialog
        return dialog
    }
    function open_add_dialog() { return open_dialog(add_component, "add_dialog") }
    function open_edit_dialog() { return has_current_row ? open_dialog(edit_component, "edit_dialog") : null }
    function open_delete_dialog() { return has_current_row ? open_dialog(delete_component, "delete_dialog") : null }

    Component { id: add_component; AddWorkerDialog {} }
    Component { id: edit_component; EditWorkerDialog {} }
    Component { id: delete_component; DeleteWorkerDialog {} }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The table keeps 800 px whatever the page's width; its cell follows the page.
        Item {
            id: table_cell
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200

            SortableTable {
                id: table
                objectName: "workers_table"
                x: 0
                y: 0
                width: 800
                height: parent.height
                columns: page.columns
                model: WorkersData.visible_workers
                current_row: WorkersData.selected_worker_index
                onRow_chosen: (row) => WorkersData.selected_worker_index = row
                onSort_requested: (column, ascending) => WorkersData.sort_workers(column, ascending)
            }
        }

        Item {
            id: toolbar_band
            objectName: "toolbar_band"
            implicitHeight: toolbar_card.height + 10
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            Rectangle {
                id: toolbar_card
                objectName: "toolbar_card"
                x: 0
                y: 5
                width: parent.width - 10
                height: toolbar_row.implicitHeight + 14
                radius: 8
                border.width: 0
                color: Theme.dark ? "#292828" : "#7C7B71"

                RowLayout {
                    id: toolbar_row
                    anchors.fill: parent
                    anchors.margins: 7
                    spacing: 10

                    Button {
                        objectName: "add_button"
                        text: "Dodaj"
                        Layout.fillHeight: true
                        Layout.minimumHeight: 32
                        Accessible.name: text
                        onClicked: page.open_add_dialog()
                    }
                    Button {
                        objectName: "edit_button"
                        text: "Edytuj"
                        enabled: page.has_current_row
                        Layout.fillHeight: true
                        Layout.minimumHeight: 32
                        Accessible.name: text
                        onClicked: page.open_edit_dialog()
                    }
                    Button {
                        objectName: "delete_button"
                        text: "Usuń"
                        enabled: page.has_current_row
                        Layout.fillHeight: true
                        Layout.minimumHeight: 32
                        Accessible.name: text
                        onClicked: page.open_delete_dialog()
                    }
                    // Packs the buttons at the left.
                    Item { Layout.fillWidth: true }
                }
            }
        }

        Item {
            id: filter_band
            objectName: "filter_band"
            implicitHeight: filter_card.height + 10
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            Rectangle {
                id: filter_card
                objectName: "filter_card"
                x: 0
                y: 5
                width: parent.width - 10
                height: filter_row.implicitHeight + 14
                radius: 8
                border.width: 0
                color: Theme.dark ? "#292828" : "#7C7B71"

                RowLayout {
                    id: filter_row
                    anchors.fill: parent
                    anchors.margins: 7
                    spacing: 10

                    Text {
                        objectName: "filter_label"
                        text: "Filtruj:"
                        color: Theme.dark ? "#E8E8E8" : "#000000"
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        Layout.fillHeight: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppTextField {
                        id: filter_field
                        objectName: "filter_field"
                        placeholderText: "Wpisz tekst filtra"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumWidth: 160
                        Layout.minimumHeight: 32
                        Accessible.role: Accessible.EditableText
                        Accessible.description: placeholderText
                        onTextEdited: {
                            WorkersData.filter_workers(text)
                            WorkersData.worker_filter = text
                        }
                    }
                }
            }
        }
    }
}
