import QtQuick
import QtQuick.Controls

// The standard line edit with the context menu the toolkit leaves out.
// Menu edits count as the user's: they raise textEdited like typing does.
TextField {
    id: field
    selectByMouse: true

    function copy_selection() { field.copy() }
    function cut_selection() {
        if (field.readOnly || field.selectedText === "")
            return
        field.cut()
    }
    function paste_clipboard() {
        if (!field.readOnly)
            field.paste()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            field.forceActiveFocus()
            menu.popup(field, point.position.x, point.position.y)
        }
    }

    Menu {
        id: menu
        objectName: "text_field_menu"
        MenuItem {
            objectName: "menu_copy"
            text: "Kopiuj"
            enabled: field.selectedText !== "" && field.echoMode === TextInput.Normal
            onTriggered: field.copy_selection()
        }
        MenuItem {
            objectName: "menu_cut"
            text: "Wytnij"
            enabled: !field.readOnly && field.selectedText !== "" && field.echoMode === TextInput.Normal
            onTriggered: field.cut_selection()
        }
        MenuItem {
            objectName: "menu_paste"
            text: "Wklej"
            enabled: !field.readOnly && field.canPaste
            onTriggered: field.paste_clipboard()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menu_select_all"
            text: "Zaznacz wszystko"
            enabled: field.text !== ""
            onTriggered: field.selectAll()
        }
    }
}
