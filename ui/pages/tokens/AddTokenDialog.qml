import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
import "tokens.js" as Tokens

// Registers a card typed by hand, with the worker picked for it. The number
// is held to twelve hexadecimal digits while it is entered; on confirmation
// an empty number or one the register already holds is refused.
CardDialog {
    id: dialog
    objectName: "add_token_dialog"
    title: "Dodaj token"
    width: 340
    height: 260

    property string token: ""
    // The first name offered, again after each snapshot, until the user picks one.
    property string selected_worker: ""
    property bool worker_picked: false
    property bool token_missing: false
    property bool token_taken: false

    function follow_first_worker() {
        if (!worker_picked)
            selected_worker = TokensData.assign_worker_names.get(0)
    }
    readonly property Connections names_watch: Connections {
        target: TokensData.assign_worker_names
        function onModelReset() { dialog.follow_first_worker() }
    }

    // Placed once, over the middle of the page; it stays put when the page resizes.
    Component.onCompleted: {
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - height) / 2)
        follow_first_worker()
    }

    function confirm() {
        token_missing = token === ""
        token_taken = !token_missing && Tokens.is_stored(TokensData.tokens, token)
        if (token_missing || token_taken)
            return
        TokensData.add_token(token, selected_worker)
        close()
    }

    FramedRow {
        objectName: "worker_row"
        label: "Pracownik"
        SearchComboBox {
            objectName: "worker_picker"
            model: TokensData.assign_worker_names
            textRole: "display"
            displayText: dialog.selected_worker
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: displayText
            onActivated: (index) => {
                dialog.worker_picked = true
                dialog.selected_worker = textAt(index)
            }
        }
    }
    FramedRow {
        objectName: "token_row"
        label: "Token"
        error: dialog.token_missing || dialog.token_taken
        FilteredTextField {
            objectName: "token_field"
            placeholderText: "maks. 12 znaków 0-9 A-F"
            alphabet: Tokens.hex_digits
            limit: Tokens.max_length
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onEdited: (text) => dialog.token = text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Dodaj token"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
    // Packs the cells from the top.
    Item { Layout.fillHeight: true }
}
