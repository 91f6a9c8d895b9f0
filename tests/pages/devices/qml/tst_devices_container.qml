import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The page inside the real main window: built when "Urządzenia" is chosen,
// built afresh after another page, its dialog gone with it, and both looks
// right in a page built after a switch.
TestCase {
    id: test_case
    name: "DevicesPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "devices_page")
    }
    function show_devices() {
        mouseClick(findChild(window.contentItem, "nav_devices"))
        tryVerify(() => page() !== null)
        return page()
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        WindowData.current_page = Page.Workers
        DevicesData.connected_mac = "A4:CF:12:0B:3C:7E"
        DevicesData.alias_dialog_index = 0
        probe.load_devices([
            { alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 },
            { alias: "", mac: "10:20:30:40:50:6F", model_number: 710 },
        ])
        probe.clear()
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
        window.visible = true
        tryCompare(window, "visible", true)
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_page_sits_in_its_container() {
        const shown = show_devices()
        compare(WindowData.current_page, Page.Devices)
        compare(shown.parent.objectName, "devices_container")
        const at = shown.mapToItem(window.contentItem, 0, 0)
        compare([at.x, at.y], [200, 20])
        compare([shown.width, shown.height], [1000, 880])
        compare(shown.rows.count, 2)
    }

    function test_page_is_built_afresh_after_another_page() {
        const first = show_devices()
        WindowData.current_page = Page.Tokens
        tryVerify(() => page() === null)
        // Requests made meanwhile open nothing when the page comes back.
        DevicesData.alias_dialog_index = 5
        const again = show_devices()
        verify(again !== first)
        compare(again.alias_dialog, null)
        compare(again.rows.count, 2)
    }

    function test_dialog_goes_with_the_page() {
        const shown = show_devices()
        shown.rows.itemAt(1).request_alias_dialog()
        const dialog = shown.alias_dialog
        tryCompare(dialog, "opened", true)
        // The dialog keeps the navigation from the pointer.
        mouseClick(findChild(window.contentItem, "nav_workers"))
        compare(WindowData.current_page, Page.Devices)
        WindowData.current_page = Page.Workers
        tryVerify(() => page() === null)
        tryVerify(() => findChild(window.contentItem, "change_alias_dialog") === null)
    }

    function looks(shown) {
        const row = shown.rows.itemAt(0)
        const button = findChild(row, "change_alias_button")
        return { card: String(row.color), header: String(findChild(row, "header_text").color),
                 button: String(button.palette.button), button_text: String(button.palette.buttonText) }
    }

    function test_both_looks_after_a_page_switch_data() {
        return [
            { tag: "to dark", first: false, second: true },
            { tag: "to light", first: true, second: false },
        ]
    }
    function test_both_looks_after_a_page_switch(data) {
        probe.use_dark(data.first)
        show_devices()
        WindowData.current_page = Page.Events
        tryVerify(() => page() === null)
        probe.use_dark(data.second)
        const shown = show_devices()
        const look = looks(shown)
        compare(look.card, data.second ? "#292828" : "#7c7b71")
        compare(look.header, data.second ? "#e8e8e8" : "#000000")
        compare(look.button, probe.scheme_colour(data.second, "button"))
        compare(look.button_text, probe.scheme_colour(data.second, "buttonText"))
        // And the dialog the new page opens.
        shown.rows.itemAt(0).request_alias_dialog()
        const dialog = shown.alias_dialog
        tryCompare(dialog, "opened", true)
        const field = findChild(dialog.contentItem, "alias_field")
        compare(String(field.palette.base), probe.scheme_colour(data.second, "base"))
        compare(String(field.palette.text), probe.scheme_colour(data.second, "text"))
        compare(String(findChild(dialog.background, "dialog_card").color), data.second ? "#252525" : "#f0ecd9")
        // A switch while the page is shown recolours it at once.
        probe.use_dark(data.first)
        const now = looks(shown)
        compare(now.card, data.first ? "#292828" : "#7c7b71")
        compare(now.button, probe.scheme_colour(data.first, "button"))
        compare(String(field.palette.base), probe.scheme_colour(data.first, "base"))
    }
}
