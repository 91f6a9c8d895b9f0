import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports
import "dialog_helpers.js" as H

TestCase {
    id: test_case
    name: "MultiReportDialog"
    width: 1100
    height: 900
    when: windowShown
    visible: true

    Component { id: page_component; ReportsPage {} }

    property Item page: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function open_dialog() {
        mouseClick(child(page, "multi_button"))
        const dialog = page.multi_dialog
        verify(dialog !== null)
        verify(dialog.opened)
        waitForRendering(dialog.contentItem)
        return dialog
    }
    function row(dialog, index) {
        return findChild(dialog.contentItem, "worker_row_" + index)
    }
    function calls_named(name) {
        return probe.calls.filter(c => c[0] === name)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.load_names([])
        probe.load_names(["Jan Kowalski", "Anna Nowak", "Piotr Zieliński"])
        probe.clear()
        page = createTemporaryObject(page_component, test_case, { width: 800, height: 700 })
        waitForRendering(page)
    }

    function test_opening() {
        const first = open_dialog()
        compare(first.parent, page)
        compare(first.height, 480)
        // centred on the page as it was at opening
        compare(Qt.point(first.x, first.y), Qt.point(400 - first.width / 2, 110))
        compare(first.contentItem.children[0].title, "Generowanie raportów dla wielu pracowników")

        // neither Escape nor a click beside it closes it, and the page takes no click
        keyClick(Qt.Key_Escape)
        mouseClick(page, 20, 20)
        mouseClick(child(page, "generate_button"))
        verify(first.opened)
        compare(probe.calls, [])

        // opening again leaves one dialog, a new one
        const second = page.open_multi_dialog()
        verify(second !== first)
        compare(page.multi_dialog, second)
        tryVerify(() => !first || !first.visible)
        mouseClick(child(second.contentItem, "cancel_button"))
        compare(page.multi_dialog, null)
        compare(probe.calls, [])
    }

    function test_layout_data() {
        return [
            { tag: "no workers", count: 0 },
            { tag: "three workers", count: 3 },
            { tag: "40 workers: the list scrolls", count: 40 },
        ]
    }
    function test_layout(data) {
        probe.load_generated_names(data.count)
        const dialog = open_dialog()
        const w = dialog.width
        const title = dialog.contentItem.children[0]
        const prompt = child(dialog.contentItem, "prompt")
        const top = child(dialog.contentItem, "top_divider")
        const list = child(dialog.contentItem, "rows_view")
        const bottom = child(dialog.contentItem, "bottom_divider")
        const buttons = child(dialog.contentItem, "button_row")
        compare(H.rect_in(dialog, title), { x: 14, y: 14, width: w - 28, height: 30 })
        compare(prompt.text, "Wybierz pracowników:")
        compare(prompt.font.weight, Font.DemiBold)
        compare(H.rect_in(dialog, prompt).y, 54)
        compare(H.rect_in(dialog, top), { x: 14, y: 54 + prompt.height + 10, width: w - 28, height: 1 })
        compare(H.rect_in(dialog, list).y, H.rect_in(dialog, top).y + 11)
        // the buttons sit at the bottom, 14 px in, whatever the count
        compare(H.rect_in(dialog, buttons), { x: 14, y: 480 - 14 - 30, width: w - 28, height: 30 })
        compare(H.rect_in(dialog, bottom).y, 480 - 14 - 30 - 10 - 1)
        compare(H.rect_in(dialog, list).y + list.height + 10, H.rect_in(dialog, bottom).y)

        // left to right at their own widths, all inside the dialog
        let x = 14
        for (const name of ["cancel_button", "separate_button", "joint_button"]) {
            const b = child(dialog.contentItem, name)
            const r = H.rect_in(dialog, b)
            fuzzyCompare(r.x, x, 1, name)
            compare(r.height, 30)
            compare(b.width, b.implicitWidth)
            verify(r.x + r.width <= w - 14 + 0.5, name)
            x = r.x + r.width + 10
        }
        verify(w >= 360)

        // the rows packed from the top, 10 px apart, 14 px in, at least 18 high
        // the column holds the rows and their repeater
        compare(dialog.rows_column.children.length - 1, data.count)
        for (let i = 0; i < data.count; ++i) {
            const r = H.rect_in(dialog, row(dialog, i))
            compare(r.x, 14)
            verify(r.height >= 18)
            if (i === 0)
                compare(r.y, H.rect_in(dialog, list).y)
            else
                compare(r.y, H.rect_in(dialog, row(dialog, i - 1)).y + row(dialog, i - 1).height + 10)
            compare(row(dialog, i).text, "Imię" + (i + 1) + " Nazwisko" + (i + 1))
        }
        const bar = child(dialog.contentItem, "rows_scroll_bar")
        const scrolls = list.contentHeight > list.height
        compare(scrolls, data.count === 40)
        compare(bar.visible, scrolls)
        if (scrolls) {
            // the last row is reached by scrolling, and a click on it ticks it
            list.contentY = list.contentHeight - list.height
            waitForRendering(dialog.contentItem)
            const last = row(dialog, 39)
            const r = H.rect_in(dialog, last)
            verify(r.y >= H.rect_in(dialog, list).y && r.y + r.height <= H.rect_in(dialog, bottom).y)
            mouseClick(last, 10, last.height / 2)
            compare(probe.ticks()[39], 1)
            verify(last.width + bar.width <= list.width + 0.5)
        }
        // the buttons work with any count
        mouseClick(child(dialog.contentItem, "joint_button"))
        tryCompare(page, "multi_dialog", null)
        compare(calls_named("generate_joint_report").length, 1)
        compare(page.multi_dialog, null)
    }

    function test_looks() {
        const dialog = open_dialog()
        const card = child(dialog.background, "dialog_card")
        const prompt = child(dialog.contentItem, "prompt")
        const dividers = [child(dialog.contentItem, "top_divider"), child(dialog.contentItem, "bottom_divider")]
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(card.color, dark ? "#252525" : "#f0ecd9")
            compare(card.radius, 8)
            compare(prompt.color, dark ? "#e8e8e8" : "#000000")
            for (const d of dividers)
                compare(d.color, dark ? "#292828" : "#7c7b71")
        }
    }

    // WCAG's contrast of two colours, 1 to 21.
    function contrast(a, b) {
        const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const lum = (c) => 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        const la = lum(a), lb = lum(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // A worker's box looks hovered under the pointer and pressed while held,
    // and its edge and tick keep 3:1 in each of those looks, light and dark.
    function test_check_box_looks_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_check_box_looks(data) {
        probe.use_dark(data.dark)
        const dialog = open_dialog()
        const card = child(dialog.background, "dialog_card")
        const prompt = child(dialog.contentItem, "prompt")
        const r = row(dialog, 1)
        // as on a desktop; the offscreen platform turns hover effects off
        r.hoverEnabled = true
        const box = child(r, "check_indicator")
        const tick = child(r, "check_tick")
        mouseClick(r, 10, r.height / 2)
        compare(probe.ticks(), [0, 1, 0])
        function readable(look) {
            verify(tick.visible, look)
            verify(contrast(box.border.color, card.color) >= 3, look + ": edge on the card")
            verify(contrast(box.border.color, box.color) >= 3, look + ": edge on the box")
            verify(contrast(tick.color, box.color) >= 3, look + ": tick on the box")
        }

        mouseMove(prompt, 5, 5)
        tryVerify(() => !r.hovered)
        // copies: a colour read from a property follows the property
        const rest = String(box.color)
        verify(Qt.colorEqual(rest, r.palette.base))
        readable("at rest")

        mouseMove(r, 10, r.height / 2)
        tryVerify(() => r.hovered)
        const hovered = String(box.color)
        verify(hovered !== rest, "hovered looks as at rest")
        readable("hovered")

        mousePress(r, 10, r.height / 2)
        verify(r.down)
        const pressed = String(box.color)
        verify(pressed !== rest && pressed !== hovered, "pressed looks as another state")
        readable("pressed")
        mouseRelease(r, 10, r.height / 2)
        compare(probe.ticks(), [0, 0, 0])
        compare(String(box.color), hovered, "hovered again after the release")
    }

    function test_buttons_data() {
        return [
            { tag: "Anuluj fires nothing", button: "cancel_button", calls: [] },
            { tag: "Generuj osobne raporty", button: "separate_button",
              calls: [["generate_joint_report", "report", [1, 0, 1], false]] },
            { tag: "Generuj wspólny raport", button: "joint_button",
              calls: [["generate_joint_report", "report", [1, 0, 1], true]] },
        ]
    }
    function test_buttons(data) {
        const dialog = open_dialog()
        probe.watch(dialog)
        mouseClick(row(dialog, 0))
        mouseClick(row(dialog, 2))
        mouseClick(child(dialog.contentItem, data.button))
        tryCompare(page, "multi_dialog", null)
        compare(probe.calls, data.calls)
        // the callback ran while the dialog was open; it closed afterwards
        compare(probe.watched_was_open(), data.calls.length > 0)
        compare(page.multi_dialog, null)
        // the ticks outlive the dialog
        compare(probe.ticks(), [1, 0, 1])
    }

    function test_nothing_ticked() {
        const dialog = open_dialog()
        mouseClick(child(dialog.contentItem, "joint_button"))
        tryCompare(page, "multi_dialog", null)
        compare(probe.calls, [["generate_joint_report", "report", [0, 0, 0], true]])
        probe.load_names([])
        const empty = open_dialog()
        compare(row(empty, 0), null)
        mouseClick(child(empty.contentItem, "separate_button"))
        tryCompare(page, "multi_dialog", null)
        compare(calls_named("generate_joint_report").slice(1), [["generate_joint_report", "report", [], false]])
    }

    function test_ticks_follow_the_names() {
        const dialog = open_dialog()
        mouseClick(row(dialog, 1))
        compare(probe.ticks(), [0, 1, 0])
        verify(row(dialog, 1).checked)
        mouseClick(row(dialog, 1))
        compare(probe.ticks(), [0, 0, 0])
        // Space toggles the row the keyboard is on
        const list = child(dialog.contentItem, "rows_view")
        list.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        compare(probe.ticks(), [0, 0, 1])
        mouseClick(row(dialog, 0))
        compare(probe.ticks(), [1, 0, 1])

        // a new worker list while the dialog is open keeps each tick with its name
        probe.load_names(["Ewa Nowa", "Piotr Zieliński", "Jan Kowalski", "Anna Nowak"])
        compare(probe.ticks(), [0, 1, 1, 0])
        compare([0, 1, 2, 3].map(i => row(dialog, i).checked), [false, true, true, false])
        compare(row(dialog, 0).text, "Ewa Nowa")
        mouseClick(child(dialog.contentItem, "cancel_button"))

        // the next opening shows what is ticked, so nobody is reported unseen
        const again = open_dialog()
        compare([0, 1, 2, 3].map(i => row(again, i).checked), [false, true, true, false])
        mouseClick(child(again.contentItem, "separate_button"))
        tryCompare(page, "multi_dialog", null)
        compare(calls_named("generate_joint_report"), [["generate_joint_report", "report", [0, 1, 1, 0], false]])
    }

    function test_one_name_twice() {
        probe.load_names(["Jan Kowalski", "Jan Kowalski"])
        const dialog = open_dialog()
        mouseClick(row(dialog, 0))
        mouseClick(row(dialog, 1))
        compare(probe.ticks(), [1, 1])
        // two rows; unticking one leaves the other
        mouseClick(row(dialog, 0))
        compare(probe.ticks(), [0, 1])
        verify(row(dialog, 1).checked)
    }

    // The row the keyboard is on, and that only one row is marked so.
    function keyboard_row(dialog) {
        let found = -1
        for (let i = 0; i < dialog.row_count; ++i) {
            if (row(dialog, i).keyboard_current) {
                verify(found < 0, "rows " + found + " and " + i + " both marked")
                found = i
            }
        }
        return found
    }
    function shown_whole(list, item) {
        const top = item.mapToItem(list, 0, 0).y
        return top >= -0.5 && top + item.height <= list.height + 0.5
    }
    function rows_shown_whole(dialog, list) {
        let n = 0
        for (let i = 0; i < dialog.row_count; ++i)
            n += shown_whole(list, row(dialog, i)) ? 1 : 0
        return n
    }

    // The list is one Tab stop among the dialog's controls: the boxes take
    // no Tab of their own, so the buttons are one Tab away however many
    // workers there are, and the list is framed while it has the keyboard.
    function test_the_list_is_one_tab_stop() {
        probe.load_generated_names(40)
        const dialog = open_dialog()
        const list = child(dialog.contentItem, "rows_view")
        const frame = child(dialog.contentItem, "rows_frame")
        const cancel = child(dialog.contentItem, "cancel_button")
        const order = [list, cancel, child(dialog.contentItem, "separate_button"),
                       child(dialog.contentItem, "joint_button")]
        keyClick(Qt.Key_Tab)
        verify(list.activeFocus, "the first Tab reaches the list")
        verify(frame.visible)
        compare(frame.border.color, list.palette.highlight)
        compare(keyboard_row(dialog), 0)
        // round and back, each control once
        for (let lap = 0; lap < 2; ++lap) {
            for (let i = 1; i <= order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(order[i % order.length].activeFocus, "Tab " + i + " reaches " + order[i % order.length].objectName)
                compare(frame.visible, i % order.length === 0)
            }
        }
        for (let i = order.length - 1; i >= 0; --i) {
            keyClick(Qt.Key_Backtab)
            verify(order[i].activeFocus, "Backtab reaches " + order[i].objectName)
        }
        for (let i = 0; i < 40; ++i)
            verify(!row(dialog, i).activeFocus && row(dialog, i).focusPolicy === Qt.NoFocus)

        // off the list no row is marked; back on it, the same row is
        keyClick(Qt.Key_End)
        compare(keyboard_row(dialog), 39)
        keyClick(Qt.Key_Tab)
        verify(cancel.activeFocus)
        verify(!frame.visible)
        compare(keyboard_row(dialog), -1)
        keyClick(Qt.Key_Backtab)
        compare(keyboard_row(dialog), 39)
        verify(shown_whole(list, row(dialog, 39)))
        // nothing was ticked on the way
        compare(probe.ticks().filter(t => t !== 0), [])
    }

    // The arrows, Home and End, PageUp and PageDown (by the rows shown
    // whole) move the keyboard's row and keep it in view; Space ticks and
    // unticks it; a click ticks the row clicked and puts the keyboard there.
    function test_keys_move_the_row_and_keep_it_in_view() {
        probe.load_generated_names(40)
        const dialog = open_dialog()
        const list = child(dialog.contentItem, "rows_view")
        const bar = child(dialog.contentItem, "rows_scroll_bar")
        keyClick(Qt.Key_Tab)
        verify(list.activeFocus)
        const page = rows_shown_whole(dialog, list)
        verify(page > 3 && page < 40, page + " rows shown")
        const at_end = list.contentHeight - list.height
        // [key, the row then, where the view then starts: top, end, or any]
        const steps = [
            [Qt.Key_Up, 0, "top"],
            [Qt.Key_Down, 1, "top"],
            [Qt.Key_Down, 2, "top"],
            [Qt.Key_PageDown, 2 + page, "any"],
            [Qt.Key_PageDown, 2 + 2 * page, "any"],
            [Qt.Key_PageUp, 2 + page, "any"],
            [Qt.Key_End, 39, "end"],
            [Qt.Key_Down, 39, "end"],
            [Qt.Key_PageDown, 39, "end"],
            [Qt.Key_Up, 38, "end"],
            [Qt.Key_Home, 0, "top"],
            [Qt.Key_PageUp, 0, "top"],
            [Qt.Key_PageDown, page, "any"],
            [Qt.Key_PageUp, 0, "top"],
        ]
        for (const [key, wanted, view] of steps) {
            keyClick(key)
            const what = "key " + key + " to row " + wanted
            compare(dialog.focused_row, wanted, what)
            compare(keyboard_row(dialog), wanted, what)
            verify(shown_whole(list, row(dialog, wanted)), what + ": the row in view")
            if (view === "top")
                compare(list.contentY, 0, what)
            else if (view === "end")
                fuzzyCompare(list.contentY, at_end, 0.5, what)
            // the bar shows where the view is
            fuzzyCompare(bar.position, list.contentY / list.contentHeight, 0.001, what)
        }
        compare(probe.ticks().filter(t => t !== 0), [])

        // Space ticks the keyboard's row, and again unticks it
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Space)
        compare(probe.ticks()[39], 1)
        verify(row(dialog, 39).checked)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        compare(probe.ticks().slice(37), [0, 1, 0])

        // a click ticks a row and puts the keyboard on it, wherever it was
        keyClick(Qt.Key_Home)
        const fifth = row(dialog, 4)
        mouseClick(fifth, 10, fifth.height / 2)
        compare(probe.ticks()[4], 1)
        compare(keyboard_row(dialog), 4)
        const cancel = child(dialog.contentItem, "cancel_button")
        cancel.forceActiveFocus()
        const sixth = row(dialog, 5)
        mouseClick(sixth, 10, sixth.height / 2)
        verify(list.activeFocus)
        compare(keyboard_row(dialog), 5)
        keyClick(Qt.Key_Space)
        compare(probe.ticks().slice(3, 7), [0, 1, 0, 0])
    }

    // Fewer names while the keyboard is on a row past their end: it moves
    // to the last row left; with none, keys do nothing.
    function test_keyboard_row_after_the_names_change() {
        probe.load_generated_names(10)
        const dialog = open_dialog()
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_End)
        compare(keyboard_row(dialog), 9)
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        compare(dialog.focused_row, 1)
        compare(keyboard_row(dialog), 1)
        keyClick(Qt.Key_Space)
        compare(probe.ticks(), [0, 1])
        probe.load_names([])
        for (const key of [Qt.Key_Down, Qt.Key_End, Qt.Key_PageDown, Qt.Key_Space])
            keyClick(key)
        compare(probe.ticks(), [])
        verify(dialog.opened)
    }

    property Popup kept: null

    function test_page_gone_closes_its_dialog() {
        kept = open_dialog()
        page.destroy()
        tryCompare(test_case, "kept", null)
    }
}
