import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The window's navigation column and page containers, clicked for real.
TestCase {
    id: test_case
    name: "Navigation"
    when: windowShown

    readonly property var container_names: ["workers_container", "events_container", "tokens_container",
        "devices_container", "reports_container", "settings_container"]
    readonly property var entry_names: ["nav_workers", "nav_events", "nav_tokens", "nav_devices",
        "nav_reports", "nav_settings"]

    function open_window() {
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        verify(component.status === Component.Ready, component.errorString())
        const win = createTemporaryObject(component, test_case)
        verify(win !== null)
        win.visible = true
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
        return win
    }

    function find(win, name) {
        const item = findChild(win.contentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }

    function shown_containers(win) {
        return container_names.filter(name => find(win, name).item !== null)
    }

    function init() {
        failOnWarning(/.?/)
        // No register ticks in the call log while a test runs.
        WindowData.register_interval = 3600000
        WindowData.current_page = Page.Workers
        WindowData.connected_devices = 0
        WindowData.resume_polling()
        Theme.use_dark_scheme(false)
        call_log.clear()
    }

    function test_starts_on_the_workers_page() {
        const win = open_window()
        compare(shown_containers(win), ["workers_container"])
        for (const name of entry_names)
            compare(find(win, name).checked, name === "nav_workers", name)
        compare(find(win, "connected_devices_text").text, "Podłączone urządzenia: 0")
        compare(win.title, "Temporion")
    }

    function test_entry_selects_its_page_data() {
        return [
            { tag: "Pracownicy", entry: "nav_workers", page: 0, container: "workers_container" },
            { tag: "Zdarzenia", entry: "nav_events", page: 2, container: "events_container" },
            { tag: "Tokeny", entry: "nav_tokens", page: 1, container: "tokens_container" },
            { tag: "Urządzenia", entry: "nav_devices", page: 3, container: "devices_container" },
            { tag: "Raporty", entry: "nav_reports", page: 4, container: "reports_container" },
            { tag: "Ustawienia", entry: "nav_settings", page: 5, container: "settings_container" },
        ]
    }

    function test_entry_selects_its_page(data) {
        const win = open_window()
        const entry = find(win, data.entry)
        compare(entry.text, data.tag)
        mouseClick(entry)
        compare(WindowData.current_page, data.page)
        compare(call_log.calls, ["page_changed:" + data.page])
        tryCompare(find(win, data.container), "status", Loader.Ready)
        compare(shown_containers(win), [data.container])
        for (const name of entry_names)
            compare(find(win, name).checked, name === data.entry, name)
    }

    function test_clicking_the_shown_page_again_keeps_it() {
        const win = open_window()
        mouseClick(find(win, "nav_events"))
        const page = find(win, "events_container").item
        verify(page !== null)
        mouseClick(find(win, "nav_events"))
        compare(call_log.calls, ["page_changed:2", "page_changed:2"])
        verify(find(win, "events_container").item === page, "the same instance stays")
    }

    function test_a_page_shown_again_is_a_new_instance() {
        const win = open_window()
        const first = find(win, "workers_container").item
        first.objectName = "first workers page"
        mouseClick(find(win, "nav_tokens"))
        compare(shown_containers(win), ["tokens_container"])
        mouseClick(find(win, "nav_workers"))
        const second = find(win, "workers_container").item
        verify(second !== null)
        verify(second.objectName !== "first workers page")
    }

    // The page left is out of the window at once (hidden, no window to take
    // input from, not found in it) and is deleted only after the window has
    // drawn the new page's first frame.
    property QtObject old_page: null
    function test_a_page_left_goes_after_the_next_frame() {
        const win = open_window()
        old_page = find(win, "workers_container").item
        verify(old_page !== null)
        const at_frames = []
        const record = () => at_frames.push(old_page !== null)
        win.afterRendering.connect(record)
        mouseClick(find(win, "nav_tokens"))
        verify(!old_page.visible)
        compare(old_page.parent, null)
        compare(old_page.Window.window, null)
        compare(shown_containers(win), ["tokens_container"])
        waitForRendering(win.contentItem)
        tryVerify(() => old_page === null, 3000, "deleted after the frame")
        win.afterRendering.disconnect(record)
        verify(at_frames.length > 0)
        verify(at_frames[0], "still there while the new page's first frame was drawn")
    }

    // The page left waits for the frame, but nothing in it acts any more: its
    // Connections see the globals' signals no longer.
    function test_a_page_left_no_longer_acts() {
        WindowData.current_page = Page.Reports
        const win = open_window()
        old_page = find(win, "reports_container").item
        verify(old_page !== null)
        call_log.show_report_workers(["Jan Kowalski", "Anna Nowak"])
        const revision = old_page.names_revision
        verify(revision > 0, "the shown page follows the names")
        mouseClick(find(win, "nav_workers"))
        verify(old_page !== null, "not deleted before the frame")
        call_log.show_report_workers(["Jan Kowalski", "Ewa Bąk"])
        compare(old_page.names_revision, revision)
        waitForRendering(win.contentItem)
        tryVerify(() => old_page === null, 3000)
    }

    // Away and back before any frame: a new instance, the one before gone
    // with the frame, the page between never shown.
    function test_a_quick_switch_back_gives_a_fresh_page() {
        const win = open_window()
        old_page = find(win, "workers_container").item
        WindowData.current_page = Page.Tokens
        WindowData.current_page = Page.Workers
        const again = find(win, "workers_container").item
        verify(again !== null)
        verify(again !== old_page)
        verify(again.visible)
        verify(!old_page.visible)
        compare(old_page.parent, null)
        compare(shown_containers(win), ["workers_container"])
        waitForRendering(win.contentItem)
        tryVerify(() => old_page === null, 3000)
        verify(find(win, "workers_container").item === again)
    }

    function test_column_and_page_geometry() {
        const win = open_window()
        compare(win.width, 1200)
        compare(win.height, 900)
        compare(win.minimumWidth, 1100)
        compare(win.minimumHeight, 800)
        const column = find(win, "navigation_column")
        const page = find(win, "workers_container")
        const c = column.mapToItem(win.contentItem, 0, 0)
        const p = page.mapToItem(win.contentItem, 0, 0)
        compare([c.x, c.y, column.width, column.height], [0, 20, 200, 880])
        // A page fills the rest of the row within its own limits, from x 200.
        const limit = page.maximum_width
        compare([p.x, p.y, page.width, page.height], [200, 20, Math.min(1000, limit), 880])
        compare([page.item.width, page.item.height], [page.width, 880])
        // Entries stack from the top, 40 high with 10 between; the download
        // button ends 20 above the bottom.
        for (let i = 0; i < entry_names.length; ++i) {
            const e = find(win, entry_names[i])
            const at = e.mapToItem(win.contentItem, 0, 0)
            compare([at.x, at.y, e.width, e.height], [10, 20 + 50 * i, 180, 40], entry_names[i])
        }
        const button = find(win, "download_events_button")
        const b = button.mapToItem(win.contentItem, 0, 0)
        compare([b.x, b.y + button.height, button.width], [10, 880, 180])
    }

    function test_download_follows_the_connected_count() {
        const win = open_window()
        const button = find(win, "download_events_button")
        const status = find(win, "connected_devices_text")
        verify(!button.enabled)
        mouseClick(button)
        compare(call_log.calls, [], "a disabled button asks for nothing")
        WindowData.connected_devices = 1
        verify(button.enabled)
        compare(status.text, "Podłączone urządzenia: 1")
        mouseClick(button)
        verify(win.download_slot.shown)
        verify(!WindowData.register_polling)
        compare(call_log.calls, ["request_events"])
        WindowData.connected_devices = 0
        verify(!button.enabled, "disabled again while the popup is open")
        WindowData.close_download_dialog()
        verify(!win.download_slot.shown)
        verify(WindowData.register_polling)
    }

    function test_colour_scheme_swaps_icons_and_text_colours() {
        const win = open_window()
        const status = find(win, "connected_devices_text")
        compare(win.color, "#cccbc9")
        compare(status.color, "#000000")
        for (const name of entry_names)
            verify(find(win, name).icon.source.toString().endsWith("_black.svg"), name)
        compare(find(win, "nav_tokens").icon.source, find(win, "nav_reports").icon.source)
        Theme.use_dark_scheme(true)
        compare(win.color, "#333333")
        compare(status.color, "#e8e8e8")
        for (const name of entry_names)
            verify(find(win, name).icon.source.toString().endsWith("_white.svg"), name)
        Theme.use_dark_scheme(false)
        compare(win.color, "#cccbc9")
    }
}
