import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The colour scheme reaches everything the window creates, whenever it is
// created: pages built again after a page switch, their dialogs, menus and
// tooltips. Each item's own palette is read, as the controls draw with it.
TestCase {
    id: test_case
    name: "Palette"
    when: windowShown

    readonly property var entry_names: ["nav_workers", "nav_events", "nav_tokens", "nav_devices",
        "nav_reports", "nav_settings"]
    readonly property var container_names: ["workers_container", "events_container", "tokens_container",
        "devices_container", "reports_container", "settings_container"]
    // Roles the standard controls draw with, in each look.
    readonly property var looks: ({
        "dark": { window: "#1c1c1c", base: "#262626", button: "#3d3d3d", text: "#e8e8e8", buttonText: "#e8e8e8" },
        "light": { window: "#fafafa", base: "#ffffff", button: "#ededed", text: "#000000", buttonText: "#000000" }
    })
    // A disabled control reads its texts from the disabled group.
    readonly property var disabled_text: ({ "dark": "#7a7a7a", "light": "#8c8c8c" })

    property var win: null

    function init() {
        failOnWarning(/.?/)
        WindowData.register_interval = 3600000
        WindowData.current_page = Page.Workers
        WindowData.resume_polling()
        call_log.clear()
        open_window(false)
    }
    // A window made while the look is already set, as the program starts.
    function open_window(dark) {
        if (win !== null) {
            win.destroy()
            wait(0)
        }
        Theme.use_dark_scheme(dark)
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = createTemporaryObject(component, test_case)
        win.visible = true
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
    }
    function cleanup() {
        Theme.use_dark_scheme(false)
    }

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item !== null, "no item " + name)
        return item
    }

    // Every item under `root` has the look's colours; returns how many were read.
    function check_tree(root, look, where) {
        const want = looks[look]
        let count = 0
        const pending = [root]
        while (pending.length > 0) {
            const item = pending.pop()
            if (item.palette) {
                for (const role in want) {
                    const colour = !item.enabled && role.endsWith("ext") ? disabled_text[look] : want[role]
                    verify(Qt.colorEqual(item.palette[role], colour),
                        where + ": " + item + " " + (item.objectName || "") + " has " + role + " "
                        + item.palette[role] + ", not " + colour)
                }
                ++count
            }
            for (let i = 0; i < item.children.length; ++i)
                pending.push(item.children[i])
        }
        return count
    }
    function check_popup(popup, look, where) {
        verify(popup.opened || popup.visible, where + " is open")
        for (const role in looks[look])
            verify(Qt.colorEqual(popup.palette[role], looks[look][role]),
                where + ": popup " + role + " " + popup.palette[role] + ", not " + looks[look][role])
        verify(check_tree(popup.contentItem, look, where) > 0)
        if (popup.background)
            check_tree(popup.background, look, where)
    }

    function switch_to(entry) {
        mouseClick(find(win.contentItem, entry))
    }

    function test_pages_built_after_a_switch_take_the_dark_look_data() {
        return entry_names.map((entry, i) => ({ tag: container_names[i], entry: entry, container: container_names[i] }))
    }
    function test_pages_built_after_a_switch_take_the_dark_look(data) {
        Theme.use_dark_scheme(true)
        // Away and back: the page is built again, after the scheme changed.
        switch_to(data.entry === "nav_workers" ? "nav_events" : "nav_workers")
        switch_to(data.entry)
        const page = find(win.contentItem, data.container).item
        verify(page !== null)
        waitForRendering(win.contentItem)
        verify(check_tree(page, "dark", data.container) > 0)
        Theme.use_dark_scheme(false)
        check_tree(page, "light", data.container + " after the change back")
    }

    function test_workers_dialogs_and_menu_after_a_switch() {
        Theme.use_dark_scheme(true)
        switch_to("nav_tokens")
        switch_to("nav_workers")
        const page = find(win.contentItem, "workers_container").item
        call_log.show_workers([["Jan Kowalski", "Kierowca", "Transport", "A1B2C3"]])
        WorkersData.selected_worker_index = 0
        for (const open of ["open_add_dialog", "open_edit_dialog", "open_delete_dialog"]) {
            const dialog = page[open]()
            verify(dialog !== null, open)
            tryVerify(() => dialog.opened, 1000, open)
            check_popup(dialog, "dark", open)
            dialog.close()
            tryVerify(() => !dialog.visible)
        }
        const field = find(page, "filter_field")
        mouseClick(field, 10, field.height / 2, Qt.RightButton)
        const menu = find(field, "text_field_menu")
        tryVerify(() => menu.opened)
        check_popup(menu, "dark", "context menu")
        for (let i = 0; i < menu.count; ++i)
            check_tree(menu.itemAt(i), "dark", "menu entry " + i)
        menu.close()
    }

    // WCAG relative luminance and contrast ratio of two colours.
    function luminance(c) {
        const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
    }
    function contrast(a, b) {
        const la = luminance(Qt.color(a))
        const lb = luminance(Qt.color(b))
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function at_least_3_to_1(what, fore, back) {
        const ratio = contrast(fore, back)
        verify(ratio >= 3, what + ": " + fore + " on " + back + " is " + ratio.toFixed(2) + ":1")
    }
    // The tick a check box's indicator shows, null while it shows none.
    function tick_of(indicator) {
        for (let i = 0; i < indicator.children.length; ++i) {
            const c = indicator.children[i]
            if (c.visible && (c.objectName === "check_tick" || c.source !== undefined))
                return c
        }
        return null
    }
    // Tabs until `item` has the keyboard focus.
    function tab_to(item) {
        for (let i = 0; i < 40 && !item.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(item.activeFocus, "Tab reaches " + item.objectName)
    }

    // Every indicator stands out from what lies behind it, in both looks, on
    // a page and a dialog built after the look changed: the check box edge
    // and tick, its focus edge, a button's and a table's focus edge, and the
    // combo box arrow.
    function test_indicators_stand_out_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_indicators_stand_out(data) {
        Theme.use_dark_scheme(data.dark)
        call_log.show_report_workers(["Jan Kowalski", "Anna Nowak"])
        switch_to("nav_reports")
        const page = find(win.contentItem, "reports_container").item
        verify(page !== null)

        const dialog = page.open_multi_dialog()
        tryVerify(() => dialog.opened)
        waitForRendering(dialog.contentItem)
        const card = find(dialog.background, "dialog_card").color
        const ticked = find(dialog.contentItem, "worker_row_0")
        const unticked = find(dialog.contentItem, "worker_row_1")
        verify(ticked.checked && !unticked.checked)
        at_least_3_to_1("check box edge", unticked.indicator.border.color, card)
        const tick = tick_of(ticked.indicator)
        verify(tick !== null, "a ticked box shows its tick")
        at_least_3_to_1("tick", tick.color, ticked.indicator.color)
        verify(tick_of(unticked.indicator) === null)

        // the list takes the keyboard; its frame and the row it is on stand out
        const list = find(dialog.contentItem, "rows_view")
        tab_to(list)
        keyClick(Qt.Key_Down)
        verify(unticked.keyboard_current)
        at_least_3_to_1("list focus frame", find(dialog.contentItem, "rows_frame").border.color, card)
        const mark = find(unticked, "row_mark")
        verify(mark.visible)
        // the mark is the highlight laid thinly over the card
        const h = mark.color
        const marked = Qt.rgba(h.r * h.a + card.r * (1 - h.a), h.g * h.a + card.g * (1 - h.a),
                               h.b * h.a + card.b * (1 - h.a), 1)
        at_least_3_to_1("check box focus edge", unticked.indicator.border.color, marked)
        at_least_3_to_1("check box focus edge on the box", unticked.indicator.border.color, unticked.indicator.color)
        verify(contrast(unticked.contentItem.color, marked) >= 4.5, "name on the marked row")
        const cancel = find(dialog.contentItem, "cancel_button")
        tab_to(cancel)
        verify(cancel.visualFocus)
        at_least_3_to_1("button focus edge", cancel.background.border.color, card)
        dialog.close()
        tryVerify(() => !dialog || !dialog.visible)

        const combo = find(page, "worker_combo")
        at_least_3_to_1("combo box arrow", combo.indicator.color, combo.palette.button)
        const table = find(page, "preview_table")
        tab_to(find(table, "table_view"))
        const frame = find(table, "table_frame")
        // The frame lies over the rows: it is seen against both row colours.
        at_least_3_to_1("table focus edge", frame.border.color, table.palette.base)
        at_least_3_to_1("table focus edge on an other row", frame.border.color, table.palette.alternateBase)
    }

    // Every tooltip takes the look the window has when it shows, also one
    // made with its page before the look changed (a table's cells), and one
    // made before the change and shown after it (a picker's, over its open
    // list): the look's base and text, the text 4.5:1 on the box and the
    // box's edge 3:1 against it and against the page around it.
    function tip_in_look(tip, look, where) {
        verify(tip.opened, where + " is shown")
        const want = looks[look]
        verify(Qt.colorEqual(tip.background.color, want.base), where + ": box " + tip.background.color)
        verify(Qt.colorEqual(tip.contentItem.color, want.text), where + ": text " + tip.contentItem.color)
        verify(contrast(tip.contentItem.color, tip.background.color) >= 4.5, where + ": text on the box")
        at_least_3_to_1(where + ": edge on the box", tip.background.border.color, tip.background.color)
        at_least_3_to_1(where + ": edge on the page", tip.background.border.color, want.window)
    }
    function test_tooltips_take_the_look() {
        const long_text = "Kierowca w dziale transportu międzynarodowego i logistyki magazynowej"
        const long_name = "Aleksandra Konstantynopolitańczykiewiczówna-Brzęczyszczykiewicz"
        call_log.show_workers([["Jan Kowalski", long_text, "Transport", "A1B2C3"]])
        const workers = find(win.contentItem, "workers_container").item
        const table = find(workers, "workers_table")
        tryVerify(() => table.view.cell_item(1, 0) !== null)
        const cut = table.view.cell_item(1, 0)
        verify(cut.truncated)
        const cell_tip = find(table, "cell_tooltip")
        for (const look of ["dark", "light"]) {
            Theme.use_dark_scheme(look === "dark")
            mouseMove(cut, 20, cut.height / 2)
            tryVerify(() => cell_tip.opened)
            tip_in_look(cell_tip, look, "cell tooltip")
            mouseMove(win.contentItem, 1, win.height - 2)
            tryVerify(() => !cell_tip.visible)
        }

        call_log.show_report_workers(["Anna Nowak", long_name])
        switch_to("nav_reports")
        const reports = find(win.contentItem, "reports_container").item
        const combo = find(reports, "worker_combo")
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        const list = combo.popup.contentItem
        tryVerify(() => list.itemAtIndex(1) !== null)
        // the tip is made over the list's first entry, which fits
        mouseMove(list.itemAtIndex(0), 10, list.itemAtIndex(0).height / 2)
        tryVerify(() => findChild(combo, "name_tooltip") !== null)
        const name_tip = findChild(combo, "name_tooltip")
        verify(!name_tip.visible)
        for (const look of ["dark", "light"]) {
            Theme.use_dark_scheme(look === "dark")
            const entry = list.itemAtIndex(1)
            if (!entry.cut) {
                // the list holds the whole name in this window: cut it here
                combo.popup.width = combo.width
                tryVerify(() => entry.cut)
            }
            mouseMove(entry, 10, entry.height / 2)
            tryVerify(() => name_tip.opened)
            compare(name_tip.text, long_name)
            tip_in_look(name_tip, look, "picker tooltip")
            mouseMove(list.itemAtIndex(0), 10, list.itemAtIndex(0).height / 2)
            tryVerify(() => !name_tip.visible)
        }
        keyClick(Qt.Key_Escape)
    }

    // The colour drawn at a point of an item, read from the whole window.
    function drawn_colour(image, item, x, y) {
        const at = item.mapToItem(win.contentItem, x, y)
        return image.pixel(Math.round(at.x), Math.round(at.y))
    }
    // An open list takes the window's look as drawn: its box and an entry not
    // highlighted (the base, or the box through a clear entry), and the
    // palette of each of its entries.
    function check_list(popup, look, where) {
        tryVerify(() => popup.opened, 1000, where + " opens")
        const list = popup.contentItem
        tryVerify(() => list.itemAtIndex(1) !== null, 1000, where + " has entries")
        waitForRendering(win.contentItem)
        const image = grabImage(win.contentItem)
        const want = looks[look]
        const surface = (c) => Qt.colorEqual(c, want.window) || Qt.colorEqual(c, want.base)
        const box = drawn_colour(image, popup.background, popup.background.width - 2, popup.background.height / 2)
        verify(surface(box), where + ": box drawn " + box)
        let entry = list.itemAtIndex(0)
        if (entry.highlighted)
            entry = list.itemAtIndex(1)
        const drawn = drawn_colour(image, entry, 2, 2)
        verify(surface(drawn), where + ": entry drawn " + drawn)
        check_popup(popup, look, where)
        for (let i = 0; i < list.count; ++i) {
            if (list.itemAtIndex(i) !== null)
                check_tree(list.itemAtIndex(i), look, where + " entry " + i)
        }
        popup.close()
        tryVerify(() => !popup.visible)
    }
    function open_list(combo, look, where) {
        mouseClick(combo)
        check_list(combo.popup, look, where)
    }
    function open_menu(field, look, where) {
        mouseClick(field, 10, field.height / 2, Qt.RightButton)
        check_list(find(field, "text_field_menu"), look, where)
    }

    // Every list and menu the window opens takes its look, whether the
    // window was made in that look (as the program starts) or switched to it
    // after: a picker, a plain combo box and a text field's menu, each on a
    // page and in a dialog.
    function test_lists_take_the_window_look_data() {
        return [
            { tag: "made dark", start: "dark", look: "dark" },
            { tag: "made light", start: "light", look: "light" },
            { tag: "made dark, then light", start: "dark", look: "light" },
            { tag: "made light, then dark", start: "light", look: "dark" },
        ]
    }
    function test_lists_take_the_window_look(data) {
        open_window(data.start === "dark")
        Theme.use_dark_scheme(data.look === "dark")
        call_log.show_report_workers(["Jan Kowalski", "Anna Nowak", "Ewa Lis"])
        call_log.show_token_workers(["Jan Kowalski", "Anna Nowak", "Ewa Lis"])

        switch_to("nav_reports")
        open_list(find(find(win.contentItem, "reports_container").item, "worker_combo"), data.look, "picker on a page")

        switch_to("nav_tokens")
        const tokens = find(win.contentItem, "tokens_container").item
        const token_dialog = tokens.open_add_dialog()
        tryVerify(() => token_dialog.opened)
        open_list(find(token_dialog.contentItem, "worker_picker"), data.look, "picker in a dialog")
        open_menu(find(token_dialog.contentItem, "token_field"), data.look, "a text field's menu in a dialog")
        token_dialog.close()
        tryVerify(() => !token_dialog.visible)

        switch_to("nav_events")
        const events = find(win.contentItem, "events_container").item
        open_list(find(events, "event_kind_filter"), data.look, "combo box on a page")
        const event_dialog = events.open_add_event_dialog()
        tryVerify(() => event_dialog.opened)
        open_list(find(event_dialog.contentItem, "kind_picker"), data.look, "combo box in a dialog")
        event_dialog.close()
        tryVerify(() => !event_dialog.visible)

        switch_to("nav_workers")
        open_menu(find(find(win.contentItem, "workers_container").item, "filter_field"), data.look,
                  "a text field's menu")
    }

    function test_shown_page_entry_is_plainly_marked() {
        const entry = find(win.contentItem, "nav_workers")
        const other = find(win.contentItem, "nav_events")
        verify(entry.highlighted)
        verify(!other.highlighted)
        verify(entry.enabled)
        switch_to("nav_events")
        verify(other.highlighted)
        verify(!entry.highlighted)
    }
}
