import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import "settings_helpers.js" as H

// The page inside the real main window: placed beside the navigation 20 px
// below the top, kept while chosen again, built afresh on "System" after
// another page, and in the window's look whenever it is built.
TestCase {
    id: test_case
    name: "SettingsPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "settings_page")
    }
    function child(item, name) { return H.child(test_case, item, name) }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        SettingsData.company_name = "Firma A"
        SettingsData.break_time = 15
        WindowData.current_page = Page.Settings
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
        probe.clear()
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_placement() {
        const p = page()
        verify(p !== null)
        compare(p.parent.objectName, "settings_container")
        const area = findChild(window.contentItem, "page_area")
        const at = p.mapToItem(window.contentItem, 0, 0)
        const area_at = area.mapToItem(window.contentItem, 0, 0)
        compare([at.x, at.y], [area_at.x, 20])
        compare([p.width, p.height], [area.width, 900 - 20])
        // the window's minimum leaves the page its 780 x 700
        verify(window.minimumWidth >= 200 + 780)
        verify(window.minimumHeight >= 20 + 700)
        compare(child(p, "settings_column").width, 780)
    }

    function test_page_switches() {
        const first = page()
        first.current_tab = 2
        const field = child(first, "company_name_field")
        field.text = "Wpisane"
        compare(SettingsData.company_name, "Wpisane")

        // choosing the shown page again keeps it as it is
        WindowData.current_page = Page.Settings
        compare(page(), first)
        compare(first.current_tab, 2)
        compare(field.text, "Wpisane")

        WindowData.current_page = Page.Reports
        tryVerify(() => page() === null)
        SettingsData.break_time = 40

        WindowData.current_page = Page.Settings
        tryVerify(() => page() !== null)
        const again = page()
        verify(again !== first)
        compare(again.current_tab, 0, "always opens on System")
        compare(child(again, "company_name_field").text, "Wpisane")
        compare(child(again, "break_time_field").text, "40")
    }

    function test_look_after_a_page_switch() {
        WindowData.current_page = Page.Workers
        tryVerify(() => page() === null)
        probe.use_dark(true)
        WindowData.current_page = Page.Settings
        tryVerify(() => page() !== null)
        const p = page()
        const check = (dark) => {
            const text = dark ? "#e8e8e8" : "#000000"
            const card = dark ? "#292828" : "#7c7b71"
            compare(String(child(p, "version_text").color), text)
            compare(String(child(child(p, "database_section"), "section_header").color), text)
            compare(String(child(child(p, "database_section"), "section_card").color), card)
            compare(String(child(p, "about_version").color), dark ? "#9e9e9e" : "#000000")
            // the standard controls take the window's palette
            for (const name of ["export_workers_button", "auto_update_combo", "company_name_field",
                     "settings_tab_0"]) {
                const control = child(p, name)
                compare(String(control.palette.button), String(window.palette.button), name)
                compare(String(control.palette.buttonText), String(window.palette.buttonText), name)
                compare(String(control.palette.text), String(window.palette.text), name)
                compare(String(control.palette.base), String(window.palette.base), name)
            }
        }
        check(true)
        // and a change of the look while shown recolours at once
        probe.use_dark(false)
        check(false)
        compare(probe.calls.length, 0)
    }
}
