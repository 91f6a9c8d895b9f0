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
                focused_index = Math.max(0, Math.min(count - 1, index))
                itemAt(focused_index).forceActiveFocus(Qt.TabFocusReason)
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
                    onClicked: tab_bar.focused_index = index
                    Keys.onLeftPressed: tab_bar.focus_tab(index - 1)
                    Keys.onRightPressed: tab_bar.focus_tab(index + 1)
                    Keys.onReturnPressed: tab_bar.currentIndex = index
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

            // The section gets exactly the view's area, so nothing ever scrolls.
            component TabContent: ScrollView {
                id: view
                required property int tab
                contentWidth: availableWidth
                contentHeight: availableHeight
                clip: true
                Accessible.role: Accessible.PropertyPage
                Accessible.name: page.titles[tab]
            }

            TabContent {
                id: system_view
                objectName: "system_view"
                tab: 0
                GeneralSettingsPanel {
                    width: system_view.availableWidth
                    height: system_view.availableHeight
                }
            }
            TabContent {
                id: break_view
                objectName: "break_view"
                tab: 1
                BreakSettingsSection {
                    width: break_view.availableWidth
                    height: break_view.availableHeight
                }
            }
            TabContent {
                id: company_view
                objectName: "company_view"
                tab: 2
                CompanyDataSection {
                    width: company_view.availableWidth
                    height: company_view.availableHeight
                }
            }
            TabContent {
                id: about_view
                objectName: "about_view"
                tab: 3
                AboutSection {
                    width: about_view.availableWidth
                    height: about_view.availableHeight
                }
            }
        }
    }
}
