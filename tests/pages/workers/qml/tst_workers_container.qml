import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The page inside the real main window: shown at start, kept while chosen
// again, built afresh after another page, and its dialog gone with it.
TestCase {
    id: test_case
    name: "WorkersPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "workers_page")
    }
    function type_into(field, text) {
        field.text = text
        field.textEdited()
    }

    function init() {
        failOnWarning(/.?/)
        WindowData.current_page = Page.Workers
        WorkersData.worker_filter = ""
        probe.load_rows([["Jan Kowalski", "Kierowca", "Transport", ""], ["Anna Nowak", "Kowal", "Produkcja", ""]])
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        // Not shown: what is tested here needs no drawing (a drawn window leaves
        // the software renderer's textures behind under the leak checker).
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_shown_at_start() {
        verify(page() !== null)
        compare(page().parent.objectName, "workers_container")
    }

    function test_page_switches() {
        const first = page()
        const field = findChild(first, "filter_field")
        type_into(field, "kow")
        findChild(first, "workers_table").row_chosen(0)
        compare(WorkersData.selected_worker_index, 0)

        // choosing the shown page again keeps it, with what was typed
        WindowData.current_page = Page.Workers
        compare(page(), first)
        compare(field.text, "kow")

        WindowData.current_page = Page.Events
        tryVerify(() => page() === null)
        compare(WorkersData.worker_filter, "kow")

        WindowData.current_page = Page.Workers
        tryVerify(() => page() !== null)
        const again = page()
        verify(again !== first)
        compare(findChild(again, "filter_field").text, "")
        compare(findChild(again, "workers_table").current_row, -1)
        compare(WorkersData.selected_worker_index, -1)
        // the globals kept their state: the rows are still those of the last filter
        compare(WorkersData.worker_filter, "kow")
        compare(WorkersData.visible_workers.row_count, 2)
    }

    function test_dialog_goes_with_the_page() {
        const dialog = page().open_add_dialog()
        verify(dialog.opened)
        WindowData.current_page = Page.Tokens
        tryVerify(() => page() === null)
        tryVerify(() => findChild(window.contentItem, "add_worker_dialog") === null)
    }
}
