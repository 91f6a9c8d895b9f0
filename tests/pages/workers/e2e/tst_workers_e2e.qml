import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers

// Through the real shell handlers and the real database worker: what the
// dialogs send is stored in tlg.db and comes back in the table with the
// worker's next snapshot.
TestCase {
    id: test_case
    name: "WorkersEndToEnd"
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
            out.push([0, 1, 2, 3].map(c => WorkersData.visible_workers.cell(r, c)))
        return out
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
    function select(name) {
        for (let r = 0; r < WorkersData.visible_workers.row_count; ++r) {
            if (WorkersData.visible_workers.cell(r, 0) === name) {
                const view = child(page, "table_view")
                tryVerify(() => view.cell_item(0, r) !== null)
                mouseClick(view.cell_item(0, r))
                compare(WorkersData.selected_worker_index, r)
                return
            }
        }
        fail("no row " + name)
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_add_edit_delete_through_the_database() {
        // the models are replaced whole, so each check reads the global afresh;
        // the worker's first snapshot replaces the initial table: an empty register
        tryVerify(() => WorkersData.visible_workers.row_count === 0, 10000)
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })

        add("  Jan ", "Kowalski", "Kierowca", "Transport")
        tryVerify(() => WorkersData.visible_workers.row_count === 1, 10000)
        compare(shown(), [["Jan Kowalski", "Kierowca", "Transport", ""]])
        compare(child(page, "workers_table").row_count, 1)

        add("Anna", "Nowak", "Kowal", "Produkcja")
        tryVerify(() => WorkersData.visible_workers.row_count === 2, 10000)

        // a filter typed on the page holds for the next snapshot too
        type_into(child(page, "filter_field"), "kier")
        compare(shown(), [["Jan Kowalski", "Kierowca", "Transport", ""]])
        add("Piotr", "Zielinski", "Kierownik", "Magazyn")
        tryVerify(() => WorkersData.workers.row_count === 3, 10000)
        compare(shown().map(r => r[0]), ["Jan Kowalski", "Piotr Zielinski"])

        // a change goes to the worker chosen in the filtered table
        select("Piotr Zielinski")
        mouseClick(child(page, "edit_button"))
        const edit = page.edit_dialog
        type_into(child(edit.contentItem, "department_field"), "Biuro")
        mouseClick(child(edit.contentItem, "confirm_button"))
        tryVerify(() => shown().some(r => r[0] === "Piotr Zielinski" && r[3] === "" && r[2] === "Biuro"), 10000)

        // and a deletion
        select("Jan Kowalski")
        mouseClick(child(page, "delete_button"))
        mouseClick(child(page.delete_dialog.contentItem, "confirm_button"))
        tryVerify(() => WorkersData.workers.row_count === 2, 10000)
        compare(shown(), [["Piotr Zielinski", "Kierownik", "Biuro", ""]])

        // the register as stored, all rows, after clearing the filter
        type_into(child(page, "filter_field"), "")
        const names = shown().map(r => r[0]).sort()
        compare(names, ["Anna Nowak", "Piotr Zielinski"])
    }
}
