import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// The box in which the window tells the user what `Messages` holds. It is a
// modal popup of the window itself: centred over it, above every other popup
// and dialog, and nothing behind it takes a click or a key while it is shown;
// when the window closes, it goes with it. OK, Enter, Escape or Space closes
// it; the toolkit then hands the keyboard focus back to where it was.
Popup {
    id: box
    objectName: "message_box"

    anchors.centerIn: Overlay.overlay
    width: Math.min(Math.max(360, message.implicitWidth + 2 * padding), 560)
    // Above every popup of the window: a root dialog or a page's dialog
    // opened later stays under it.
    z: 1000
    modal: true
    // The window behind keeps its colours.
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 14
    background: DialogCard {}

    function show_next() {
        if (opened)
            close()
        if (Messages.shown !== "")
            open()
    }

    Connections {
        target: Messages
        function onShown_changed() { box.show_next() }
    }
    Component.onCompleted: show_next()

    contentItem: ColumnLayout {
        spacing: 10
        Accessible.role: Accessible.AlertMessage
        Accessible.name: message.text

        DialogFrame {
            title: "Temporion"
            Layout.fillWidth: true
        }
        Text {
            id: message
            objectName: "message_box_text"
            text: Messages.shown
            color: Theme.dark ? "#E8E8E8" : "#000000"
            // A long path breaks where it must.
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            id: ok_button
            objectName: "message_box_ok"
            text: "OK"
            focus: true
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.preferredHeight: 30
            Accessible.name: text
            onClicked: Messages.dismiss()

            // A key held down repeats: its repeats never close the next box unread.
            Keys.onPressed: event => {
                if (event.isAutoRepeat) {
                    event.accepted = true
                    return
                }
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape) {
                    event.accepted = true
                    Messages.dismiss()
                }
            }
        }
    }

    // Something under the box took the keyboard (a dialog opened meanwhile):
    // the box takes it back, so no key reaches what it covers.
    Connections {
        target: box.opened && box.parent ? box.parent.Window.window : null
        function onActiveFocusItemChanged() { Qt.callLater(box.keep_focus) }
    }
    function keep_focus() {
        const item = parent ? parent.Window.activeFocusItem : null
        if (opened && item !== null && item !== ok_button)
            ok_button.forceActiveFocus()
    }
}
