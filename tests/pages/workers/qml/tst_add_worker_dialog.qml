import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "AddWorkerDialog"
    width: 1000
    height: 700
    when: windowShown
    // A test case is hidden by default, and so would be all it holds.
    visible: true

    Component { id: page_component; WorkersPage {} }

    property Item page: null
    property Popup dialog: null

    // The page sits inside the window as it does beside the navigation; a
    // popup never leaves the window, but inside it is not pushed onto the page.
    function open(w, h) {
        page = createTemporaryObject(page_component, test_case, { x: 100, y: 50, width: w || 800, height: h || 600 })
        dialog = page.open_add_dialog()
        verify(dialog.opened)
        waitForRendering(page)
    }
    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function type_into(field_name, text) {
        const field = child(field_name)
        mouseClick(field)
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function row_border(row_name) {
        return child(row_name).border.color
    }

    function init() {
        // Any warning (a failed binding, a type error) fails the case.
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.load_rows([])
        probe.clear()
    }

    function test_place_data() {
        return [
            { tag: "800x600", w: 800, h: 600, x: 230, y: 150 },
            { tag: "as large as the dialog", w: 340, h: 300, x: 0, y: 0 },
            { tag: "smaller: not pushed inside", w: 300, h: 200, x: -20, y: -50 },
        ]
    }
    function test_place(data) {
        open(data.w, data.h)
        compare(dialog.x, data.x)
        compare(dialog.y, data.y)
    }

    function test_layout() {
        open()
        compare(dialog.width, 340)
        compare(dialog.height, 300)
        compare(H.rect_in(dialog, child("dialog_header")), { x: 14, y: 14, width: 312, height: 30 })
        const rows = ["first_name_row", "last_name_row", "position_row", "department_row"]
        const labels = ["Imię", "Nazwisko", "Stanowisko", "Dział"]
        const fields = ["first_name_field", "last_name_field", "position_field", "department_field"]
        for (let i = 0; i < 4; ++i) {
            compare(H.rect_in(dialog, child(rows[i])), { x: 14, y: 54 + 44 * i, width: 312, height: 34 })
            const label = findChild(child(rows[i]), "row_label")
            compare(label.text, labels[i])
            compare(H.rect_in(dialog, label), { x: 16, y: 56 + 44 * i, width: 110, height: 30 })
            const field = child(fields[i])
            compare(H.rect_in(dialog, field), { x: 136, y: 56 + 44 * i, width: 188, height: 30 })
            compare(field.placeholderText, labels[i])
            compare(field.text, "")
            compare(child(rows[i]).border.width, 1)
            compare(child(rows[i]).radius, 4)
        }
        const confirm = child("confirm_button")
        const cancel = child("cancel_button")
        compare(confirm.text, "Dodaj pracownika")
        compare(cancel.text, "Anuluj")
        const c = H.rect_in(dialog, confirm)
        const k = H.rect_in(dialog, cancel)
        compare(c.y, 230)
        compare(k.y, 230)
        compare(c.height, 30)
        compare(c.x, 14)
        compare(k.x, c.x + c.width + 10)
        compare(k.x + k.width, 326)
        fuzzyCompare(c.width - k.width, confirm.implicitWidth - cancel.implicitWidth, 0.01)
        compare(findChild(dialog.contentItem, "dialog_header").title, "Dodaj pracownika")
    }

    function test_looks() {
        open()
        const panel = findChild(dialog.background, "dialog_card")
        const title = findChild(dialog.contentItem, "dialog_frame_title")
        const line = findChild(dialog.contentItem, "dialog_frame_line")
        const label = findChild(child("first_name_row"), "row_label")
        mouseClick(child("confirm_button"))
        for (const dark of [false, true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(panel.radius, 8)
            compare(title.color, dark ? "#e8e8e8" : "#000000")
            compare(line.color, dark ? "#292828" : "#7c7b71")
            compare(label.color, dark ? "#e8e8e8" : "#000000")
            compare(row_border("first_name_row"), "#ff5722")
            compare(row_border("position_row"), "#00000000")
            // the standard controls inside take the application's palette too
            const field = child("first_name_field")
            const button = child("confirm_button")
            tryVerify(() => Qt.colorEqual(field.palette.base, dark ? "#262626" : "#ffffff"))
            tryVerify(() => Qt.colorEqual(button.palette.button, dark ? "#3d3d3d" : "#ededed"))
        }
    }

    function test_confirm_data() {
        return [
            { tag: "both names empty", first: "", last: "", errors: [true, true], message: "" },
            { tag: "last name empty", first: "Jan", last: "", errors: [false, true], message: "" },
            { tag: "first name of blanks", first: "   ", last: "Kowalski", errors: [true, false],
              message: "Imię nie może składać się z samych spacji." },
            { tag: "blank inside the last name", first: "Jan", last: "Nowak Kowalski", errors: [false, true],
              message: "Nazwisko nie może zawierać spacji." },
            { tag: "both refused: the first name's reason", first: "A B", last: "  ", errors: [true, true],
              message: "Imię nie może zawierać spacji." },
            { tag: "names trimmed, the rest as typed", first: "  Jan ", last: " Kowalski", position: " Kierowca ",
              department: "", sent: ["Jan", "Kowalski", " Kierowca ", ""] },
            { tag: "position and department may be empty", first: "Anna", last: "Nowak-Wiśniewska",
              sent: ["Anna", "Nowak-Wiśniewska", "", ""] },
            // A blank is what the register's split takes for one (M23): U+0085 is, U+FEFF is not.
            { tag: "U+0085 around a name: trimmed", first: "\u0085Jan\u0085", last: "Kowalski",
              sent: ["Jan", "Kowalski", "", ""] },
            { tag: "U+0085 inside a name", first: "Jan", last: "Nowak\u0085Kowalski", errors: [false, true],
              message: "Nazwisko nie może zawierać spacji." },
            { tag: "a name of U+0085 and U+3000", first: "\u0085\u3000", last: "Kowalski", errors: [true, false],
              message: "Imię nie może składać się z samych spacji." },
            { tag: "U+FEFF is a letter of the name", first: "\ufeffJan\ufeff", last: "Ko\ufeffwalski",
              sent: ["\ufeffJan\ufeff", "Ko\ufeffwalski", "", ""] },
        ]
    }
    function test_confirm(data) {
        open()
        // typed through the fields; the non-ASCII rest is pasted the way the menu would
        for (const [name, text] of [["first_name_field", data.first], ["last_name_field", data.last],
                                    ["position_field", data.position || ""],
                                    ["department_field", data.department || ""]]) {
            const ascii = /^[\x20-\x7e]*$/.test(text)
            if (ascii) {
                type_into(name, text)
            } else {
                const field = child(name)
                field.text = text
                field.textEdited()
            }
        }
        mouseClick(child("confirm_button"))
        if (data.sent) {
            compare(probe.calls, [["add_worker"].concat(data.sent)])
            compare(page.add_dialog, null)
            return
        }
        compare(probe.calls, [])
        verify(dialog.opened)
        compare(dialog.first_name_error, data.errors[0])
        compare(dialog.last_name_error, data.errors[1])
        compare(row_border("first_name_row"), data.errors[0] ? "#ff5722" : "#00000000")
        compare(row_border("last_name_row"), data.errors[1] ? "#ff5722" : "#00000000")
        compare(child("message_text").text, data.message)
        compare(child("message_text").visible, data.message !== "")
        verify(child("confirm_button").enabled)
    }

    function test_marks_change_only_on_confirm() {
        open()
        mouseClick(child("confirm_button"))
        compare([dialog.first_name_error, dialog.last_name_error], [true, true])
        type_into("first_name_field", "Jan")
        // typing does not clear the mark; the next confirm does
        compare(row_border("first_name_row"), "#ff5722")
        mouseClick(child("confirm_button"))
        compare(row_border("first_name_row"), "#00000000")
        compare(row_border("last_name_row"), "#ff5722")
        compare(probe.calls, [])
        type_into("last_name_field", "Kowalski")
        mouseClick(child("confirm_button"))
        compare(probe.calls, [["add_worker", "Jan", "Kowalski", "", ""]])
        compare(page.add_dialog, null)
    }

    function test_a_message_goes_when_its_name_changes() {
        open()
        type_into("first_name_field", "Anna Maria")
        type_into("last_name_field", "   ")
        mouseClick(child("confirm_button"))
        compare(child("message_text").text, "Imię nie może zawierać spacji.")
        // the last name's own change leaves the first name's message
        type_into("last_name_field", "x")
        compare(child("message_text").text, "Imię nie może zawierać spacji.")
        mouseClick(child("confirm_button"))
        compare(child("message_text").text, "Imię nie może zawierać spacji.")
        type_into("first_name_field", "x")
        compare(child("message_text").text, "")
        verify(!child("message_text").visible)
        // with both refused, the first name's correction shows the last name's reason
        type_into("last_name_field", " y")
        mouseClick(child("confirm_button"))
        compare(child("message_text").text, "Imię nie może zawierać spacji.")
        type_into("first_name_field", "!")
        compare(child("message_text").text, "Nazwisko nie może zawierać spacji.")
        type_into("last_name_field", "z")
        compare(child("message_text").text, "")
        compare(probe.calls, [])
    }

    function test_keys_and_outside_clicks_do_nothing() {
        open()
        type_into("first_name_field", "Jan")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Escape)
        mouseClick(test_case, 5, 5)
        mouseClick(page, 790, 590)
        verify(dialog.opened)
        compare(probe.calls, [])
        compare(dialog.first_name, "Jan")
        compare(dialog.first_name_error, false)
    }

    function test_cancel_discards() {
        open()
        type_into("first_name_field", "Jan")
        mouseClick(child("confirm_button"))
        mouseClick(child("cancel_button"))
        compare(page.add_dialog, null)
        compare(probe.calls, [])
        dialog = page.open_add_dialog()
        for (const name of ["first_name_field", "last_name_field", "position_field", "department_field"])
            compare(child(name).text, "")
        compare(row_border("first_name_row"), "#00000000")
        compare(row_border("last_name_row"), "#00000000")
    }

    function test_context_menu_edits_count_as_typing() {
        open()
        const field = child("last_name_field")
        type_into("last_name_field", "Kowal")
        field.selectAll()
        field.cut_selection()
        compare(dialog.last_name, "")
        field.paste_clipboard()
        field.paste_clipboard()
        compare(dialog.last_name, "KowalKowal")
        // the menu opens on a right click and its items act on the field
        mouseClick(field, 10, 10, Qt.RightButton)
        const menu = findChild(field, "text_field_menu")
        tryVerify(() => menu.opened)
        const texts = []
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text !== undefined && menu.itemAt(i).text !== "")
                texts.push(menu.itemAt(i).text)
        compare(texts, ["Kopiuj", "Wytnij", "Wklej", "Zaznacz wszystko"])
        menu.close()
    }
}
