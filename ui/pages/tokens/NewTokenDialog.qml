import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Offers a card just read at a recorder that the register does not hold:
// add it, add it and go on to give it a worker, or leave it. The window
// stops reading the recorder while this is open; every button starts it
// again. The card is the one read when the dialog opened.
CardDialog {
    id: dialog
    objectName: "new_token_dialog"
    title: "Wykryto nowy RFID"
    // Asked for 420 x 420; the five fixed rows leave it 218 high.
    readonly property real asked_height: 420
    width: 420
    height: 14 + 5 * 30 + 4 * 10 + 14

    property string token: ""

    // Placed once, from the asked size, so its top stands above the middle.
    Component.onCompleted: {
        token = DeviceLinkData.new_token
        x = Math.round((parent.width - width) / 2)
        y = Math.round((parent.height - asked_height) / 2)
    }

    function add() {
        TokensData.add_token(token, "")
        DeviceLinkData.notify_main_window()
        close()
    }
    // Closed before the next dialog opens, so the keyboard focus this one
    // hands back does not land behind that dialog.
    function add_and_assign() {
        TokensData.add_token(token, "")
        close()
        DeviceLinkData.show_assign_new_token()
        DeviceLinkData.notify_main_window()
    }
    function ignore() {
        DeviceLinkData.notify_main_window()
        close()
    }

    Text {
        objectName: "id_line"
        text: "ID: " + dialog.token
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        color: Theme.dark ? "#E8E8E8" : "#000000"
        Layout.fillWidth: true
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Button {
        objectName: "add_button"
        text: "Dodaj RFID do bazy danych"
        Layout.fillWidth: true
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30
        Accessible.name: text
        onClicked: dialog.add()
    }
    Button {
        objectName: "add_assign_button"
        text: "Dodaj RFID do bazy danych i przypisz"
        Layout.fillWidth: true
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30
        Accessible.name: text
        onClicked: dialog.add_and_assign()
    }
    Button {
        objectName: "ignore_button"
        text: "Nic nie rób"
        Layout.fillWidth: true
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30
        Accessible.name: text
        onClicked: dialog.ignore()
    }
}
