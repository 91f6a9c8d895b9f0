import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls

// The stored events: the table on top, then the actions, the period and the
// filters. Everything shown comes from EventsData; every action becomes a
// write to it, one of its callbacks, a date picker or one of the dialogs.
Item {
    id: page
    objectName: "events_page"

    // The one open instance of each popup, null for none.
    property Popup add_event_popup: null
    property Popup edit_event_popup: null
    property Popup start_date_popup: null
    property Popup end_date_popup: null

    readonly property var columns: [
        { title: "Pracownik", width: 160 },
        { title: "Karta", width: 120 },
        { title: "Data i Godzina", width: 160 },
        { title: "Rodzaj", width: 160 },
        { title: "Pochodzenie", width: 200 },
        { title: "", width: 0 }
    ]
    readonly property var event_kind_entries: ["Czasu Pracy", "Systemowe", "Wszystkie"]
    readonly property var device_type_entries: ["Wszystkie", "710", "720"]
    readonly property var work_kinds: ["Wejście", "Wyjście", "Przerwa", "Praca zdalna"]

    // The row actions act on the row the table shows as current, and only then.
    readonly property bool has_current_row: EventsData.events !== null
        && EventsData.events.has_row(EventsData.selected_event_index)
    function selected_cell(column) {
        return has_current_row ? EventsData.events.cell(EventsData.selected_event_index, column) : ""
    }
    readonly property bool selected_deleted: selected_cell(4) === "Usunięte"
    readonly property bool selected_editable: has_current_row && !selected_deleted
        && work_kinds.indexOf(selected_cell(3)) >= 0

    readonly property color panel_colour: Theme.dark ? "#292828" : "#7C7B71"
    readonly property color label_colour: Theme.dark ? "#E8E8E8" : "#000000"

    // Wide enough for the table and for the widest row of controls.
    readonly property real panels_minimum_width: 10 + 14 + Math.max(filter_row.minimum_width,
        toolbar_row.implicitWidth, range_row.implicitWidth, presets_row.implicitWidth)
    Layout.minimumWidth: Math.max(800, Math.ceil(panels_minimum_width))
    Layout.maximumWidth: Layout.minimumWidth
    Layout.preferredWidth: Layout.minimumWidth
    Layout.minimumHeight: 200 + toolbar_section.implicitHeight + date_section.implicitHeight
        + filter_section.implicitHeight
    Layout.fillHeight: true

    // A new page shows no current row, so nothing may act on an old one.
    Component.onCompleted: EventsData.selected_event_index = -1
    // Rows of another period, worker, device type or kind are shown from the
    // first, as on a new page; a snapshot of the same choice leaves the view.
    Connections {
        target: EventsData
        function onNew_choice_shown() { table.show_first_rows() }
    }

    function date_text(date) {
        const two = (n) => (n <= 9 ? "0" : "") + n
        return two(date.day) + "-" + two(date.month) + "-" + date.year
    }

    // The page shows one of its popups at a time: a new one closes whichever
    // is shown, from its own slot or another. Each blocks the whole window
    // while it is shown, without dimming it.
    readonly property var popup_slots: ["add_event_popup", "edit_event_popup", "start_date_popup",
                                        "end_date_popup"]
    function open_popup(component, slot) {
        const popup = component.createObject(page)
        for (const shown of popup_slots)
            close_popup(shown)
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
    function close_popup(slot) {
        const popup = page[slot]
        page[slot] = null
        if (popup !== null)
            popup.close()
    }

    function open_add_event_dialog() { return open_popup(add_dialog_component, "add_event_popup") }
    function open_edit_event_dialog() {
        if (!selected_editable)
            return null
        EventsData.prepare_edit_event()
        return open_popup(edit_dialog_component, "edit_event_popup")
    }
    function delete_selected_event() {
        if (!has_current_row)
            return
        EventsData.delete_event(selected_cell(0), selected_cell(1), selected_cell(5), selected_cell(3))
    }

    function open_start_date_picker() { return open_popup(start_picker_component, "start_date_popup") }
    function open_end_date_picker() { return open_popup(end_picker_component, "end_date_popup") }
    function accept_start_date(day, month, year) {
        EventsData.filter_date_from = Calendar.date(day, month, year)
        close_popup("start_date_popup")
        EventsData.refresh_events()
    }
    function accept_end_date(day, month, year) {
        EventsData.filter_date_to = Calendar.date(day, month, year)
        close_popup("end_date_popup")
        EventsData.refresh_events()
    }
    // A cancelled picker changes neither the period nor the table.
    function cancel_start_date() { close_popup("start_date_popup") }
    function cancel_end_date() { close_popup("end_date_popup") }

    function apply_reset_filters() {
        EventsData.reset_filters()
        EventsData.refresh_events()
    }
    function apply_previous_month() {
        EventsData.select_previous_month()
        EventsData.refresh_events()
    }
    function apply_current_month() {
        EventsData.select_current_month()
        EventsData.refresh_events()
    }
    function select_event_kind_filter(text) {
        EventsData.filter_event_kind_index = text === "Systemowe" ? 1 : text === "Wszystkie" ? 2 : 0
        EventsData.refresh_events()
    }
    function select_worker_filter(text) {
        EventsData.filter_worker_name = text
        EventsData.refresh_events()
    }
    function select_device_type_filter(text) {
        EventsData.filter_device_type = text === "710" ? 710 : text === "720" ? 720 : 0
        EventsData.refresh_events()
    }

    Component { id: add_dialog_component; AddEventDialog {} }
    Component { id: edit_dialog_component; EditEventDialog {} }
    Component {
        id: start_picker_component
        DatePicker {
            objectName: "start_date_picker"
            modal: true
            onAccepted: (day, month, year) => page.accept_start_date(day, month, year)
            onCanceled: page.cancel_start_date()
        }
    }
    Component {
        id: end_picker_component
        DatePicker {
            objectName: "end_date_picker"
            modal: true
            onAccepted: (day, month, year) => page.accept_end_date(day, month, year)
            onCanceled: page.cancel_end_date()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The table keeps 800 px whatever the page's width; its cell follows the page.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200

            SortableTable {
                id: table
                objectName: "events_table"
                x: 0
                y: 0
                width: 800
                height: parent.height
                columns: page.columns
                model: EventsData.events
                current_row: EventsData.selected_event_index
                onRow_chosen: (row) => EventsData.selected_event_index = row
                onSort_requested: (column, ascending) => EventsData.sort_events(column, ascending)
            }
        }

        EventsSection {
            id: toolbar_section
            objectName: "toolbar_section"
            card_colour: page.panel_colour

            RowLayout {
                id: toolbar_row
                objectName: "toolbar_row"
                spacing: 10
                Layout.fillWidth: true

                Button {
                    objectName: "add_button"
                    text: "Dodaj"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.open_add_event_dialog()
                }
                Button {
                    objectName: "delete_restore_button"
                    text: page.selected_deleted ? "Przywróć" : "Usuń"
                    enabled: page.has_current_row
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.delete_selected_event()
                }
                Button {
                    objectName: "edit_button"
                    text: "Edytuj"
                    enabled: page.selected_editable
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.open_edit_event_dialog()
                }
                Item { Layout.fillWidth: true }
            }
        }

        EventsSection {
            id: date_section
            objectName: "date_section"
            card_colour: page.panel_colour

            RowLayout {
                id: range_row
                objectName: "range_row"
                spacing: 6
                Layout.fillWidth: true

                Text {
                    objectName: "range_from_label"
                    text: "Zdarzenia od:"
                    color: page.label_colour
                    verticalAlignment: Text.AlignVCenter
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "start_date_button"
                    text: page.date_text(EventsData.filter_date_from)
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    Accessible.description: "Zdarzenia od"
                    onClicked: page.open_start_date_picker()
                }
                Text {
                    objectName: "range_to_label"
                    text: "do"
                    color: page.label_colour
                    verticalAlignment: Text.AlignVCenter
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "end_date_button"
                    text: page.date_text(EventsData.filter_date_to)
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    Accessible.description: "Zdarzenia do"
                    onClicked: page.open_end_date_picker()
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                id: presets_row
                objectName: "presets_row"
                spacing: 10
                Layout.fillWidth: true

                Button {
                    objectName: "all_dates_button"
                    text: "Wszystkie"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.apply_reset_filters()
                }
                Button {
                    objectName: "previous_month_button"
                    text: "Poprzedni miesiąc"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.apply_previous_month()
                }
                Button {
                    objectName: "current_month_button"
                    text: "Aktualny miesiąc"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.apply_current_month()
                }
                Button {
                    objectName: "set_start_button"
                    text: "Ustaw początek"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.open_start_date_picker()
                }
                Button {
                    objectName: "set_end_button"
                    text: "Ustaw koniec"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: text
                    onClicked: page.open_end_date_picker()
                }
                Item { Layout.fillWidth: true }
            }
        }

        EventsSection {
            id: filter_section
            objectName: "filter_section"
            card_colour: page.panel_colour

            RowLayout {
                id: filter_row
                objectName: "filter_row"
                spacing: 10
                Layout.fillWidth: true
                // Labels at their text's width, each combo box at 160 at least (and the
                // spacing before the filler that packs them at the left).
                readonly property real minimum_width: kind_label.implicitWidth + worker_label.implicitWidth
                    + device_label.implicitWidth + 3 * 160 + 6 * 10

                Text {
                    id: kind_label
                    objectName: "kind_filter_label"
                    text: "Pokaż rodzaje zdarzeń:"
                    color: page.label_colour
                    verticalAlignment: Text.AlignVCenter
                    Layout.minimumWidth: implicitWidth
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ComboBox {
                    objectName: "event_kind_filter"
                    model: page.event_kind_entries
                    currentIndex: EventsData.filter_event_kind_index
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    Layout.preferredWidth: Math.max(160, implicitWidth)
                    Layout.maximumWidth: Layout.preferredWidth
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: kind_label.text
                    onActivated: (index) => page.select_event_kind_filter(textAt(index))
                }
                Text {
                    id: worker_label
                    objectName: "worker_filter_label"
                    text: "Pracownik:"
                    color: page.label_colour
                    verticalAlignment: Text.AlignVCenter
                    Layout.minimumWidth: implicitWidth
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SearchComboBox {
                    objectName: "worker_filter"
                    model: EventsData.worker_names
                    textRole: "display"
                    currentIndex: find(EventsData.filter_worker_name)
                    displayText: EventsData.filter_worker_name
                    enabled: EventsData.filter_event_kind_index !== 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    Layout.preferredWidth: Math.max(160, implicitWidth)
                    Layout.maximumWidth: Layout.preferredWidth
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: worker_label.text
                    onActivated: (index) => page.select_worker_filter(textAt(index))
                }
                Text {
                    id: device_label
                    objectName: "device_filter_label"
                    text: "Typ urządzenia:"
                    color: page.label_colour
                    verticalAlignment: Text.AlignVCenter
                    Layout.minimumWidth: implicitWidth
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ComboBox {
                    objectName: "device_type_filter"
                    model: page.device_type_entries
                    currentIndex: EventsData.filter_device_type === 710 ? 1
                        : EventsData.filter_device_type === 720 ? 2 : 0
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    Layout.preferredWidth: Math.max(160, implicitWidth)
                    Layout.maximumWidth: Layout.preferredWidth
                    Layout.fillHeight: true
                    Layout.minimumHeight: 32
                    Accessible.name: device_label.text
                    onActivated: (index) => page.select_device_type_filter(textAt(index))
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
