import QtQuick
import QtQuick.Layouts
import AppWindow

// A framed group of controls: an optional title above a rounded frame whose
// rows are packed from the top. The card stands 5 px clear of its
// neighbours above and below, and its frame stops 10 px short of the right
// edge. A card without a title has no title element at all.
Item {
    id: card
    property string title: ""
    // The card's rows, in order.
    default property alias rows: inner.data
    readonly property alias frame: frame
    readonly property alias title_slot: title_slot
    // The widest row's minimum width plus the frame's and the card's insets.
    readonly property real minimum_width: {
        let w = 0
        for (let i = 0; i < inner.children.length; ++i)
            w = Math.max(w, row_minimum_width(inner.children[i]))
        return w + 24
    }

    // A row shrinks no element below its own minimum; their sum and the spacing.
    function row_minimum_width(row) {
        let sum = 0
        let count = 0
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i]
            if (!item.visible)
                continue
            sum += item.Layout.minimumWidth
            ++count
        }
        return sum + (count > 1 ? (count - 1) * row.spacing : 0)
    }

    implicitWidth: minimum_width
    implicitHeight: stack.implicitHeight + 10
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        anchors.rightMargin: 10
        spacing: 10

        Loader {
            id: title_slot
            objectName: "card_title_slot"
            active: card.title !== ""
            visible: active
            Layout.fillWidth: true
            Layout.maximumHeight: 50
            sourceComponent: Text {
                objectName: "card_title"
                text: card.title
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
                color: Theme.dark ? "#E8E8E8" : "#000000"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Rectangle {
            id: frame
            objectName: "card_frame"
            radius: 8
            border.width: 0
            color: Theme.dark ? "#292828" : "#7C7B71"
            implicitHeight: inner.implicitHeight + 14
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.maximumHeight: implicitHeight

            ColumnLayout {
                id: inner
                anchors.fill: parent
                anchors.margins: 7
                spacing: 10
            }
        }
    }
}
