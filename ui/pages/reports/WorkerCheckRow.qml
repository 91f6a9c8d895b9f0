import QtQuick
import QtQuick.Controls
import AppWindow
import Controls

// One worker of the multi-worker dialog. Its tick is stored at the same
// position of ReportsData.report_worker_checks as its name stands in
// report_worker_names, and the row shows what is stored there, so a worker
// ticked earlier is never reported without being shown ticked.
AppCheckBox {
    id: row
    property int row_index: -1
    property string name: ""

    readonly property IntListModel ticks: ReportsData.report_worker_checks

    text: name
    height: Math.max(18, implicitHeight)
    Accessible.name: name

    function show_tick() {
        checked = ticks.get(row_index) === 1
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
