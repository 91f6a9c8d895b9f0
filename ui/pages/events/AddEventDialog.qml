import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
import "event_form.js" as Form

// Enters one event by hand: a worker, one of their cards, a kind, a date and
// a time. The checks run on confirmation; what passes is handed to the
// logic and the dialog closes without waiting.
CardDialog {
    id: dialog
    objectName: "add_event_dialog"
    title: "Dodaj zdarzenie"

    // The size the dialog asks for; its content may need more width.
    readonly property real declared_width: 420
    readonly property real declared_height: 420

    property string selected_worker: "wybierz"
    property string selected_token: ""
    property string selected_kind: ""
    property int day: EventsData.today_day
    property int month_index: EventsData.today_month - 1
    property int year_index: EventsData.today_year - 2020
    property string hour_text: ""
    property string minute_text: ""
    property bool hour_error: false
    property bool minute_error: false
    // Refused by the last confirm, each until its own field changes.
    property bool hour_refused: false
    property bool minute_refused: false
    property bool date_refused: false
    property bool worker_refused: false
    property bool kind_refused: false
    onHour_textChanged: hour_refused = false
    onMinute_textChanged: minute_refused = false
    onDayChanged: date_refused = false
    onMonth_indexChanged: date_refused = false
    onYear_indexChanged: date_refused = false
    onSelected_workerChanged: worker_refused = false
    onSelected_kindChanged: kind_refused = false

    readonly property color label_colour: Theme.dark ? "#E8E8E8" : "#000000"

    // Every row of the form is 30 px, so the dialog is as low as its content.
    width: Math.max(declared_width, 28 + form.minimum_width)
    height: Math.min(declared_height, 14 + 30 + 10 + 5 * 30 + 4 * 10 + 10 + 30 + 14)
    // Pushed back inside the window where it would reach past an edge.
    margins: 0
    // Placed once, from the size it asks for, when it opens.
    onAboutToShow: {
        x = parent.width * 0.5 - declared_width * 0.5
        y = parent.height * 0.5 - declared_height * 0.5
    }

    // The worker entries that name nobody.
    function is_placeholder(worker) {
        return worker === "" || worker === "wybierz" || worker === "wszyscy"
    }

    function confirm() {
        const checked = Form.check(dialog, Calendar.is_valid_date)
        hour_error = checked.hour_error
        minute_error = checked.minute_error
        hour_refused = checked.hour_refused
        minute_refused = checked.minute_refused
        date_refused = checked.date_refused
        worker_refused = is_placeholder(selected_worker)
        kind_refused = selected_kind === ""
        if (!checked.ok || worker_refused || kind_refused)
            return
        const stamp = EventsData.format_event_datetime(year_index, month_index, day, checked.hour, checked.minute)
        EventsData.add_event(selected_worker, selected_token, selected_kind, stamp)
        close()
    }

    GridLayout {
        id: form
        objectName: "form_grid"
        columns: 2
        rowSpacing: 10
        columnSpacing: 10
        Layout.fillWidth: true
        // Labels' column, then the date row's three pickers.
        readonly property real minimum_width: 100 + 10 + 3 * 160 + 2 * 4

        Text {
            objectName: "worker_label"
            text: "Pracownik"
            color: dialog.label_colour
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: 100
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.fillHeight: true
            Layout.maximumHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SearchComboBox {
            objectName: "worker_picker"
            model: EventsData.worker_names
            textRole: "display"
            currentIndex: -1
            displayText: dialog.selected_worker
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: "Pracownik"
            onActivated: (index) => {
                const worker = textAt(index)
                // By the name, not the index: a snapshot may have moved the names meanwhile.
                // The card chosen and those offered are the earlier worker's (M48).
                if (worker !== dialog.selected_worker) {
                    dialog.selected_token = ""
                    EventsData.clear_worker_tokens()
                }
                dialog.selected_worker = worker
                EventsData.load_worker_tokens(worker)
            }

            FieldMark {
                objectName: "worker_mark"
                shown: dialog.worker_refused
            }
        }

        Text {
            objectName: "token_label"
            text: "Token"
            color: dialog.label_colour
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: 100
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.fillHeight: true
            Layout.maximumHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ComboBox {
            objectName: "token_picker"
            model: EventsData.worker_tokens
            textRole: "display"
            currentIndex: -1
            displayText: dialog.selected_token
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: "Token"
            onActivated: (index) => dialog.selected_token = textAt(index)
        }

        Text {
            objectName: "kind_label"
            text: "Typ zdarzenia"
            color: dialog.label_colour
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: 100
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.fillHeight: true
            Layout.maximumHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ComboBox {
            objectName: "kind_picker"
            model: EventsData.event_kind_choices
            textRole: "display"
            currentIndex: -1
            displayText: dialog.selected_kind
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Accessible.name: "Typ zdarzenia"
            onActivated: (index) => dialog.selected_kind = textAt(index)

            FieldMark {
                objectName: "kind_mark"
                shown: dialog.kind_refused
            }
        }

        Text {
            objectName: "date_label"
            text: "Data"
            color: dialog.label_colour
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: 100
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.fillHeight: true
            Layout.maximumHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        EventDateRow {
            objectName: "date_row"
            day: dialog.day
            month_index: dialog.month_index
            year_index: dialog.year_index
            date_refused: dialog.date_refused
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            onDay_picked: (value) => dialog.day = value
            onMonth_picked: (value) => dialog.month_index = value
            onYear_picked: (value) => dialog.year_index = value
        }

        Text {
            objectName: "time_label"
            text: "Godzina"
            color: dialog.label_colour
            verticalAlignment: Text.AlignVCenter
            Layout.minimumWidth: 100
            Layout.preferredWidth: Math.max(100, implicitWidth)
            Layout.fillHeight: true
            Layout.maximumHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            objectName: "time_row"
            spacing: 4
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30

            TimeField {
                objectName: "hour_frame"
                placeholder: "GG"
                error: dialog.hour_error || dialog.hour_refused
                stored_text: dialog.hour_text
                Layout.preferredHeight: 30
                Layout.maximumHeight: 30
                Layout.alignment: Qt.AlignTop
                onEdited: (text) => dialog.hour_text = text
            }
            Text {
                objectName: "time_colon"
                text: ":"
                font.pointSize: 16
                color: dialog.label_colour
                verticalAlignment: Text.AlignVCenter
                Layout.fillHeight: true
            }
            TimeField {
                objectName: "minute_frame"
                placeholder: "MM"
                error: dialog.minute_error || dialog.minute_refused
                stored_text: dialog.minute_text
                Layout.preferredHeight: 30
                Layout.maximumHeight: 30
                Layout.alignment: Qt.AlignTop
                onEdited: (text) => dialog.minute_text = text
            }
        }
    }

    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Dodaj zdarzenie"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
