import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The page inside the real main window: built when "Raporty" is chosen, kept
// while it is chosen again, built afresh after another page with what
// ReportsData holds, in the window's colours, and its popups gone with it.
TestCase {
    id: test_case
    name: "ReportsPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "reports_page")
    }
    function choose(entry) {
        // what a click on the navigation entry does
        findChild(window.contentItem, entry).clicked()
    }
    function calls_named(name) {
        return probe.calls.filter(c => c[0] === name)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.use_page_handler()
        WindowData.current_page = Page.Workers
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        probe.load_generated_preview(5)
        ReportsData.report_worker_name = "Anna Nowak"
        ReportsData.report_device_type = 720
        ReportsData.report_date_from = Calendar.date(1, 1, 2024)
        ReportsData.report_date_to = Calendar.date(31, 1, 2024)
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        // Not shown: what is tested here needs no drawing.
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
        probe.clear()
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_place_in_the_window() {
        choose("nav_reports")
        const shown = page()
        verify(shown !== null)
        compare(shown.parent.objectName, "reports_container")
        const at = shown.mapToItem(window.contentItem, 0, 0)
        compare(Qt.point(at.x, at.y), Qt.point(200, 20))
        compare(shown.width, 800)
        compare(shown.height, 900 - 20)
        verify(window.minimumWidth >= 200 + 800)
        verify(window.minimumHeight >= 20 + 200 + 56 + 98 + 56)
    }

    function test_navigation_resets_the_period_and_type() {
        choose("nav_reports")
        const first = page()
        verify(first !== null)
        // the current month of the handler's today (15 March 2025), no type
        compare(probe.calls, [["page_changed", Page.Reports], ["report_date_from", [1, 3, 2025]],
                              ["report_date_to", [31, 3, 2025]], ["report_device_type", 0]])
        compare(findChild(first, "from_button").text, "01-03-2025")
        compare(findChild(first, "device_combo").displayText, "")
        // the worker and the preview stay; showing the page asks nothing
        compare(findChild(first, "worker_combo").displayText, "Anna Nowak")
        tryCompare(findChild(first, "preview_table"), "row_count", 5)
        compare(calls_named("refresh_report"), [])

        // choosing it again keeps the page but resets again
        ReportsData.report_device_type = 710
        ReportsData.report_date_from = Calendar.date(1, 1, 2024)
        probe.clear()
        choose("nav_reports")
        compare(page(), first)
        compare(probe.calls, [["page_changed", Page.Reports], ["report_date_from", [1, 3, 2025]],
                              ["report_device_type", 0]])
    }

    function test_page_switches() {
        choose("nav_reports")
        const first = page()
        const picker = first.open_from_picker()
        const dialog = first.open_multi_dialog()
        verify(picker.opened && dialog.opened)

        choose("nav_events")
        tryVerify(() => page() === null)
        tryVerify(() => findChild(window.contentItem, "multi_report_dialog") === null)
        tryVerify(() => findChild(window.contentItem, "date_picker") === null)

        choose("nav_reports")
        tryVerify(() => page() !== null)
        const again = page()
        verify(again !== first)
        compare(again.multi_dialog, null)
        compare(again.from_picker, null)
        compare(findChild(again, "worker_combo").displayText, "Anna Nowak")
        tryCompare(findChild(again, "preview_table"), "row_count", 5)
        compare(findChild(again, "to_button").text, "31-03-2025")
        compare(calls_named("refresh_report"), [])
    }

    function test_looks_after_a_page_switch_data() {
        return [{ tag: "dark", dark: true }, { tag: "light", dark: false }]
    }
    function test_looks_after_a_page_switch(data) {
        choose("nav_reports")
        probe.use_dark(!data.dark)
        choose("nav_workers")
        probe.use_dark(data.dark)
        choose("nav_reports")
        tryVerify(() => page() !== null)
        const shown = page()
        // the page's own colours and the window's palette in its controls
        compare(findChild(shown, "period_card").frame.color, data.dark ? "#292828" : "#7c7b71")
        compare(findChild(shown, "device_label").color, data.dark ? "#e8e8e8" : "#000000")
        const button = findChild(shown, "generate_button")
        compare(button.palette.button, window.palette.button)
        compare(button.palette.buttonText, window.palette.buttonText)
        compare(findChild(shown, "worker_combo").palette.base, window.palette.base)
        verify(Theme.dark === data.dark)
        // and in the dialog built after the switch
        const dialog = shown.open_multi_dialog()
        const cancel = findChild(dialog.contentItem, "cancel_button")
        compare(cancel.palette.button, window.palette.button)
        compare(findChild(dialog.background, "dialog_card").color, data.dark ? "#252525" : "#f0ecd9")
        dialog.close()
    }
}
