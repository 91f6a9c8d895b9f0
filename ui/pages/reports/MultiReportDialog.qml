import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// Reports for several workers over the page's period and device type: one
// file each, or one joint file. The workers and their ticks live in
// ReportsData; the dialog only shows them and hands the tick list on. The
// list scrolls, so the buttons stay in reach however many workers there are,
// and is one Tab stop, so the buttons are as near by Tab.
CardDialog {
    id: dialog
    objectName: "multi_report_dialog"
    title: "Generowanie raportów dla wielu pracowników"
    // Wider only when the buttons' own widths need it.
    width: Math.max(360, button_row.implicitWidth + 28)
    height: 480

    readonly property alias rows_view: rows_view
    readonly property alias rows_column: rows_column

    // The callback runs to its end (the handler's file dialog included)
    // before the dialog closes, and only once the button's click has been
    // delivered: the file dialog's event loop takes the mouse from the window
    // mid-click, and the rest of that click then went to the preview table
    // under the dialog, whose tap handlers took the next press too (the
    // first click on the box telling of the report).
    function generate(joint) {
        Qt.callLater(generate_now, joint)
    }
    function generate_now(joint) {
        // Closed meanwhile (the page went): nothing to ask for.
        if (!opened)
            return
        ReportsData.generate_joint_report("report", ReportsData.report_worker_checks, joint)
        close()
    }

    // The row the keyboard is on. The list is one Tab stop, as a table is:
    // arrows, Home, End, PageUp and PageDown move this row, Space ticks it.
    property int focused_row: 0
    readonly property int row_count: rows_repeater.count
    onRow_countChanged: focused_row = Math.max(0, Math.min(focused_row, row_count - 1))

    function row_item(index) {
        return index >= 0 && index < row_count ? rows_repeater.itemAt(index) : null
    }
    // Keeps a row in view.
    function reveal(item) {
        const top = item.y
        const bottom = item.y + item.height
        if (top < rows_view.contentY)
            rows_view.contentY = top
        else if (bottom > rows_view.contentY + rows_view.height)
            rows_view.contentY = bottom - rows_view.height
    }
    function focus_row(index) {
        if (row_count === 0)
            return
        focused_row = Math.max(0, Math.min(index, row_count - 1))
        reveal(row_item(focused_row))
    }
    // The rows shown whole (at least one), as a table's PageUp and PageDown move.
    function rows_per_page() {
        let whole = 0
        for (let i = 0; i < row_count; ++i) {
            const item = row_item(i)
            if (item.y >= rows_view.contentY - 1 && item.y + item.height <= rows_view.contentY + rows_view.height + 1)
                ++whole
        }
        return Math.max(1, whole)
    }
    function toggle_focused() {
        const item = row_item(focused_row)
        if (item !== null)
            item.toggle_tick()
    }

    Text {
        objectName: "prompt"
        text: "Wybierz pracowników:"
        font.weight: Font.DemiBold
        color: Theme.dark ? "#E8E8E8" : "#000000"
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "top_divider"
        color: Theme.dark ? "#292828" : "#7C7B71"
        Layout.fillWidth: true
        Layout.minimumHeight: 1
        Layout.maximumHeight: 1
        Layout.preferredHeight: 1
    }

    // The rows packed from the top; the height they leave stays empty.
    Item {
        objectName: "rows_area"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 0

        Flickable {
            id: rows_view
            objectName: "rows_view"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: rows_column.height
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Wybierz pracowników:"
            ScrollBar.vertical: AppScrollBar {
                id: rows_bar
                objectName: "rows_scroll_bar"
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    dialog.focus_row(dialog.focused_row)
            }

            Keys.onPressed: (event) => {
                if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                    return
                const row = dialog.focused_row
                if (event.key === Qt.Key_Up)
                    dialog.focus_row(row - 1)
                else if (event.key === Qt.Key_Down)
                    dialog.focus_row(row + 1)
                else if (event.key === Qt.Key_Home)
                    dialog.focus_row(0)
                else if (event.key === Qt.Key_End)
                    dialog.focus_row(dialog.row_count - 1)
                else if (event.key === Qt.Key_PageUp)
                    dialog.focus_row(row - dialog.rows_per_page())
                else if (event.key === Qt.Key_PageDown)
                    dialog.focus_row(row + dialog.rows_per_page())
                else if (event.key === Qt.Key_Space)
                    dialog.toggle_focused()
                else
                    return
                event.accepted = true
            }

            Column {
                id: rows_column
                width: rows_view.width - (rows_bar.policy === ScrollBar.AlwaysOn ? rows_bar.width + 2 : 0)
                spacing: 10

                Repeater {
                    id: rows_repeater
                    model: ReportsData.report_worker_names
                    WorkerCheckRow {
                        // A check box has a display property of its own.
                        required property int index
                        required property var model
                        objectName: "worker_row_" + index
                        row_index: index
                        name: model.display
                        width: rows_column.width
                        keyboard_current: rows_view.activeFocus && dialog.focused_row === index
                        // A click ticks the row and puts the keyboard on it.
                        onClicked: {
                            dialog.focused_row = index
                            rows_view.forceActiveFocus(Qt.MouseFocusReason)
                        }
                    }
                }
            }
        }
        // Over the rows' edges, as a table's frame: where the keyboard is.
        Rectangle {
            objectName: "rows_frame"
            anchors.fill: parent
            visible: rows_view.activeFocus
            color: "transparent"
            border.width: 2
            border.color: rows_view.palette.highlight
        }
    }

    Rectangle {
        objectName: "bottom_divider"
        color: Theme.dark ? "#292828" : "#7C7B71"
        Layout.fillWidth: true
        Layout.minimumHeight: 1
        Layout.maximumHeight: 1
        Layout.preferredHeight: 1
    }
    RowLayout {
        id: button_row
        objectName: "button_row"
        spacing: 10
        Layout.fillWidth: true
        Layout.minimumHeight: 30
        Layout.maximumHeight: 30

        Button {
            objectName: "cancel_button"
            text: "Anuluj"
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "separate_button"
            text: "Generuj osobne raporty"
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            Accessible.name: text
            onClicked: dialog.generate(false)
        }
        Button {
            objectName: "joint_button"
            text: "Generuj wspólny raport"
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            Accessible.name: text
            onClicked: dialog.generate(true)
        }
    }
}
