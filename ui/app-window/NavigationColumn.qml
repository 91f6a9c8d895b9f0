import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// The window's left column: the six pages in display order, the connected
// recorder count and the event download.
Item {
    id: column

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 20
        spacing: 10

        NavigationEntry { objectName: "nav_workers"; text: "Pracownicy"; page: Page.Workers; icon_name: "workers" }
        NavigationEntry { objectName: "nav_events"; text: "Zdarzenia"; page: Page.Events; icon_name: "events" }
        NavigationEntry { objectName: "nav_tokens"; text: "Tokeny"; page: Page.Tokens; icon_name: "tokens" }
        NavigationEntry { objectName: "nav_devices"; text: "Urządzenia"; page: Page.Devices; icon_name: "devices" }
        // The reports entry shows the tokens image.
        NavigationEntry { objectName: "nav_reports"; text: "Raporty"; page: Page.Reports; icon_name: "tokens" }
        NavigationEntry { objectName: "nav_settings"; text: "Ustawienia"; page: Page.Settings; icon_name: "settings" }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        Text {
            objectName: "connected_devices_text"
            text: "Podłączone urządzenia: " + WindowData.connected_devices
            Layout.preferredWidth: 180
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.dark ? "#E8E8E8" : "#000000"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Button {
            objectName: "download_events_button"
            text: "Pobierz zdarzenia"
            enabled: WindowData.connected_devices > 0
            Layout.preferredWidth: 180
            Layout.preferredHeight: 40
            Layout.minimumHeight: 40
            Layout.maximumHeight: 40
            Accessible.name: text
            onClicked: {
                // Shows the popup and pauses the register polling, then asks for the events.
                WindowData.show_download_dialog()
                WindowData.request_events()
            }
        }
    }
}
