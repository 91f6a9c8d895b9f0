import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Devices

// The page's list of cards: placement, the rows following the published
// list, and the change-alias dialog opened through the request counter.
TestCase {
    id: test_case
    name: "DevicesPage"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; DevicesPage {} }

    readonly property var three: [
        { alias: "Brama", mac: "A4:CF:12:0B:3C:7E", model_number: 720 },
        { alias: "", mac: "10:20:30:40:50:6F", model_number: 710 },
        { alias: "Magazyn", mac: "00:11:22:33:44:55", model_number: 0 },
    ]

    // Cleared once the page it holds is gone.
    property Item watched_page: null

    function make_page() {
        return createTemporaryObject(page_component, test_case, { width: 900, height: 680 })
    }
    function row_items(page) {
        const out = []
        for (let i = 0; i < page.rows.count; ++i)
            out.push(page.rows.itemAt(i))
        return out
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.load_devices([])
        DevicesData.connected_mac = ""
        DevicesData.alias_dialog_mac = ""
        DevicesData.alias_dialog_alias = ""
        DevicesData.alias_dialog_index = 0
        probe.clear()
    }

    function test_an_empty_list_shows_nothing() {
        const page = make_page()
        compare(page.rows.count, 0)
        compare(page.Layout.minimumHeight, 32)
        // Nothing drawn: no text, no rectangle of the page's own.
        compare(page.children.length, 1)
    }

    function test_rows_stack_from_the_top() {
        probe.load_devices(three)
        const page = make_page()
        const rows = row_items(page)
        compare(rows.length, 3)
        compare(rows[0].mapToItem(page, 0, 0), Qt.point(16, 16))
        compare(rows[0].width, 900 - 32)
        compare(rows[1].mapToItem(page, 0, 0).y, 16 + rows[0].height + 12)
        compare(rows[2].mapToItem(page, 0, 0).y, 16 + rows[0].height + 12 + rows[1].height + 12)
        for (const r of rows)
            compare(r.height, r.implicitHeight)
        compare(page.Layout.minimumHeight, 16 + rows[0].height + 12 + rows[1].height + 12 + rows[2].height + 16)
        // In the model's order, each row given its own entry.
        compare(rows.map(r => r.mac), three.map(d => d.mac))
        compare(rows[1].alias, "")
    }

    function test_rows_follow_each_published_list() {
        probe.load_devices(three)
        const page = make_page()
        probe.load_devices([three[2]])
        compare(page.rows.count, 1)
        compare(page.rows.itemAt(0).mac, "00:11:22:33:44:55")
        probe.load_devices(three.concat([{ alias: "Nowy", mac: "AA:BB:CC:DD:EE:FF", model_number: 720 }]))
        compare(page.rows.count, 4)
        compare(child(page.rows.itemAt(3), "alias_text").text, "Alias: Nowy")
    }

    function test_change_alias_opens_one_dialog_with_that_rows_values() {
        probe.load_devices(three)
        const page = make_page()
        mouseClick(child(page.rows.itemAt(0), "change_alias_button"))
        const first = page.alias_dialog
        verify(first !== null)
        tryCompare(first, "opened", true)
        compare(DevicesData.alias_dialog_index, 1)
        compare(DevicesData.alias_dialog_mac, "A4:CF:12:0B:3C:7E")
        compare(child(first.contentItem, "alias_field").text, "Brama")
        // Centred over the page.
        compare([first.x, first.y, first.width, first.height], [(900 - 340) / 2, (680 - 210) / 2, 340, 210])
        mouseClick(child(first.contentItem, "cancel_button"))
        compare(page.alias_dialog, null)

        mouseClick(child(page.rows.itemAt(2), "change_alias_button"))
        const second = page.alias_dialog
        verify(second !== null && second !== first)
        tryCompare(second, "opened", true)
        compare(child(second.contentItem, "alias_field").text, "Magazyn")
        compare(DevicesData.alias_dialog_mac, "00:11:22:33:44:55")
    }

    function test_a_new_request_replaces_the_open_dialog() {
        probe.load_devices(three)
        const page = make_page()
        page.rows.itemAt(0).request_alias_dialog()
        const first = page.alias_dialog
        tryCompare(first, "opened", true)
        page.rows.itemAt(1).request_alias_dialog()
        const second = page.alias_dialog
        verify(second !== first)
        tryVerify(() => first === null || !first.visible)
        verify(second.visible)
        compare(child(second.contentItem, "alias_field").text, "")
        compare(child(second.contentItem, "alias_field").placeholderText, "Alias urządzenia (max 32 znaki)")
    }

    function test_counter_found_at_creation_opens_nothing() {
        probe.load_devices(three)
        DevicesData.alias_dialog_index = 41
        const page = make_page()
        compare(page.alias_dialog, null)
        DevicesData.alias_dialog_index = 41
        compare(page.alias_dialog, null)
        // Any later change opens it, whatever the value.
        DevicesData.alias_dialog_index = 7
        verify(page.alias_dialog !== null)
    }

    function test_a_new_list_leaves_the_dialog_open() {
        probe.load_devices(three)
        const page = make_page()
        page.rows.itemAt(0).request_alias_dialog()
        const dialog = page.alias_dialog
        tryCompare(dialog, "opened", true)
        probe.load_devices(three.slice(1))
        compare(page.rows.count, 2)
        compare(page.alias_dialog, dialog)
        verify(dialog.visible)
    }

    function test_the_dialog_goes_with_its_page() {
        probe.load_devices(three)
        const page = make_page()
        page.rows.itemAt(0).request_alias_dialog()
        const dialog = page.alias_dialog
        tryCompare(dialog, "opened", true)
        watched_page = page
        page.destroy()
        tryVerify(() => dialog === null || !dialog.visible)
        tryVerify(() => watched_page === null, 5000, "the page is gone")
        // A request after the page is gone opens nothing and says nothing,
        // up to the next frame.
        DevicesData.alias_dialog_index = DevicesData.alias_dialog_index + 1
        waitForRendering(test_case)
    }
}
