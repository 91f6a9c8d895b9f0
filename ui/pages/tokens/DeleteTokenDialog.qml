import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Asks before deleting the card of the current row, taken when the dialog
// opens, so the number shown and the card deleted are always the same. The
// card's events go with it, so their count is said first.
CardDialog {
    id: dialog
    objectName: "delete_token_dialog"
    title: "Usuń token"
    width: 340
    height: 220

    property string token: ""
    property int event_count: 0

    // The two text rows share what the header, the buttons and the spacing
    // leave, each its own text's height and half of the rest (in whole pixels,
    // so the buttons stay at the bottom).
    readonly property real text_rows: availableHeight - 30 - 30 - 3 * 10
    readonly property real message_row_height: Math.round(message_text.implicitHeight
        + Math.max(0, text_rows - message_text.implicitHeight - token_text.implicitHeight) / 2)

    Component.onCompleted: {
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - height) / 2)
        const rows = TokensData.visible_tokens
        token = rows ? rows.cell(TokensData.selected_token_index, 0) : ""
        event_count = TokensData.token_event_count(token)
    }

    function confirm() {
        TokensData.delete_token(token)
        close()
    }

    Item {
        objectName: "message_row"
        Layout.fillWidth: true
        Layout.preferredHeight: dialog.message_row_height
        Text {
            id: message_text
            objectName: "message_text"
            width: parent.width
            text: "Czy na pewno usunąć ten token?\nZostanie też odpięty od pracownika.\n"
                + "Zostaną też usunięte zdarzenia tej karty: " + dialog.event_count + "."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        objectName: "token_line"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(token_text.implicitHeight, dialog.text_rows - dialog.message_row_height)
        Text {
            id: token_text
            objectName: "token_text"
            width: parent.width
            text: dialog.token
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Usuń token"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
