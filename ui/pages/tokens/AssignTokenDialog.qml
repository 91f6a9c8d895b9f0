import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Gives the card of the current row to a worker. The card is taken when the
// dialog opens: a snapshot or another row chosen meanwhile must not turn the
// assignment onto another card. The number stays editable.
CardDialog {
    id: dialog
    objectName: "assign_token_dialog"
    title: "Przypisz token"
    width: 340
    height: 260

    property string token: ""
    property string selected_worker: ""
    property bool worker_missing: false

    Component.onCompleted: {
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - height) / 2)
        const rows = TokensData.visible_tokens
        token = rows ? rows.cell(TokensData.selected_token_index, 0) : ""
    }

    function confirm() {
        worker_missing = selected_worker === ""
        if (worker_missing)
            return
        TokensData.assign_token(token, selected_worker, true)
        close()
    }

    FramedRow {
        objectName: "worker_row"
        label: "Pracownik"
        error: dialog.worker_missing
        SearchComboBox {
            objectName: "worker_picker"
            model: TokensData.assign_worker_names
            textRole: "display"
            displayText: dialog.selected_worker === "" ? "\u2014 wybierz pracownika \u2014" : dialog.selected_worker
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: displayText
            onActivated: (index) => dialog.selected_worker = textAt(index)
        }
    }
    FramedRow {
        objectName: "token_row"
        label: "Token"
        AppTextField {
            objectName: "token_field"
            placeholderText: "Token"
            text: dialog.token
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onTextEdited: dialog.token = text
        }
    }
    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Przypisz token"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
    // Packs the cells from the top.
    Item { Layout.fillHeight: true }
}
