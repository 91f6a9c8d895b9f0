import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// A fixed-size dialog centred on the item that opens it (and not pushed
// inside the window): the rounded card with its shadow, a titled header,
// then the dialog's own cells packed from the top. It never closes by itself and keeps the mouse from everything
// behind it, though a list it opens above it takes the wheel; closing hands
// the keyboard focus back to where it was.
Popup {
    id: dialog
    property string title: ""
    // Cells after the header, in order.
    default property alias cells: column.data
    readonly property alias column: column

    // Where the focus was when the dialog opened; null once that item is gone.
    property Item focus_before: null

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 14
    margins: -1
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose

    // Only the rounded card is drawn: nothing square shows at its corners.
    background: DialogCard {}

    contentItem: ColumnLayout {
        id: column
        spacing: 10

        DialogFrame {
            objectName: "dialog_header"
            title: dialog.title
            Layout.fillWidth: true
        }
    }

    onAboutToShow: {
        focus_before = parent && parent.Window.window ? parent.Window.activeFocusItem : null
        // A list opened from the dialog (a picker's) takes the wheel over it.
        PopupWheel.watch(parent)
    }
    onClosed: {
        const item = focus_before
        focus_before = null
        if (item !== null)
            item.forceActiveFocus()
    }
}
