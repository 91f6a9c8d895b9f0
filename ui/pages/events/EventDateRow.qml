import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "event_form.js" as Form

// The "Data" row of the event dialogs: day, month and year pickers, 4 px
// apart, each 30 px high and at least 160 px wide. They show the dialog's
// values and report a pick; the dialog stores it. A refused date is marked
// on the day picker: the day is what lies past the month's end.
RowLayout {
    id: row
    property int day: 0
    property int month_index: 0
    property int year_index: 0
    property bool date_refused: false

    signal day_picked(int day)
    signal month_picked(int month_index)
    signal year_picked(int year_index)

    spacing: 4
    Layout.fillWidth: true

    ComboBox {
        objectName: "day_picker"
        model: Form.day_texts()
        currentIndex: row.day - 1
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        Layout.preferredWidth: Math.max(160, implicitWidth)
        Layout.preferredHeight: 30
        Layout.maximumHeight: 30
        Layout.alignment: Qt.AlignTop
        Accessible.name: "Dzień"
        onActivated: (index) => row.day_picked(Form.whole_number(textAt(index)))

        FieldMark {
            objectName: "day_mark"
            shown: row.date_refused
        }
    }
    ComboBox {
        objectName: "month_picker"
        model: Form.month_names
        currentIndex: row.month_index
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        Layout.preferredWidth: Math.max(160, implicitWidth)
        Layout.preferredHeight: 30
        Layout.maximumHeight: 30
        Layout.alignment: Qt.AlignTop
        Accessible.name: "Miesiąc"
        onActivated: (index) => row.month_picked(Form.month_index_of(textAt(index), row.month_index))
    }
    ComboBox {
        objectName: "year_picker"
        model: Form.year_texts()
        currentIndex: row.year_index
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        Layout.preferredWidth: Math.max(160, implicitWidth)
        Layout.preferredHeight: 30
        Layout.maximumHeight: 30
        Layout.alignment: Qt.AlignTop
        Accessible.name: "Rok"
        onActivated: (index) => row.year_picked(Form.whole_number(textAt(index)) - 2020)
    }
}
