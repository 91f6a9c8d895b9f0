import QtQuick
import QtQuick.Layouts

// One of the page's three panels: a rounded card 5 px below and above its
// neighbours, 10 px short of the page's right edge, its rows 7 px inside
// and 10 px apart.
Item {
    id: section
    property color card_colour: "transparent"
    default property alias rows: rows.data

    implicitHeight: card.height + 10
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    Rectangle {
        id: card
        objectName: section.objectName + "_card"
        x: 0
        y: 5
        width: parent.width - 10
        height: rows.implicitHeight + 14
        radius: 8
        border.width: 0
        color: section.card_colour

        ColumnLayout {
            id: rows
            anchors.fill: parent
            anchors.margins: 7
            spacing: 10
        }
    }
}
