import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// The card register: the table on top, the toolbar and the filter below.
// Everything shown comes from TokensData; every action becomes a write to
// it, one of its callbacks, or one of the three dialogs.
Item {
    id: page
    objectName: "tokens_page"

    // One open instance per dialog at most.
    property Popup add_dialog: null
    property Popup assign_dialog: null
    property Popup delete_dialog: null

    // Delete and assign act on the row the table shows as current, and only then.
    readonly property bool has_current_row: TokensData.visible_tokens !== null
        && TokensData.visible_tokens.has_row(TokensData.selected_token_index)
    readonly property string selected_token: has_current_row
        ? TokensData.visible_tokens.cell(TokensData.selected_token_index, 0) : ""
    readonly property string selected_worker: has_current_row
        ? TokensData.visible_tokens.cell(TokensData.selected_token_index, 1) : ""

    readonly property var columns: [
        { title: "Token", width: 400 },
        { title: "Przypisany do: ", width: 400 }
    ]

    Layout.minimumWidth: 800
    Layout.maximumWidth: 800
    Layout.preferredWidth: 800
    Layout.minimumHeight: 200 + toolbar.implicitHeight + filter_bar.implicitHeight
    Layout.fillHeight: true

    // A new page shows no current row, so nothing may act on an old one.
    Component.onCompleted: TokensData.selected_token_index = -1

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
    function open_delete_dialog() { return has_current_row ? open_dialog(delete_component, "delete_dialog") : null }
    // A card with a worker loses it at once; one without gets the dialog.
    function assign_or_unassign() {
        if (!has_current_row)
            return null
        if (selected_worker !== "") {
            TokensData.unassign_token(selected_token)
            return null
        }
        return open_dialog(assign_component, "assign_dialog")
    }

    Component { id: add_component; AddTokenDialog {} }
    Component { id: assign_component; AssignTokenDialog {} }
    Component { id: delete_component; DeleteTokenDialog {} }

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
                objectName: "tokens_table"
                x: 0
                y: 0
                width: 800
                height: parent.height
                columns: page.columns
                model: TokensData.visible_tokens
                current_row: TokensData.selected_token_index
                onRow_chosen: (row) => TokensData.selected_token_index = row
                onSort_requested: (column, ascending) => TokensData.sort_tokens(column, ascending)
            }
        }

        Item {
            id: toolbar
            objectName: "toolbar"
            implicitHeight: toolbar_panel.height + 10
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            Rectangle {
                id: toolbar_panel
                objectName: "toolbar_panel"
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
                        objectName: "delete_button"
                        text: "Usuń"
                        enabled: page.has_current_row
                        Layout.fillHeight: true
                        Layout.minimumHeight: 32
                        Accessible.name: text
                        onClicked: page.open_delete_dialog()
                    }
                    Button {
                        objectName: "assign_button"
                        text: page.selected_worker === "" ? "Przypisz" : "Usuń przypisanie"
                        enabled: page.has_current_row
                        Layout.fillHeight: true
                        Layout.minimumHeight: 32
                        Accessible.name: text
                        onClicked: page.assign_or_unassign()
                    }
                    // Packs the buttons at the left.
                    Item { Layout.fillWidth: true }
                }
            }
        }

        Item {
            id: filter_bar
            objectName: "filter_bar"
            implicitHeight: filter_panel.height + 10
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            Rectangle {
                id: filter_panel
                objectName: "filter_panel"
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
                        // The text is stored first, so the logic filters by what the field shows.
                        onTextEdited: {
                            TokensData.token_filter = text
                            TokensData.filter_tokens(text)
                        }
                    }
                }
            }
        }
    }
}
