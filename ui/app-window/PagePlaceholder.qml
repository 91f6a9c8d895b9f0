import QtQuick
import AppWindow

// Stands in for a page whose module is not built in yet.
Item {
    id: placeholder
    objectName: "page_placeholder"
    // The page it stands for, taken when it is created.
    property int page: -1
    readonly property var titles: ["Pracownicy", "Tokeny", "Zdarzenia", "Urządzenia", "Raporty", "Ustawienia"]

    Component.onCompleted: page = WindowData.current_page

    Rectangle {
        anchors.fill: parent
        anchors.margins: 20
        radius: 8
        color: Theme.dark ? "#292828" : "#7C7B71"

        Text {
            anchors.centerIn: parent
            text: placeholder.page >= 0 ? placeholder.titles[placeholder.page] : ""
            font.pixelSize: 20
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
