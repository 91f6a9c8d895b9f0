import QtQuick
import QtQuick.Layouts
import AppWindow

// One settings section: its header on the page's background and below it a
// rounded card holding the section's controls, which go into the card's
// column (7 px inset, 10 px apart). 5 px above the header and below the card,
// 10 px kept free on the right.
ColumnLayout {
    id: section
    required property string title
    default property alias content: card_column.data
    readonly property alias header: header
    readonly property alias card: card

    spacing: 10
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.maximumHeight: maximum_height
    Layout.alignment: Qt.AlignTop
    // Never taller than its header's 50 px and its card allow.
    readonly property real maximum_height: 5 + 50 + spacing + card.height + 5

    SettingsSectionHeader {
        id: header
        objectName: "section_header"
        title: section.title
        Layout.topMargin: 5
        Layout.rightMargin: 10
    }

    Rectangle {
        id: card
        objectName: "section_card"
        radius: 8
        border.width: 0
        color: Theme.dark ? "#292828" : "#7C7B71"
        implicitWidth: card_column.implicitWidth + 14
        implicitHeight: card_column.implicitHeight + 14
        Layout.fillWidth: true
        Layout.rightMargin: 10
        Layout.bottomMargin: 5
        Layout.minimumHeight: implicitHeight
        Layout.maximumHeight: implicitHeight

        ColumnLayout {
            id: card_column
            objectName: "card_column"
            x: 7
            y: 7
            width: card.width - 14
            height: card.height - 14
            spacing: 10
        }
    }
}
