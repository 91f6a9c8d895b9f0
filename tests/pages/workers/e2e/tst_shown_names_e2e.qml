import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Workers

// A worker another program stored with names that are not one word each,
// with a byte-order mark or in another encoding: the row the table shows is
// hers to delete and to edit, through the dialogs and the real worker, and
// no other worker is touched.
TestCase {
    id: test_case
    name: "ShownNamesEndToEnd"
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
    // Her row: the one with her position.
    function select_her() {
        const view = child(page, "table_view")
        for (let r = 0; r < WorkersData.visible_workers.row_count; ++r) {
            if (WorkersData.visible_workers.cell(r, 1) === "Magazynier") {
                tryVerify(() => view.cell_item(0, r) !== null)
                mouseClick(view.cell_item(0, r))
                compare(WorkersData.selected_worker_index, r)
                return
            }
        }
        fail("her row is not shown")
    }
    // Her 1 card with 2 readings and 1 entry without a card, beside Adam's
    // card with 1 reading (seeded once).
    function seed(data, with_adam) {
        const rows = [[data.first, data.last, "Magazynier", "Logistyka", 1, 2, 1]]
        if (with_adam)
            rows.push([backend.hex("Adam"), backend.hex("Lis"), "", "", 1, 1, 0])
        backend.seed_bytes(rows)
        backend.refresh()
        tryVerify(() => WorkersData.visible_workers.row_count === 2, 10000)
    }
    function adam() {
        return [backend.hex("Adam"), backend.hex("Lis"), "", ""]
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_her_row_is_hers_to_delete_and_edit_data() {
        return backend.stored_name_cases().map(c => ({ tag: c[0], first: c[1], last: c[2] }))
    }
    function test_her_row_is_hers_to_delete_and_edit(data) {
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 600 })
        // The rows of the case before are gone first.
        backend.clear()
        backend.refresh()
        tryVerify(() => WorkersData.visible_workers.row_count === 0, 10000)
        seed(data, true)
        compare(backend.stored(), [2, 2, 4])

        select_her()
        mouseClick(child(page, "delete_button"))
        const dialog = page.delete_dialog
        verify(dialog !== null && dialog.opened)
        compare(child(dialog.contentItem, "cascade_note").text,
            "Zostaną też usunięte karty pracownika (1) i wszystkie jego zdarzenia (3).")
        verify(!child(dialog.contentItem, "namesakes_note").visible)
        mouseClick(child(dialog.contentItem, "confirm_button"))
        tryVerify(() => WorkersData.visible_workers.row_count === 1, 10000)
        compare(backend.stored(), [1, 1, 1])
        compare(backend.stored_bytes(), [adam()])

        seed(data, false)
        select_her()
        mouseClick(child(page, "edit_button"))
        const edit = page.edit_dialog
        type_into(child(edit.contentItem, "name_field"), "Ewa Nowa")
        mouseClick(child(edit.contentItem, "confirm_button"))
        compare(page.edit_dialog, null)
        tryVerify(() => backend.stored_bytes().length === 2 && backend.stored_bytes()[1][0] === backend.hex("Ewa"),
            10000)
        compare(backend.stored_bytes(), [adam(), [backend.hex("Ewa"), backend.hex("Nowa"), "Magazynier", "Logistyka"]])
        compare(backend.notices(), [])
    }
}
