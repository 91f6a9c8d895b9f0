import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Controls

// The shared date picker: what it shows, what it reports, and that only its
// owner closes it.
TestCase {
    id: test_case
    name: "DatePicker"
    width: 800
    height: 600
    when: windowShown
    visible: true

    Component { id: picker_component; DatePicker {} }

    property var reported: []

    function open_picker(properties) {
        const picker = createTemporaryObject(picker_component, test_case, properties || {})
        verify(picker !== null)
        picker.accepted.connect((d, m, y) => reported.push(["accepted", d, m, y]))
        picker.canceled.connect(() => reported.push(["canceled"]))
        picker.open()
        tryVerify(() => picker.opened)
        return picker
    }
    function child(picker, name) {
        const item = findChild(picker.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function day_cell(picker, d, m, y) {
        return child(picker, "day_" + y + "_" + m + "_" + d)
    }

    function init() {
        failOnWarning(/.?/)
        reported = []
        probe.use_dark(false)
    }

    function test_opens_on_today() {
        const picker = open_picker()
        const now = new Date()
        compare([picker.day, picker.month, picker.year], [now.getDate(), now.getMonth() + 1, now.getFullYear()])
        compare(child(picker, "date_picker_title").text, "Select date")
        compare(child(picker, "date_ok_button").text, "OK")
        compare(child(picker, "date_cancel_button").text, "Cancel")
        // at its parent's top-left corner, and not modal
        compare(Qt.point(picker.x, picker.y), Qt.point(0, 0))
        compare(picker.background.mapToItem(test_case, 0, 0), Qt.point(0, 0))
        verify(!picker.modal)
        verify(!picker.dim)
        mouseClick(child(picker, "date_ok_button"))
        compare(reported, [["accepted", now.getDate(), now.getMonth() + 1, now.getFullYear()]])
    }

    function test_start_date_and_a_picked_day() {
        const picker = open_picker({ day: 9, month: 7, year: 2024 })
        compare(child(picker, "month_title").text, "July 2024")
        mouseClick(day_cell(picker, 23, 7, 2024))
        compare([picker.day, picker.month, picker.year], [23, 7, 2024])
        verify(day_cell(picker, 23, 7, 2024).chosen)
        verify(!day_cell(picker, 9, 7, 2024).chosen)
        mouseClick(child(picker, "date_ok_button"))
        compare(reported, [["accepted", 23, 7, 2024]])
        // reporting does not close it: its owner does
        verify(picker.opened)
    }

    function test_a_day_of_the_next_month_turns_the_grid() {
        // July 2024 ends on a Wednesday: the grid's last row shows August
        const picker = open_picker({ day: 9, month: 7, year: 2024 })
        mouseClick(day_cell(picker, 1, 8, 2024))
        compare([picker.day, picker.month, picker.year], [1, 8, 2024])
        compare(child(picker, "month_title").text, "August 2024")
    }

    function test_month_and_year_steps_data() {
        return [
            { tag: "into a leap February", start: [31, 1, 2024], button: "next_month_button", end: [29, 2, 2024] },
            { tag: "into a common February", start: [31, 3, 2023], button: "previous_month_button",
              end: [28, 2, 2023] },
            { tag: "a year on from 29 February", start: [29, 2, 2024], button: "next_year_button", end: [28, 2, 2025] },
            { tag: "2000 has a 29 February", start: [31, 1, 2000], button: "next_month_button", end: [29, 2, 2000] },
            { tag: "1900 has none", start: [31, 1, 1900], button: "next_month_button", end: [28, 2, 1900] },
            { tag: "a year back", start: [10, 5, 2001], button: "previous_year_button", end: [10, 5, 2000] },
            { tag: "December to January", start: [15, 12, 2099], button: "next_month_button", end: [15, 1, 2100] },
            { tag: "January to December", start: [1, 1, 2000], button: "previous_month_button", end: [1, 12, 1999] },
        ]
    }
    function test_month_and_year_steps(data) {
        const picker = open_picker({ day: data.start[0], month: data.start[1], year: data.start[2] })
        mouseClick(child(picker, data.button))
        compare([picker.day, picker.month, picker.year], data.end)
        compare(picker.shown_month, data.end[1])
        compare(picker.shown_year, data.end[2])
    }

    function test_keys_data() {
        return [
            { tag: "right past a year's end", start: [31, 12, 2099], key: Qt.Key_Right, end: [1, 1, 2100] },
            { tag: "left into a leap day", start: [1, 3, 2024], key: Qt.Key_Left, end: [29, 2, 2024] },
            { tag: "left into 1900's February", start: [1, 3, 1900], key: Qt.Key_Left, end: [28, 2, 1900] },
            { tag: "down a week", start: [28, 2, 2023], key: Qt.Key_Down, end: [7, 3, 2023] },
            { tag: "up a week", start: [3, 1, 2025], key: Qt.Key_Up, end: [27, 12, 2024] },
            { tag: "page down keeps the month's end", start: [31, 5, 2024], key: Qt.Key_PageDown, end: [30, 6, 2024] },
            { tag: "page up", start: [15, 1, 2024], key: Qt.Key_PageUp, end: [15, 12, 2023] },
        ]
    }
    function test_keys(data) {
        const picker = open_picker({ day: data.start[0], month: data.start[1], year: data.start[2] })
        keyClick(data.key)
        compare([picker.day, picker.month, picker.year], data.end)
        keyClick(Qt.Key_Return)
        compare(reported, [["accepted"].concat(data.end)])
    }

    function test_cancel_and_nothing_else_closes_it() {
        const picker = open_picker({ day: 5, month: 3, year: 2024 })
        keyClick(Qt.Key_Escape)
        // outside it: the picker lies at the top-left corner
        verify(picker.width < test_case.width - 5 && picker.height < test_case.height - 5)
        mouseClick(test_case, test_case.width - 5, test_case.height - 5)
        verify(picker.opened)
        mouseClick(child(picker, "date_cancel_button"))
        compare(reported, [["canceled"]])
        verify(picker.opened)
        picker.close()
        tryVerify(() => !picker.visible)
    }

    function test_own_colours_follow_the_palette() {
        for (const dark of [false, true]) {
            probe.use_dark(dark)
            const picker = open_picker({ day: 5, month: 3, year: 2024 })
            const card = findChild(picker.background, "date_picker_card")
            compare(card.color, picker.palette.window)
            compare(day_cell(picker, 5, 3, 2024).color, picker.palette.highlight)
            verify(Theme.dark === dark)
            picker.close()
        }
    }
}
