import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// The date-picker popup the toolkit lacks: a month grid with its weekday row,
// month and year steps, and OK / Cancel (the toolkit's English texts).
//   day, month (1-12), year: the date chosen; they start on today's local
//     date, and an owner that wants another start date sets them at creation.
//   title: the heading, "Select date".
//   accepted(day, month, year): OK (or Enter) with the chosen date.
//   canceled(): Cancel.
// It never closes by itself (no click, no Escape): its owner closes it in
// answer to either signal. It opens at its parent's top-left corner and is
// not modal unless its owner sets `modal`: the page behind stays usable, and
// another picker may be open beside it. Modal or not, it never dims the
// window. A click on the picker acts on the picker alone. Keys: arrows move
// by a day or a week, Page Up / Page Down by a month, Enter accepts.
// Closed while it has the keyboard, it hands the keyboard back to the item
// that had it when the picker opened (its opener), even while another
// picker stays open: the next Tab goes on from there.
Popup {
    id: picker
    objectName: "date_picker"

    property string title: "Select date"
    property int day: new Date().getDate()
    property int month: new Date().getMonth() + 1
    property int year: new Date().getFullYear()
    // The month the grid shows; it follows the chosen date.
    property int shown_month: month
    property int shown_year: year
    readonly property var grid_locale: Qt.locale("en_GB")
    readonly property string shown_title: grid_locale.standaloneMonthName(shown_month - 1, Locale.LongFormat) + " "
        + shown_year

    signal accepted(int day, int month, int year)
    signal canceled()

    // Where the keyboard was when the picker opened; null once that item is gone.
    property Item focus_before: null
    // Whether the keyboard was in the picker at its OK or Cancel. A picker
    // closed otherwise (a new one opened from another button, the page
    // going) leaves the keyboard where the user has put it.
    property bool hands_focus_back: false
    onAboutToShow: focus_before = parent && parent.Window.window ? parent.Window.activeFocusItem : null
    onClosed: {
        const item = focus_before
        focus_before = null
        if (item !== null && hands_focus_back)
            item.forceActiveFocus()
    }

    // Chooses a date; the grid turns to its month. Out-of-range days are
    // carried into the next or the previous month.
    function choose(d, m, y) {
        const date = new Date(y, m - 1, d)
        if (isNaN(date.getTime()))
            return
        picker.day = date.getDate()
        picker.month = date.getMonth() + 1
        picker.year = date.getFullYear()
        picker.shown_month = picker.month
        picker.shown_year = picker.year
    }
    // Moves by whole months, keeping the day where the month has it.
    function step_months(count) {
        const first = new Date(picker.year, picker.month - 1 + count, 1)
        const last_day = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate()
        choose(Math.min(picker.day, last_day), first.getMonth() + 1, first.getFullYear())
    }
    function accept() {
        hands_focus_back = activeFocus
        picker.accepted(picker.day, picker.month, picker.year)
    }
    function cancel() {
        hands_focus_back = activeFocus
        picker.canceled()
    }

    x: 0
    y: 0
    padding: 14
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Item {
        BoxShadow {
            anchors.fill: parent
            radius: 8
            offset_y: 4
            blur: 16
            color: "#55000000"
        }
        Rectangle {
            objectName: "date_picker_card"
            anchors.fill: parent
            radius: 8
            color: picker.palette.window
            border.width: 1
            border.color: picker.palette.mid
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 8
        focus: true

        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_Left: picker.choose(picker.day - 1, picker.month, picker.year); break
            case Qt.Key_Right: picker.choose(picker.day + 1, picker.month, picker.year); break
            case Qt.Key_Up: picker.choose(picker.day - 7, picker.month, picker.year); break
            case Qt.Key_Down: picker.choose(picker.day + 7, picker.month, picker.year); break
            case Qt.Key_PageUp: picker.step_months(-1); break
            case Qt.Key_PageDown: picker.step_months(1); break
            case Qt.Key_Return:
            case Qt.Key_Enter: picker.accept(); break
            default: return
            }
            event.accepted = true
        }

        Label {
            objectName: "date_picker_title"
            text: picker.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            spacing: 4
            Layout.fillWidth: true

            Button {
                objectName: "previous_year_button"
                text: "\u00AB"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.preferredWidth: 32
                Accessible.name: "Previous year"
                onClicked: picker.step_months(-12)
            }
            Button {
                objectName: "previous_month_button"
                text: "\u2039"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.preferredWidth: 32
                Accessible.name: "Previous month"
                onClicked: picker.step_months(-1)
            }
            Label {
                objectName: "month_title"
                text: picker.shown_title
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Button {
                objectName: "next_month_button"
                text: "\u203A"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.preferredWidth: 32
                Accessible.name: "Next month"
                onClicked: picker.step_months(1)
            }
            Button {
                objectName: "next_year_button"
                text: "\u00BB"
                flat: true
                focusPolicy: Qt.NoFocus
                Layout.preferredWidth: 32
                Accessible.name: "Next year"
                onClicked: picker.step_months(12)
            }
        }

        DayOfWeekRow {
            objectName: "weekday_row"
            locale: picker.grid_locale
            Layout.fillWidth: true
            delegate: Label {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 0.7
            }
        }

        MonthGrid {
            id: grid
            objectName: "month_grid"
            month: picker.shown_month - 1
            year: picker.shown_year
            locale: picker.grid_locale
            spacing: 2
            Layout.fillWidth: true
            Layout.preferredWidth: 7 * 36 + 6 * 2
            Layout.preferredHeight: 6 * 30 + 5 * 2
            Accessible.role: Accessible.Table
            Accessible.name: picker.shown_title

            // Day, month and year come from the grid's roles, never through a
            // Date, so no time zone can move a day.
            delegate: Rectangle {
                id: cell
                required property int day
                required property int month
                required property int year
                required property bool today
                readonly property bool chosen: day === picker.day && month + 1 === picker.month
                    && year === picker.year
                readonly property bool in_month: month === grid.month
                objectName: "day_" + year + "_" + (month + 1) + "_" + day
                implicitWidth: 36
                implicitHeight: 30
                radius: 4
                color: chosen ? picker.palette.highlight : "transparent"
                border.width: today && !chosen ? 1 : 0
                border.color: picker.palette.highlight

                Text {
                    anchors.centerIn: parent
                    text: cell.day
                    color: cell.chosen ? picker.palette.highlightedText : picker.palette.windowText
                    opacity: cell.in_month ? 1 : 0.45
                }
                TapHandler {
                    // The picker keeps its press: a passive grab would let the
                    // handlers under it (a table, another picker) tap too.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    grabPermissions: PointerHandler.ApprovesTakeOverByAnything
                    onTapped: picker.choose(cell.day, cell.month + 1, cell.year)
                }
                Accessible.role: Accessible.Cell
                Accessible.name: picker.grid_locale.standaloneMonthName(cell.month, Locale.LongFormat) + " " + cell.day
                    + ", " + cell.year
                Accessible.selected: chosen
            }
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Item { Layout.fillWidth: true }
            Button {
                objectName: "date_cancel_button"
                text: "Cancel"
                Accessible.name: text
                onClicked: picker.cancel()
            }
            Button {
                objectName: "date_ok_button"
                text: "OK"
                Accessible.name: text
                onClicked: picker.accept()
            }
        }
    }
}
