import QtQuick
import AppWindow

// The background of the window's popups: a rounded card over its shadow.
Item {
    BoxShadow {
        anchors.fill: parent
        radius: 8
        offset_y: 4
        blur: 16
        color: "#55000000"
    }
    Rectangle {
        objectName: "dialog_card"
        anchors.fill: parent
        radius: 8
        border.width: 0
        color: Theme.dark ? "#252525" : "#F0ECD9"
    }
}
