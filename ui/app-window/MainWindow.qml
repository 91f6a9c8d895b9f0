import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// The program's one window: the navigation column beside the page area,
// and the popups that belong to the window as a whole.
ApplicationWindow {
    id: root
    objectName: "main_window"
    title: "Temporion"
    visible: false
    width: 1200
    height: 900
    minimumWidth: Math.max(1100, 200 + page_area_minimum_width())
    minimumHeight: Math.max(800, 20 + page_area_minimum_height())
    color: Theme.dark ? "#333333" : "#CCCBC9"
    // Before the first page is drawn, not only once the window is shown.
    Component.onCompleted: Theme.follow(root)

    // The shown page's own size needs join the window's.
    function page_area_minimum_width() {
        let w = 0
        for (const c of containers)
            w = Math.max(w, c.minimum_width)
        return w
    }
    function page_area_minimum_height() {
        let h = 0
        for (const c of containers)
            h = Math.max(h, c.minimum_height)
        return h
    }

    readonly property var containers: [workers_container, events_container, tokens_container,
        devices_container, reports_container, settings_container]
    readonly property alias download_slot: download_slot
    readonly property alias new_token_slot: new_token_slot
    readonly property alias assign_new_token_slot: assign_new_token_slot
    readonly property alias update_slot: update_slot
    readonly property alias message_box: message_box

    RowLayout {
        id: main_row
        objectName: "main_row"
        anchors.fill: parent
        anchors.topMargin: 20
        spacing: 0

        NavigationColumn {
            id: navigation
            objectName: "navigation_column"
            Layout.fillHeight: true
            Layout.minimumWidth: 200
            Layout.maximumWidth: 200
            Layout.preferredWidth: 200
        }

        // The page's cell: the rest of the row.
        Item {
            id: page_area
            objectName: "page_area"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Declared in display order; each holds its page only while it is shown.
            PageContainer { id: workers_container; objectName: "workers_container"; page: Page.Workers }
            PageContainer { id: events_container; objectName: "events_container"; page: Page.Events }
            PageContainer { id: tokens_container; objectName: "tokens_container"; page: Page.Tokens }
            PageContainer { id: devices_container; objectName: "devices_container"; page: Page.Devices }
            PageContainer { id: reports_container; objectName: "reports_container"; page: Page.Reports }
            PageContainer { id: settings_container; objectName: "settings_container"; page: Page.Settings }
        }
    }

    RootPopupSlot {
        id: download_slot
        parent_item: root.contentItem
        component: Component { DownloadEventsDialog {} }
    }
    RootPopupSlot {
        id: new_token_slot
        parent_item: root.contentItem
        source: WindowData.root_dialog_source("NewTokenDialog")
        placeholder_title: "Wykryto nowy RFID"
    }
    RootPopupSlot {
        id: assign_new_token_slot
        parent_item: root.contentItem
        source: WindowData.root_dialog_source("AssignNewTokenDialog")
        placeholder_title: "Przypisz RFID do pracownika"
    }
    RootPopupSlot {
        id: update_slot
        parent_item: root.contentItem
        component: Component { UpdateDialog {} }
    }

    // What the program tells the user, one message at a time, above everything else.
    MessageBox { id: message_box }

    // The root callbacks' popup steps; the timer steps are WindowData's own.
    Connections {
        target: WindowData
        function onDownload_dialog_requested() { download_slot.show() }
        function onDownload_dialog_close_requested() { download_slot.close() }
        function onNew_token_dialog_requested() { new_token_slot.show() }
        function onAssign_new_token_dialog_requested() { assign_new_token_slot.show() }
        function onUpdate_popup_requested() { update_slot.show() }
    }
}
