import QtQuick
import QtQuick.Controls
import AppWindow
import Controls

// One worker of the multi-worker dialog. Its tick is stored at the same
// position of ReportsData.report_worker_checks as its name stands in
// report_worker_names, and the row shows what is stored there, so a worker
// ticked earlier is never reported without being shown ticked. The row takes
// no keyboard focus of its own: the dialog's list does, and marks the row
// the keyboard is on (`keyboard_current`).
AppCheckBox {
    id: row
    property int row_index: -1
    property string name: ""
    property bool keyboard_current: false

    readonly property IntListModel ticks: ReportsData.report_worker_checks

    text: name
    height: Math.max(18, implicitHeight)
    focusPolicy: Qt.NoFocus
    focus_shown: keyboard_current
    Accessible.name: name

    // The keyboard's row, tinted with the highlight, as a desktop list marks it.
    background: Rectangle {
        objectName: "row_mark"
        visible: row.keyboard_current
        radius: 2
        color: Qt.rgba(row.palette.highlight.r, row.palette.highlight.g, row.palette.highlight.b, 0.2)
    }

    function show_tick() {
        checked = ticks.get(row_index) === 1
    }
    // Space on the dialog's list: as a click on the box.
    function toggle_tick() {
        toggle()
        toggled()
    }
    Component.onCompleted: show_tick()
    onRow_indexChanged: show_tick()
    onToggled: ticks.set_value(row_index, checked ? 1 : 0)

    Connections {
        target: row.ticks
        function onModelReset() { row.show_tick() }
        function onDataChanged(from, to) {
            if (row.row_index >= from.row && row.row_index <= to.row)
                row.show_tick()
        }
    }
}
