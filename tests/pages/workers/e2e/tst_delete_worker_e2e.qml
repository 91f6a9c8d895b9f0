import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers

// A worker's delete takes every namesake with the same position and
// department, with their cards and events: the dialog says so from the
// window's own snapshot, and what it says is what leaves tlg.db.
TestCase {
    id: test_case
    name: "DeleteWorkerEndToEnd"
    width: 1100
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; WorkersPage {} }

    property Item page: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function type_into(field, text) {
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function shown() {
        const out = []
        for (let r = 0; r < WorkersData.visible_workers.row_count; ++r)
            out.push([0, 1, 2].map(c => WorkersData.visible_workers.cell(r, c)).join(" / "))
        return out.sort()
    }
    function add(first, last, position, department) {
        mouseClick(child(page, "add_button"))
        const dialog = page.add_dialog
        type_into(child(dialog.contentItem, "first_name_field"), first)
        type_into(child(dialog.contentItem, "last_name_field"), last)
        type_into(child(dialog.contentItem, "position_field"), position)
        type_into(child(dialog.contentItem, "department_field"), department)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(page.add_dialog, null)
    }
    // Clicks the last row showing these values: the newest of the namesakes.
    function select(text) {
        const view = child(page, "table_view")
        for (let r = WorkersData.visible_workers.row_count - 1; r >= 0; --r) {
            if ([0, 1, 2].map(c => WorkersData.visible_workers.cell(r, c)).join(" / ") === text) {
                tryVerify(() => view.cell_item(0, r) !== null)
                mouseClick(view.cell_item(0, r))
                compare(WorkersData.selected_worker_index, r)
                return
            }
        }
        fail("no row " + text)
    }
    function open_delete() {
        mouseClick(child(page, "delete_button"))
        const dialog = page.delete_dialog
        verify(dialog !== null && dialog.opened)
        waitForRendering(page)
        return dialog
    }
    function notes(dialog) {
        return ["cascade_note", "namesakes_note"].map(n => child(dialog.contentItem, n)).filter(n => n.visible)
            .map(n => n.text)
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_namesakes_go_together_and_the_dialog_says_so() {
        // The older Anna Nowak: 3 cards with 39 readings each and 2 events
        // entered by hand; a namesake elsewhere and another worker keep theirs.
        backend.seed([
            ["Anna", "Nowak", "Magazynier", "Logistyka", 3, 39, 2],
            ["Anna", "Nowak", "Kowal", "Produkcja", 1, 4, 1],
            ["Jan", "Kowalski", "Magazynier", "Logistyka", 2, 3, 0],
        ])
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        // The new one, without cards; the reload after it brings the seeded rows too.
        add("Anna", "Nowak", "Magazynier", "Logistyka")
        tryVerify(() => WorkersData.visible_workers.row_count === 4, 10000)
        compare(backend.stored(), [4, 6, 130])

        select("Anna Nowak / Magazynier / Logistyka")
        let dialog = open_delete()
        compare(notes(dialog), [
            "Zostaną też usunięte karty pracownika (3) i wszystkie jego zdarzenia (119).",
            "W rejestrze jest 2 pracowników o tych samych danych; zostaną usunięci wszyscy.",
        ])
        verify(dialog.height > 280)

        // Cancel deletes nothing.
        mouseClick(child(dialog.contentItem, "cancel_button"))
        compare(page.delete_dialog, null)
        // A command after it shows that nothing went: the reload sees all four.
        add("Ewa", "Lis", "Kierowca", "Transport")
        tryVerify(() => WorkersData.visible_workers.row_count === 5, 10000)
        compare(backend.stored(), [5, 6, 130])

        // A worker of the same name elsewhere says only its own.
        select("Anna Nowak / Kowal / Produkcja")
        dialog = open_delete()
        compare(notes(dialog), ["Zostaną też usunięte karty pracownika (1) i wszystkie jego zdarzenia (5)."])
        mouseClick(child(dialog.contentItem, "cancel_button"))

        // Confirm deletes both namesakes and every one of their events.
        select("Anna Nowak / Magazynier / Logistyka")
        dialog = open_delete()
        mouseClick(child(dialog.contentItem, "confirm_button"))
        tryVerify(() => WorkersData.visible_workers.row_count === 3, 10000)
        compare(shown(), ["Anna Nowak / Kowal / Produkcja", "Ewa Lis / Kierowca / Transport",
            "Jan Kowalski / Magazynier / Logistyka"])
        compare(backend.stored(), [3, 3, 130 - 119])

        // What is left says nothing more than itself.
        select("Ewa Lis / Kierowca / Transport")
        dialog = open_delete()
        compare(notes(dialog), [])
        compare(dialog.height, 280)
        mouseClick(child(dialog.contentItem, "cancel_button"))
    }
}
