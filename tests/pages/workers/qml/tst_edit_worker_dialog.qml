import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "EditWorkerDialog"
    width: 1000
    height: 700
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    readonly property var w1: ["Jan Kowalski", "Kierowca", "Transport", "04A1B2C3D4"]
    readonly property var w2: ["Anna Nowak", "Kowal", "Produkcja", ""]
    readonly property var w3: ["Piotr Zieliński", "Magazynier", "Magazyn", ""]

    Component { id: page_component; WorkersPage {} }

    property Item page: null
    property Popup dialog: null

    function open_on(row, w, h) {
        page = createTemporaryObject(page_component, test_case, { width: w || 800, height: h || 600 })
        WorkersData.selected_worker_index = row
        dialog = page.open_edit_dialog()
        verify(dialog !== null)
        verify(dialog.opened)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function retype(field_name, text) {
        const field = child(field_name)
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        // typed; the non-ASCII rest is pasted the way the menu would
        if (!/^[\x20-\x7e]*$/.test(text)) {
            field.text = text
            field.textEdited()
            return
        }
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function fields() {
        return [child("name_field").text, child("position_field").text, child("department_field").text]
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        WorkersData.worker_filter = ""
        probe.load_rows([w1, w2, w3])
        probe.clear()
    }

    function test_place_and_layout() {
        open_on(0, 800, 600)
        compare(Qt.point(dialog.x, dialog.y), Qt.point(230, 160))
        compare(dialog.width, 340)
        compare(dialog.height, 280)
        compare(findChild(dialog.contentItem, "dialog_header").title, "Edytuj pracownika")
        const rows = ["name_row", "position_row", "department_row"]
        const labels = ["Imię", "Stanowisko", "Dział"]
        const names = ["name_field", "position_field", "department_field"]
        for (let i = 0; i < 3; ++i) {
            compare(H.rect_in(dialog, child(rows[i])), { x: 14, y: 54 + 44 * i, width: 312, height: 34 })
            compare(findChild(child(rows[i]), "row_label").text, labels[i])
            compare(H.rect_in(dialog, child(names[i])), { x: 136, y: 56 + 44 * i, width: 188, height: 30 })
            compare(child(names[i]).placeholderText, labels[i])
        }
        const c = H.rect_in(dialog, child("confirm_button"))
        const k = H.rect_in(dialog, child("cancel_button"))
        compare(child("confirm_button").text, "Zapisz zmiany")
        compare([c.y, k.y, c.x, k.x + k.width], [186, 186, 14, 326])
        compare(k.x, c.x + c.width + 10)
        page.width = 340
        page.height = 280
        compare(Qt.point(dialog.x, dialog.y), Qt.point(0, 0))
    }

    function test_opens_on_the_current_row() {
        open_on(2)
        compare(fields(), ["Piotr Zieliński", "Magazynier", "Magazyn"])
        // with a filter, the row of the filtered table
        mouseClick(child("cancel_button"))
        WorkersData.filter_workers("kow")
        WorkersData.worker_filter = "kow"
        open_on(1)
        compare(fields(), ["Anna Nowak", "Kowal", "Produkcja"])
    }

    function test_confirm_data() {
        return [
            { tag: "department changed only", row: 0, edits: { department_field: "Magazyn" },
              sent: ["Jan Kowalski", "Kierowca", "Transport", "Jan Kowalski", "Kierowca", "Magazyn"] },
            { tag: "no edit: new equals old", row: 1, edits: {},
              sent: ["Anna Nowak", "Kowal", "Produkcja", "Anna Nowak", "Kowal", "Produkcja"] },
            { tag: "name trimmed, blanks between joined to one", row: 0, edits: { name_field: "  Jan   Nowak " },
              sent: ["Jan Kowalski", "Kierowca", "Transport", "Jan Nowak", "Kierowca", "Transport"] },
            { tag: "position and department emptied", row: 0, edits: { position_field: "", department_field: "" },
              sent: ["Jan Kowalski", "Kierowca", "Transport", "Jan Kowalski", "", ""] },
            { tag: "name emptied: only the frame", row: 0, edits: { name_field: "" }, message: "" },
            { tag: "name of blanks", row: 0, edits: { name_field: "   " },
              message: "Imię i nazwisko nie mogą być samymi spacjami." },
            { tag: "one word", row: 0, edits: { name_field: "Jan" },
              message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." },
            { tag: "three words", row: 0, edits: { name_field: "Jan Maria Kowalski" },
              message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." },
            // A blank is what the register's split takes for one (M23): U+0085 is, U+FEFF is not.
            { tag: "U+0085 between and after the words", row: 0, edits: { name_field: "Jan\u0085Nowak\u0085" },
              sent: ["Jan Kowalski", "Kierowca", "Transport", "Jan Nowak", "Kierowca", "Transport"] },
            { tag: "U+0085 making three words", row: 0, edits: { name_field: "Jan Maria\u0085Nowak" },
              message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." },
            { tag: "U+FEFF is a letter of the name", row: 0, edits: { name_field: "Jan\ufeff\ufeffNowak" },
              message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." },
        ]
    }
    function test_confirm(data) {
        open_on(data.row)
        for (const name in data.edits)
            retype(name, data.edits[name])
        mouseClick(child("confirm_button"))
        if (data.sent) {
            compare(probe.calls, [["edit_worker"].concat(data.sent)])
            compare(page.edit_dialog, null)
            return
        }
        compare(probe.calls, [])
        verify(dialog.opened)
        compare(child("name_row").border.color, "#ff5722")
        compare(child("position_row").border.color, "#00000000")
        compare(child("department_row").border.color, "#00000000")
        compare(child("message_text").text, data.message)
    }

    function test_mark_stays_until_next_confirm() {
        open_on(0)
        retype("name_field", "")
        mouseClick(child("confirm_button"))
        compare(dialog.name_error, true)
        retype("name_field", "Jan Nowak")
        compare(child("name_row").border.color, "#ff5722")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["edit_worker", "Jan Kowalski", "Kierowca", "Transport", "Jan Nowak", "Kierowca",
                               "Transport"]])
        compare(page.edit_dialog, null)
    }

    function test_a_long_name_shows_from_its_start() {
        const worker = ["Maksymilian Brzęczyszczykiewicz-Konstantynopolitańczykowski",
                        "Kierownik zmiany nocnej w hali produkcyjnej numer dwa",
                        "Dział utrzymania ruchu i konserwacji maszyn produkcyjnych", ""]
        probe.load_rows([worker, w2])
        open_on(0)
        waitForRendering(dialog.contentItem)
        for (const name of ["name_field", "position_field", "department_field"]) {
            const field = child(name)
            verify(field.contentWidth > field.width - field.leftPadding - field.rightPadding, name + " overflows")
            compare(field.cursorPosition, 0, name)
            // the first letter is not scrolled out of sight to the left
            compare(field.positionToRectangle(0).x, 0, name)
        }
        // the text itself is whole and is sent unchanged
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["edit_worker"].concat(worker.slice(0, 3), worker.slice(0, 3))])
    }

    function test_the_message_goes_when_the_name_changes() {
        open_on(0)
        retype("name_field", "Jan")
        mouseClick(child("confirm_button"))
        compare(child("message_text").text, "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją.")
        verify(child("message_text").visible)
        // another field leaves it; the first key in the name takes it away, the mark stays
        retype("position_field", "Spawacz")
        verify(child("message_text").visible)
        mouseClick(child("name_field"))
        keyClick(Qt.Key_Space)
        compare(child("message_text").text, "")
        verify(!child("message_text").visible)
        compare(child("name_row").border.color, "#ff5722")
        compare(probe.calls, [])
    }

    function test_target_taken_at_opening() {
        open_on(0)
        retype("position_field", "Spawacz")
        // a snapshot while open replaces the rows (and resets the selection)
        probe.load_rows([w2, w3])
        compare(WorkersData.selected_worker_index, -1)
        compare(fields(), ["Jan Kowalski", "Spawacz", "Transport"])
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["edit_worker", "Jan Kowalski", "Kierowca", "Transport", "Jan Kowalski", "Spawacz",
                               "Transport"]])
    }

    function test_no_current_row_no_dialog() {
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        compare(WorkersData.selected_worker_index, -1)
        compare(page.open_edit_dialog(), null)
        WorkersData.selected_worker_index = 7
        compare(page.open_edit_dialog(), null)
        compare(page.edit_dialog, null)
    }

    function test_cancel_and_keys() {
        open_on(1)
        retype("name_field", "Ewa Nowak")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Escape)
        mouseClick(test_case, 5, 5)
        verify(dialog.opened)
        mouseClick(child("cancel_button"))
        compare(page.edit_dialog, null)
        compare(probe.calls, [])
        dialog = page.open_edit_dialog()
        compare(fields(), ["Anna Nowak", "Kowal", "Produkcja"])
        compare(child("name_row").border.color, "#00000000")
    }
}
