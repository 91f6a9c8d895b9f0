import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The settings page: one tab widget, 700 px high and at least 780 px wide,
// at the page's left edge, with the categories "System", "Czas pracy",
// "Raporty" and "O programie". It always opens on "System"; the categories
// all exist while the page does and a tab switch only shows another one.
Item {
    id: page
    objectName: "settings_page"

    // The shown category; page state only, lost with the page.
    property alias current_tab: tab_bar.currentIndex
    readonly property var titles: ["System", "Czas pracy", "Raporty", "O programie"]

    readonly property real column_minimum_width: Math.max(780, tab_bar.implicitWidth)

    Layout.minimumWidth: column_minimum_width
    Layout.minimumHeight: 700

    Item {
        id: column
        objectName: "settings_column"
        x: 0
        y: 0
        // The tab widget prefers no more than its minimum, so this is its minimum.
        width: Math.max(page.column_minimum_width, Math.min(page.width, tab_bar.implicitWidth))
        height: 700

        TabBar {
            id: tab_bar
            objectName: "settings_tab_bar"
            x: 0
            y: 0
            width: column.width
            currentIndex: 0
            // The tab the keyboard is on: one stop for the Tab key, moved by
            // Left and Right, chosen with Return or Space.
            property int focused_index: 0
            Accessible.role: Accessible.PageTabList

            function focus_tab(index) {
                const target = Math.max(0, Math.min(count - 1, index))
                // Focus first: the tab that had it may then leave the Tab chain.
                itemAt(target).forceActiveFocus(Qt.TabFocusReason)
                focused_index = target
            }

            Repeater {
                model: page.titles
                TabButton {
                    id: tab
                    required property int index
                    required property string modelData
                    objectName: "settings_tab_" + index
                    text: modelData
                    width: implicitWidth + 24
                    activeFocusOnTab: index === tab_bar.focused_index
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Accessible.checked: checked
                    Accessible.selectable: true
                    Accessible.selected: checked
                    // A screen reader's default action chooses the tab as a click does.
                    Accessible.onPressAction: tab_bar.currentIndex = index
                    onClicked: tab_bar.focused_index = index
                    Keys.onLeftPressed: tab_bar.focus_tab(index - 1)
                    Keys.onRightPressed: tab_bar.focus_tab(index + 1)
                    Keys.onReturnPressed: tab_bar.currentIndex = index
                }
            }
        }

        // The wheel over the tabs steps to the neighbouring tab, as a tab
        // widget does: one tab per whole notch (120 units of angle delta,
        // added up, since a touchpad sends many small ones), stopping at the
        // first and the last. It lies over the bar, so the bar's own list
        // cannot take the wheel first; clicks pass through to the tabs.
        Item {
            objectName: "settings_tab_wheel_area"
            x: tab_bar.x
            y: tab_bar.y
            width: tab_bar.width
            height: tab_bar.height

            WheelHandler {
                // Angle delta short of a whole notch, kept for the next event.
                property int pending: 0
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    const d = Math.abs(event.angleDelta.x) > Math.abs(event.angleDelta.y) ? event.angleDelta.x
                                                                                           : event.angleDelta.y
                    if (d === 0)
                        return
                    // A turn the other way starts afresh instead of first
                    // paying back what the other way left over.
                    if ((d > 0) !== (pending > 0))
                        pending = 0
                    pending += d
                    const notches = Math.trunc(pending / 120)
                    if (notches === 0)
                        return
                    pending -= notches * 120
                    const target = Math.max(0, Math.min(tab_bar.count - 1, tab_bar.currentIndex - notches))
                    tab_bar.currentIndex = target
                    tab_bar.focused_index = target
                }
            }
        }

        StackLayout {
            id: contents
            objectName: "settings_contents"
            x: 0
            y: tab_bar.height
            width: column.width
            height: column.height - tab_bar.height
            currentIndex: tab_bar.currentIndex

            // A tab panel named after its tab, holding a scroll view that gives
            // its section exactly the view's area, so nothing ever scrolls. The
            // role sits on this item: the scroll view resets its own.
            component TabContent: Item {
                id: content
                required property int tab
                default property alias section: view.contentData
                readonly property alias view: view
                Accessible.role: Accessible.PropertyPage
                Accessible.name: page.titles[tab]

                ScrollView {
                    id: view
                    anchors.fill: parent
                    contentWidth: availableWidth
                    contentHeight: availableHeight
                    clip: true
                    Accessible.ignored: true
                }
            }

            TabContent {
                objectName: "system_view"
                tab: 0
                GeneralSettingsPanel {
                    width: parent.width
                    height: parent.height
                }
            }
            TabContent {
                objectName: "break_view"
                tab: 1
                BreakSettingsSection {
                    width: parent.width
                    height: parent.height
                }
            }
            TabContent {
                objectName: "company_view"
                tab: 2
                CompanyDataSection {
                    width: parent.width
                    height: parent.height
                }
            }
            TabContent {
                objectName: "about_view"
                tab: 3
                AboutSection {
                    width: parent.width
                    height: parent.height
                }
            }
        }
    }
}
