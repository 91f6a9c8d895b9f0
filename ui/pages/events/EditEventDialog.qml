import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow
import Controls
import "event_form.js" as Form

// Corrects the event of the current row: its kind, date and time; the
// worker and the card are shown, not changed. The dialog takes that event
// when it opens: a snapshot or another row chosen meanwhile must not turn
// the correction onto another event.
CardDialog {
    id: dialog
    objectName: "edit_event_dialog"
    title: "Edytuj zdarzenie"

    readonly property real declared_width: 420
    readonly property real declared_height: 420

    // The event as the table showed it at opening: worker, card, kind,
    // origin and id (cells 0, 1, 3, 4, 5).
    property string row_worker: ""
    property string row_token: ""
    property string row_kind: ""
    property string row_origin: ""
    property string row_id: ""
    readonly property bool has_event: row_id !== ""

    property string selected_kind: EventsData.edit_kind
    property int day: EventsData.edit_day
    property int month_index: EventsData.edit_month
    property int year_index: EventsData.edit_year
    property string hour_text: EventsData.edit_hour
    property string minute_text: EventsData.edit_minute
    property bool hour_error: false
    property bool minute_error: false
    // What the fields showed at opening. A save that finds them all so
    // changes nothing: it closes and sends nothing, so nothing is looked up
    // again from the shown texts (a card shown as "--", a name two workers
    // share) and a locked register is not waited for.
    property var opened_values: []
    // Refused by the last confirm, each until its own field changes.
    property bool hour_refused: false
    property bool minute_refused: false
    property bool date_refused: false
    onHour_textChanged: hour_refused = false
    onMinute_textChanged: minute_refused = false
    onDayChanged: date_refused = false
    onMonth_indexChanged: date_refused = false
    onYear_indexChanged: date_refused = false

    readonly property color label_colour: Theme.dark ? "#E8E8E8" : "#000000"

    width: Math.max(declared_width, 28 + form.minimum_width)
    height: declared_height
    margins: 0
    onAboutToShow: {
        x = parent.width * 0.5 - declared_width * 0.5
        y = parent.height * 0.5 - declared_height * 0.5
    }

    Component.onCompleted: {
        opened_values = Form.shown_values(dialog)
        const rows = EventsData.events
        const index = EventsData.selected_event_index
        if (!rows || !rows.has_row(index))
            return
        row_worker = rows.cell(index, 0)
        row_token = rows.cell(index, 1)
        row_kind = rows.cell(index, 3)
        row_origin = rows.cell(index, 4)
        row_id = rows.cell(index, 5)
    }

    function confirm() {
        const checked = Form.check(dialog, Calendar.is_valid_date)
        hour_error = checked.hour_error
        minute_error = checked.minute_error
        hour_refused = checked.hour_refused
        minute_refused = checked.minute_refused
        date_refused = checked.date_refused
        if (!checked.ok || !has_event)
            return
        if (Form.same_values(Form.shown_values(dialog), opened_values)) {
            close()
            return
        }
        const stamp = EventsData.format_event_datetime(year_index, month_index, day, checked.hour, checked.minute)
        EventsData.edit_event(row_worker, row_token, row_id, row_kind, row_origin, stamp, selected_kind)
        close()
    }

    GridLayout {
        id: form
        objectName: "form_grid"
        columns: 2
        rowSpacing: 10
        columnSpacing: 10
        Layout.fillWidth: true
        Layout.fillHeight: true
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
        AppTextField {
            objectName: "worker_field"
            placeholderText: "Pracownik"
            text: dialog.row_worker
            enabled: false
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Layout.alignment: Qt.AlignTop
            Accessible.name: "Pracownik"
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
        AppTextField {
            objectName: "token_field"
            placeholderText: "ID karty"
            text: dialog.row_token
            enabled: false
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 30
            Layout.maximumHeight: 30
            Layout.alignment: Qt.AlignTop
            Accessible.name: "Token"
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
            Layout.alignment: Qt.AlignTop
            Accessible.name: "Typ zdarzenia"
            onActivated: (index) => dialog.selected_kind = textAt(index)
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
            Layout.alignment: Qt.AlignTop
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The only row that grows: it takes the height the others leave.
        RowLayout {
            objectName: "time_row"
            spacing: 8
            Layout.fillWidth: true
            Layout.fillHeight: true

            TimeField {
                objectName: "hour_frame"
                placeholder: "GG"
                text: dialog.hour_text
                error: dialog.hour_error || dialog.hour_refused
                stored_text: dialog.hour_text
                Layout.fillHeight: true
                Layout.minimumHeight: 32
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
                text: dialog.minute_text
                error: dialog.minute_error || dialog.minute_refused
                stored_text: dialog.minute_text
                Layout.fillHeight: true
                Layout.minimumHeight: 32
                onEdited: (text) => dialog.minute_text = text
            }
        }
    }

    DialogButtonRow {
        objectName: "button_row"
        confirm_text: "Zapisz zdarzenie"
        onConfirmed: dialog.confirm()
        onCancelled: dialog.close()
    }
}
