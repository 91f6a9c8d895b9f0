import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers

// The add and edit dialogs and the commands behind them, through the real
// shell and the real database worker, on one table of names: each name is
// pasted into the dialog, and sent to the command as it stands. Both take it
// or both refuse it (M23), what is taken is stored as the dialog sends it,
// and the register finds the worker again by the name the table shows.
TestCase {
    id: test_case
    name: "WorkerNamesEndToEnd"
    width: 1100
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; WorkersPage {} }
    TextField { id: clipboard_source }

    property Item page: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    // As the user would bring a name from elsewhere: U+0085 cannot be typed.
    function paste_into(field, text) {
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        if (text !== "") {
            clipboard_source.text = text
            clipboard_source.selectAll()
            clipboard_source.copy()
            field.forceActiveFocus()
            keyClick(Qt.Key_V, Qt.ControlModifier)
        }
        compare(field.text, text, "pasted as it stands")
    }
    function shown_names() {
        const out = []
        for (let r = 0; r < WorkersData.workers.row_count; ++r)
            out.push(WorkersData.workers.cell(r, 0))
        return out
    }
    // Waits until the worker has answered the command just sent: a message, or
    // `count` workers shown. Returns the message, or "" when there was none.
    function answer(notices_before, count) {
        tryVerify(() => backend.notices().length > notices_before || WorkersData.workers.row_count === count, 10000)
        const notices = backend.notices()
        if (notices.length === notices_before)
            return ""
        compare(notices.length, notices_before + 1)
        return notices[notices_before]
    }
    // The register splits the name the table shows as it split the names stored.
    function delete_shown_worker() {
        const rows = WorkersData.workers
        WorkersData.delete_worker(rows.cell(0, 0), rows.cell(0, 1), rows.cell(0, 2))
        tryVerify(() => WorkersData.workers.row_count === 0, 10000)
        compare(backend.stored(), [0, 0, 0])
    }

    function init() {
        failOnWarning(/.?/)
        tryVerify(() => WorkersData.workers.row_count === 0, 10000)
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
    }

    // A first name, with "Nowak" as the last name; `taken` is what is stored, or null.
    function test_add_data() {
        return [
            { tag: "one word", text: "Jan", taken: "Jan" },
            { tag: "blanks around", text: "  Jan\t", taken: "Jan" },
            { tag: "U+0085 around", text: "\u0085Jan\u0085", taken: "Jan" },
            { tag: "U+2028 and U+3000 around", text: "\u3000Jan\u2028", taken: "Jan" },
            { tag: "U+FEFF and U+200B are no blanks", text: "Ja\u200bn\ufeff", taken: "Ja\u200bn\ufeff" },
            { tag: "a blank inside", text: "Anna Maria", taken: null },
            { tag: "U+0085 inside", text: "Anna\u0085Maria", taken: null },
            { tag: "a no-break space inside", text: "Anna\u00a0Maria", taken: null },
            { tag: "U+0085 only", text: "\u0085", taken: null },
            { tag: "empty", text: "", taken: null },
        ]
    }
    function test_add(data) {
        // the dialog
        mouseClick(child(page, "add_button"))
        const dialog = page.add_dialog
        paste_into(child(dialog.contentItem, "first_name_field"), data.text)
        paste_into(child(dialog.contentItem, "last_name_field"), "Nowak")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        const dialog_took = page.add_dialog === null
        compare(dialog_took, data.taken !== null, "the dialog")
        if (dialog_took) {
            tryVerify(() => WorkersData.workers.row_count === 1, 10000)
            compare(backend.stored_names(), [[data.taken, "Nowak"]])
            delete_shown_worker()
        } else {
            verify(dialog.first_name_error)
            mouseClick(child(dialog.contentItem, "cancel_button"))
            tryVerify(() => page.add_dialog === null)
        }

        // the command, sent the name as it stands
        const before = backend.notices().length
        WorkersData.add_worker(data.text, "Nowak", "", "")
        const refusal = answer(before, 1)
        compare(refusal === "", data.taken !== null, "the command: " + refusal)
        if (data.taken === null) {
            verify(refusal.startsWith("Nie dodano pracownika: imię"), refusal)
            compare(backend.stored(), [0, 0, 0])
            return
        }
        compare(backend.stored_names(), [[data.taken, "Nowak"]])
        compare(shown_names(), [data.taken + " Nowak"])
        delete_shown_worker()
    }

    // A whole new name for Jan Kowalski; `taken` is [first, last] as stored, or null.
    function test_edit_data() {
        return [
            { tag: "two words", text: "Jan Nowak", taken: ["Jan", "Nowak"] },
            { tag: "blanks around and between", text: " Jan\t\t Nowak ", taken: ["Jan", "Nowak"] },
            { tag: "U+0085 between and after", text: "Jan\u0085Nowak\u0085", taken: ["Jan", "Nowak"] },
            { tag: "U+3000 between", text: "Jan\u3000Nowak", taken: ["Jan", "Nowak"] },
            { tag: "one word", text: "Jan", taken: null },
            { tag: "three words", text: "Jan Maria Nowak", taken: null },
            { tag: "U+0085 making three words", text: "Jan\u0085Maria Nowak", taken: null },
            { tag: "U+FEFF is no blank", text: "Jan\ufeffNowak", taken: null },
            { tag: "blanks only", text: "\u0085 \u0085", taken: null },
        ]
    }
    function test_edit(data) {
        const start = () => {
            WorkersData.add_worker("Jan", "Kowalski", "Kierowca", "Transport")
            tryVerify(() => WorkersData.workers.row_count === 1, 10000)
        }
        const stored_after = (taken) => [taken ? taken : ["Jan", "Kowalski"]]

        // the dialog
        start()
        const view = child(page, "table_view")
        tryVerify(() => view.cell_item(0, 0) !== null)
        mouseClick(view.cell_item(0, 0))
        compare(WorkersData.selected_worker_index, 0)
        mouseClick(child(page, "edit_button"))
        const dialog = page.edit_dialog
        paste_into(child(dialog.contentItem, "name_field"), data.text)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        const dialog_took = page.edit_dialog === null
        compare(dialog_took, data.taken !== null, "the dialog")
        if (dialog_took) {
            tryVerify(() => shown_names()[0] !== "Jan Kowalski", 10000)
        } else {
            verify(dialog.name_error)
            mouseClick(child(dialog.contentItem, "cancel_button"))
            tryVerify(() => page.edit_dialog === null)
        }
        compare(backend.stored_names(), stored_after(dialog_took ? data.taken : null))
        delete_shown_worker()

        // the command, sent the name as it stands
        start()
        const before = backend.notices().length
        WorkersData.edit_worker("Jan Kowalski", "Kierowca", "Transport", data.text, "Kierowca", "Transport")
        let refusal = ""
        if (data.taken === null) {
            tryVerify(() => backend.notices().length > before, 10000)
            refusal = backend.notices()[before]
        } else {
            tryVerify(() => shown_names()[0] !== "Jan Kowalski", 10000)
        }
        compare(backend.notices().length, before + (data.taken === null ? 1 : 0), "the command")
        compare(backend.stored_names(), stored_after(data.taken))
        if (data.taken === null)
            verify(refusal.startsWith("Nie zmieniono pracownika: "), refusal)
        else
            compare(shown_names(), [data.taken.join(" ")])
        delete_shown_worker()
    }
}
