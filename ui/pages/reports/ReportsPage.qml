import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
// Its own module too: the window loads this file by its path, and the
// module's C++ type (PreviewRows) is registered with the module's import.
import Pages.Reports

// The reports page: the preview of the chosen worker's period on top, then
// the report actions, the period and the device type. The page keeps no data
// of its own: it shows ReportsData and writes the user's choices back to it,
// each followed by refresh_report, so a page built again shows the same.
Item {
    id: page
    objectName: "reports_page"

    // The one open instance of each popup, or null.
    property Popup multi_dialog: null
    property Popup from_picker: null
    property Popup to_picker: null

    readonly property var columns: [
        { title: "Imię i Nazwisko", width: 140 },
        { title: "Czas rozpoczęcia", width: page.moment_column_width },
        { title: "Czas zakończenia", width: page.moment_column_width },
        { title: "Czas Trwania", width: 140 },
        { title: "Rodzaj", width: 100 },
        { title: "Uwagi", width: 160 }
    ]
    readonly property var device_types: ["710", "720"]

    // A start or end cell shows a weekday, a date and a time whole in the
    // table's font (the widest weekday counts), with the cell's padding of
    // 6 px a side; never narrower than the other columns' 140 px.
    FontMetrics { id: cell_metrics }
    readonly property real moment_column_width: {
        let widest = 0
        for (const day of ["PN", "WT", "ŚR", "CZ", "PT", "SO", "ND"]) {
            const text = day + " 2026-12-02 08:00:00"
            widest = Math.max(widest, cell_metrics.advanceWidth(text), cell_metrics.boundingRect(text).width)
        }
        return Math.max(140, Math.ceil(widest) + 12)
    }

    readonly property real page_width: Math.max(800, action_card.minimum_width, period_card.minimum_width,
                                                device_card.minimum_width)
    Layout.minimumWidth: page_width
    Layout.maximumWidth: page_width
    Layout.preferredWidth: page_width
    Layout.minimumHeight: 200 + action_card.implicitHeight + period_card.implicitHeight + device_card.implicitHeight
    Layout.fillHeight: true

    // A new page shows no current row, so nothing may act on an old one.
    Component.onCompleted: ReportsData.selected_report_row = -1

    // DD-MM-YYYY; the year as a plain number.
    function date_text(d) {
        const two = (v) => (v < 10 ? "0" : "") + v
        return two(d.day) + "-" + two(d.month) + "-" + d.year
    }
    function device_index(code) {
        return code === 710 ? 0 : code === 720 ? 1 : -1
    }

    function choose_worker(name) {
        ReportsData.report_worker_name = name
        ReportsData.refresh_report()
    }
    function choose_device_type(text) {
        if (text === "710")
            ReportsData.report_device_type = 710
        else if (text === "720")
            ReportsData.report_device_type = 720
        ReportsData.refresh_report()
    }
    function preset(select) {
        select()
        ReportsData.refresh_report()
    }
    function generate_report() {
        ReportsData.generate_report(ReportsData.report_worker_name, "report")
    }

    // Opens a new instance in `slot`, closing the one open there first.
    function open_popup(component, slot, properties) {
        const popup = component.createObject(page, properties)
        const old = page[slot]
        page[slot] = null
        if (old !== null)
            old.close()
        popup.closed.connect(function () {
            // A page that is going takes its popups with it.
            if (page === null)
                return
            if (page[slot] === popup)
                page[slot] = null
            popup.destroy()
        })
        popup.open()
        page[slot] = popup
        return popup
    }
    // Centred on the page, as it is when the dialog opens.
    function open_multi_dialog() {
        const dialog = open_popup(multi_component, "multi_dialog", {})
        dialog.x = page.width * 0.5 - dialog.width * 0.5
        dialog.y = page.height * 0.5 - dialog.height * 0.5
        return dialog
    }

    // A picker opens at the page's top-left corner on the date it edits; a
    // confirmed date is stored, then the preview follows it.
    function open_picker(slot, date, store) {
        const picker = open_popup(picker_component, slot, { day: date.day, month: date.month,
                                                           year: date.year })
        picker.accepted.connect(function (day, month, year) {
            store(Calendar.date(day, month, year))
            picker.close()
            ReportsData.refresh_report()
        })
        picker.canceled.connect(function () { picker.close() })
        return picker
    }
    function open_from_picker() {
        return open_picker("from_picker", ReportsData.report_date_from,
                           (d) => ReportsData.report_date_from = d)
    }
    function open_to_picker() {
        return open_picker("to_picker", ReportsData.report_date_to, (d) => ReportsData.report_date_to = d)
    }

    // Follows ReportsData.report_rows, which every preview replaces and a
    // sort reorders in place. Rows of another choice are shown from the
    // first row; a preview of the same choice, or a sorted one, where the
    // view stands.
    PreviewRows {
        id: preview_rows
        source: ReportsData.report_rows
    }
    Connections {
        target: ReportsData
        function onNew_choice_shown() { table.show_first_rows() }
    }

    Component { id: multi_component; MultiReportDialog {} }
    Component { id: picker_component; DatePicker {} }

    component Caption: Text {
        color: Theme.dark ? "#E8E8E8" : "#000000"
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Layout.fillHeight: true
        Layout.minimumWidth: implicitWidth
        Layout.preferredWidth: implicitWidth
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component CardButton: Button {
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        Layout.minimumWidth: implicitWidth
        Layout.preferredWidth: implicitWidth
        Accessible.role: Accessible.Button
        Accessible.name: text
    }
    component CardCombo: SearchComboBox {
        Layout.fillHeight: true
        Layout.minimumHeight: 32
        Layout.minimumWidth: 160
        Layout.preferredWidth: Math.max(160, implicitWidth)
        Accessible.role: Accessible.ComboBox
    }

    // The worker list is refilled in place; its count may stay the same.
    property int names_revision: 0
    Connections {
        target: ReportsData.report_worker_names
        function onModelReset() { ++page.names_revision }
    }

    // The choices show the globals' values again after every pick, whatever
    // the combo boxes did with their own index.
    Binding {
        target: worker_combo
        property: "currentIndex"
        value: {
            void page.names_revision // a refill with the same count re-evaluates too
            const names = ReportsData.report_worker_names
            const wanted = ReportsData.report_worker_name
            const count = names.count
            for (let i = 0; i < count; ++i)
                if (names.get(i) === wanted)
                    return i
            return -1
        }
    }
    Binding {
        target: device_combo
        property: "currentIndex"
        value: page.device_index(ReportsData.report_device_type)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The table keeps 800 px at the left edge whatever the page's width.
        Item {
            id: preview_area
            objectName: "preview_area"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200

            SortableTable {
                id: table
                objectName: "preview_table"
                x: 0
                y: 0
                width: 800
                height: parent.height
                columns: page.columns
                model: preview_rows
                // The preview shows the global's rows, which state their order.
                order: ReportsData.report_rows
                current_row: ReportsData.selected_report_row
                onRow_chosen: (row) => ReportsData.selected_report_row = row
                onSort_requested: (column, ascending) => ReportsData.sort_report_rows(column, ascending)
            }
        }

        SectionCard {
            id: action_card
            objectName: "action_card"

            RowLayout {
                spacing: 10
                CardButton {
                    objectName: "generate_button"
                    text: "Generuj raport"
                    onClicked: page.generate_report()
                }
                CardButton {
                    objectName: "multi_button"
                    text: "Generuj wiele raportów"
                    onClicked: page.open_multi_dialog()
                }
                Caption {
                    objectName: "worker_label"
                    text: "Pracownik:"
                }
                CardCombo {
                    id: worker_combo
                    objectName: "worker_combo"
                    model: ReportsData.report_worker_names
                    textRole: "display"
                    // The worker the page works on, whether or not the list holds it.
                    displayText: ReportsData.report_worker_name
                    Accessible.name: displayText
                    onActivated: (index) => page.choose_worker(textAt(index))
                }
            }
        }

        SectionCard {
            id: period_card
            objectName: "period_card"

            RowLayout {
                spacing: 6
                Caption {
                    objectName: "from_label"
                    text: "Zdarzenia od:"
                }
                CardButton {
                    objectName: "from_button"
                    text: page.date_text(ReportsData.report_date_from)
                    onClicked: page.open_from_picker()
                }
                Caption {
                    objectName: "to_label"
                    text: "do"
                }
                CardButton {
                    objectName: "to_button"
                    text: page.date_text(ReportsData.report_date_to)
                    onClicked: page.open_to_picker()
                }
            }
            RowLayout {
                spacing: 10
                CardButton {
                    objectName: "all_time_button"
                    text: "Wszystkie"
                    onClicked: page.preset(ReportsData.select_all_time)
                }
                CardButton {
                    objectName: "previous_month_button"
                    text: "Poprzedni miesiąc"
                    onClicked: page.preset(ReportsData.select_previous_month)
                }
                CardButton {
                    objectName: "current_month_button"
                    text: "Aktualny miesiąc"
                    onClicked: page.preset(ReportsData.select_current_month)
                }
                CardButton {
                    objectName: "set_from_button"
                    text: "Ustaw początek"
                    onClicked: page.open_from_picker()
                }
                CardButton {
                    objectName: "set_to_button"
                    text: "Ustaw koniec"
                    onClicked: page.open_to_picker()
                }
            }
        }

        SectionCard {
            id: device_card
            objectName: "device_card"

            RowLayout {
                spacing: 10
                Caption {
                    objectName: "device_label"
                    text: "Typ urządzenia:"
                    Layout.minimumWidth: Math.max(110, implicitWidth)
                    Layout.preferredWidth: Math.max(110, implicitWidth)
                }
                CardCombo {
                    id: device_combo
                    objectName: "device_combo"
                    model: page.device_types
                    Accessible.name: displayText
                    onActivated: (index) => page.choose_device_type(textAt(index))
                }
            }
        }
    }
}
