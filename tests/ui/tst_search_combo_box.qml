import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Controls

// The worker pickers' box takes a typed letter as the toolkit's box does:
// the same steps on both, with the owner binding the index to the name it
// shows, end in the same index, name and activations. Then what only the
// search box knows: the entry it last picked, where the owner's binding
// shows the first of two namesakes, and a prompt that is no entry.
TestCase {
    id: test_case
    name: "SearchComboBox"
    when: windowShown
    width: 400
    height: 300
    visible: true

    readonly property var names: ["Anna Nowak", "Jan Kowal", "Jan Kowal", "Jerzy Nowak", "Zenon Kowal"]
    // The owner's global: the name shown, set by each activation.
    property string chosen: ""
    property int activations: 0

    Component {
        id: toolkit_box
        ComboBox {
            model: test_case.names
            currentIndex: find(test_case.chosen)
            displayText: test_case.chosen
            onActivated: (index) => { ++test_case.activations; test_case.chosen = textAt(index) }
        }
    }
    Component {
        id: search_box
        SearchComboBox {
            model: test_case.names
            currentIndex: find(test_case.chosen)
            displayText: test_case.chosen
            onActivated: (index) => { ++test_case.activations; test_case.chosen = textAt(index) }
        }
    }
    // As the assign dialogs: a prompt until a pick, the index the box's own.
    Component {
        id: prompt_box
        SearchComboBox {
            model: test_case.names
            displayText: test_case.chosen === "" ? "\u2014 wybierz \u2014" : test_case.chosen
            onActivated: (index) => { ++test_case.activations; test_case.chosen = textAt(index) }
        }
    }

    function init() {
        failOnWarning(/.?/)
        activations = 0
    }
    function cleanup() {
        mouseMove(test_case, test_case.width - 1, test_case.height - 1)
    }

    // Names cut in the box, whole in the list; the one wider than the window
    // is cut in the list too.
    readonly property string long_name: "Magdalena Kwiatkowska-Wi\u015Bniewska"
    readonly property string longest_name: "Aleksandra Magdalena Konstantynopolitańczykiewiczówna-Brzęczyszczykiewicz"
    Component {
        id: names_box
        SearchComboBox {
            model: ["Anna Nowak", test_case.long_name, test_case.longest_name]
            currentIndex: find(test_case.chosen)
            displayText: test_case.chosen
            onActivated: (index) => { ++test_case.activations; test_case.chosen = textAt(index) }
        }
    }
    TextMetrics { id: name_metrics }

    // The closed box cuts a name too long for it with a sign and shows it
    // whole in a tooltip while the pointer rests on it, and only then; a
    // name that fits is shown as it is, with no tooltip.
    function test_a_long_name_is_cut_with_a_sign_data() {
        return [
            { tag: "fits", name: "Anna Nowak", cut: false },
            { tag: "too long", name: long_name, cut: true },
        ]
    }
    // The box's tooltip, made only while the pointer is on it or the list is open.
    function tip_shown(box) {
        const tip = findChild(box, "name_tooltip")
        return tip !== null && tip.visible
    }

    function test_a_long_name_is_cut_with_a_sign(data) {
        const box = make(names_box, data.name)
        box.width = 150
        const shown = box.contentItem.text
        compare(box.name_cut, data.cut)
        if (data.cut) {
            verify(shown.endsWith("\u2026"), shown)
            const kept = shown.slice(0, -1)
            verify(kept.length > 3 && data.name.startsWith(kept), shown)
            name_metrics.font = box.contentItem.font
            name_metrics.text = shown
            verify(name_metrics.advanceWidth <= box.contentItem.width - box.contentItem.leftPadding
                   - box.contentItem.rightPadding + 0.5, "the cut name fits the box")
        } else {
            compare(shown, data.name)
        }
        verify(!tip_shown(box))
        mouseMove(box, 20, box.height / 2)
        if (data.cut) {
            tryVerify(() => tip_shown(box))
            compare(findChild(box, "name_tooltip").text, data.name)
            // the owner shows another name, one that fits: the tip goes with the cut
            chosen = "Anna Nowak"
            compare(box.contentItem.text, "Anna Nowak")
            tryVerify(() => !tip_shown(box))
            chosen = data.name
            tryVerify(() => tip_shown(box))
            // the pointer leaves: so does the tip
            mouseMove(test_case, test_case.width - 1, test_case.height - 1)
            tryVerify(() => !tip_shown(box))
        } else {
            verify(!tip_shown(box))
        }
        // wider again: the whole name, and no tip
        box.width = 380
        compare(box.contentItem.text, data.name)
        verify(!box.name_cut)
    }

    // The list is as wide as its longest name, so each shows whole, and it
    // stays inside the window: a list wider than the room right of the box
    // moves left, one wider than the window is cut to it. A name cut there
    // too is shown whole in the tooltip while the pointer rests on it.
    function test_the_list_shows_the_names_whole_data() {
        return [
            { tag: "at the left", x: 0, longest: false },
            { tag: "at the right", x: 240, longest: false },
            { tag: "a name wider than the window", x: 100, longest: true },
        ]
    }
    function test_the_list_shows_the_names_whole(data) {
        const box = make(names_box, long_name)
        box.width = 150
        box.x = data.x
        verify(box.name_cut)
        if (!data.longest)
            box.model = ["Anna Nowak", long_name, "Jan Kowal"]
        mouseClick(box)
        tryVerify(() => box.popup.opened)
        const list = box.popup.contentItem
        tryVerify(() => list.itemAtIndex(box.count - 1) !== null)
        const at = box.popup.background.mapToItem(test_case, 0, 0)
        verify(at.x >= 0 && at.x + box.popup.width <= test_case.width, "the list at " + at.x + ", "
               + box.popup.width + " wide")
        verify(box.popup.width > box.width)
        for (let i = 0; i < box.count; ++i) {
            const entry = list.itemAtIndex(i)
            const cut = data.longest && i === 2
            compare(entry.text, box.textAt(i))
            compare(entry.cut, cut, entry.text)
            // the text the entry draws: whole, or cut with the sign
            let label = null
            for (let c = 0; c < entry.contentItem.children.length; ++c)
                if (entry.contentItem.children[c].truncated !== undefined)
                    label = entry.contentItem.children[c]
            compare(label.text, box.textAt(i))
            compare(label.truncated, cut, entry.text)
            compare(label.elide, Text.ElideRight)
            mouseMove(entry, entry.width / 2, entry.height / 2)
            if (cut) {
                tryVerify(() => tip_shown(box))
                compare(findChild(box, "name_tooltip").text, longest_name)
            } else {
                // the tip of the entry before goes
                tryVerify(() => !tip_shown(box))
            }
        }
        // back to a name that fits: its tip goes
        mouseMove(list.itemAtIndex(0), 10, list.itemAtIndex(0).height / 2)
        tryVerify(() => !tip_shown(box))
        keyClick(Qt.Key_Escape)
        tryVerify(() => !box.popup.visible)
        compare(box.popup.width, box.width)
    }

    function make(component, name) {
        chosen = ""
        const box = createTemporaryObject(component, test_case, { width: 300 })
        verify(box !== null)
        // set once the box holds its entries, as the pages' globals are
        chosen = name
        box.forceActiveFocus()
        waitForRendering(box)
        return box
    }
    // Each step: a letter typed, a key, or the global set by the logic; then
    // the name, the index and the activations so far.
    function run(box, steps) {
        for (const [step, name, index, count] of steps) {
            if (typeof step === "string" && step.startsWith("="))
                chosen = step.slice(1)
            else
                keyClick(step)
            const what = "after " + JSON.stringify(step)
            compare(chosen, name, what)
            compare(box.currentIndex, index, what)
            compare(activations, count, what)
        }
    }

    function test_as_the_toolkit_box_data() {
        const cases = [
            { tag: "a letter that finds the entry shown, held", start: "Zenon Kowal", steps: [
                ["z", "Zenon Kowal", 4, 0], ["z", "Zenon Kowal", 4, 0], ["Z", "Zenon Kowal", 4, 0],
                // the toolkit's own keys go on as they did
                [Qt.Key_Up, "Jerzy Nowak", 3, 1], [Qt.Key_Home, "Anna Nowak", 0, 2], ["a", "Anna Nowak", 0, 2],
                [Qt.Key_End, "Zenon Kowal", 4, 3], [Qt.Key_Tab, "Zenon Kowal", 4, 3]] },
            { tag: "namesakes in turn, the binding kept", start: "Anna Nowak", steps: [
                ["j", "Jan Kowal", 1, 1], ["j", "Jan Kowal", 2, 2],
                // the logic sets its global: the index follows
                ["=Zenon Kowal", "Zenon Kowal", 4, 2], ["j", "Jan Kowal", 1, 3], ["j", "Jan Kowal", 2, 4],
                ["j", "Jerzy Nowak", 3, 5], ["j", "Jan Kowal", 1, 6], ["=Anna Nowak", "Anna Nowak", 0, 6]] },
        ]
        const rows = []
        for (const c of cases) {
            rows.push({ tag: "toolkit: " + c.tag, box: toolkit_box, start: c.start, steps: c.steps })
            rows.push({ tag: "search: " + c.tag, box: search_box, start: c.start, steps: c.steps })
        }
        return rows
    }
    function test_as_the_toolkit_box(data) {
        run(make(data.box, data.start), data.steps)
    }

    function test_moves_on_from_the_entry_it_picked_data() {
        return [
            // the list's pick of the second namesake: the owner's binding shows the first
            { tag: "after a pick from the list", start: "Anna Nowak", open: true,
              steps: [[Qt.Key_Return, "Jan Kowal", 1, 1], ["j", "Jerzy Nowak", 3, 2], ["j", "Jan Kowal", 1, 3]] },
            // the logic sets the namesakes' name: the first one is shown and picked from
            { tag: "after the logic's own choice", start: "Anna Nowak", open: false,
              steps: [["j", "Jan Kowal", 1, 1], ["j", "Jan Kowal", 2, 2], ["=Anna Nowak", "Anna Nowak", 0, 2],
                      ["=Jan Kowal", "Jan Kowal", 1, 2], ["j", "Jan Kowal", 2, 3]] },
        ]
    }
    function test_moves_on_from_the_entry_it_picked(data) {
        const box = make(search_box, data.start)
        if (data.open) {
            // with the list open a letter moves the highlight only
            keyClick(Qt.Key_Space)
            tryVerify(() => box.popup.opened)
            keyClick("j")
            keyClick("j")
            compare(box.highlightedIndex, 2)
            compare(activations, 0)
        }
        run(box, data.steps)
        verify(!box.popup.visible)
    }

    // An owner's binding evaluated before the box held its entries leaves
    // the index at -1 under a name the list holds: that name is the one shown.
    function test_a_name_shown_without_an_index() {
        chosen = "Zenon Kowal"
        const box = createTemporaryObject(search_box, test_case, { width: 300 })
        verify(box !== null)
        box.forceActiveFocus()
        compare(box.currentIndex, -1)
        run(box, [["z", "Zenon Kowal", -1, 0], ["j", "Jan Kowal", 1, 1], ["=Zenon Kowal", "Zenon Kowal", 4, 1]])
    }

    // A prompt is no entry: the first letter picks even the entry the
    // box's own index is on; the same letter then finds it shown.
    function test_a_prompt_is_no_entry() {
        const box = make(prompt_box, "")
        compare(box.currentIndex, 0)
        run(box, [["a", "Anna Nowak", 0, 1], ["a", "Anna Nowak", 0, 1], ["j", "Jan Kowal", 1, 2],
                  ["j", "Jan Kowal", 2, 3], ["z", "Zenon Kowal", 4, 4]])
    }

    // A list longer than the window shows its bar from the moment it opens,
    // as the tables do, and keeps it while the keys scroll it to its end,
    // where the handle ends the track; the names keep clear of the bar, and
    // a press on the bar scrolls without picking. A list that fits has none.
    Component {
        id: many_box
        SearchComboBox {
            currentIndex: find(test_case.chosen)
            displayText: test_case.chosen
            onActivated: (index) => { ++test_case.activations; test_case.chosen = textAt(index) }
        }
    }
    function test_a_long_list_shows_its_bar_data() {
        return [{ tag: "5 names fit", count: 5 }, { tag: "51 names", count: 51 }]
    }
    function test_a_long_list_shows_its_bar(data) {
        const many = []
        for (let i = 0; i < data.count; ++i)
            many.push("Pracownik " + String(i + 1).padStart(2, "0"))
        chosen = ""
        const box = createTemporaryObject(many_box, test_case, { width: 200, model: many })
        chosen = many[0]
        box.forceActiveFocus()
        mouseClick(box)
        tryVerify(() => box.popup.opened)
        const list = box.popup.contentItem
        const bar = findChild(list, "picker_scroll_bar")
        verify(bar !== null)
        const scrolls = data.count === 51
        verify(box.popup.y + box.popup.height <= test_case.height)
        compare(list.contentHeight > list.height, scrolls)
        // shown at once: not hovered, not scrolled
        compare(bar.visible, scrolls)
        const first = list.itemAtIndex(0)
        compare(first.rightPadding, first.leftPadding + (scrolls ? bar.width : 0))
        if (!scrolls) {
            keyClick(Qt.Key_Escape)
            return
        }
        verify(bar.contentItem.height >= 24)
        compare(bar.contentItem.y, bar.topPadding)
        waitForRendering(list)
        // the track under the handle's path, as drawn
        const image = grabImage(test_case)
        const at = bar.mapToItem(test_case, bar.width / 2, bar.height / 2)
        const drawn = image.pixel(Math.round(at.x), Math.round(at.y))
        verify(Qt.colorEqual(drawn, Theme.scroll_track), "the track's middle is " + drawn)

        for (let i = 1; i < data.count; ++i)
            keyClick(Qt.Key_Down)
        compare(box.highlightedIndex, data.count - 1)
        tryVerify(() => list.itemAtIndex(data.count - 1) !== null)
        const last = list.itemAtIndex(data.count - 1)
        tryVerify(() => last.mapToItem(list, 0, 0).y + last.height <= list.height + 0.5)
        verify(bar.visible)
        fuzzyCompare(bar.contentItem.y + bar.contentItem.height, bar.height - bar.bottomPadding, 0.5)
        // the name's text ends left of the bar
        const text_end = last.mapToItem(list, last.width - last.rightPadding, 0).x
        verify(text_end <= bar.mapToItem(list, 0, 0).x + 0.5, "the text ends at " + text_end)

        // a press on the track over the first entries shown scrolls up and picks nothing
        const y_before = list.contentY
        mouseClick(bar, bar.width / 2, 5)
        verify(box.popup.visible)
        compare(activations, 0)
        verify(list.contentY < y_before)
        // the entry under the pointer still picks
        const shown = list.itemAt(10, list.contentY + list.height / 2)
        mouseClick(shown, 10, shown.height / 2)
        compare(activations, 1)
        compare(chosen, shown.text)
        tryVerify(() => !box.popup.visible)
    }

    // The wheel scrolls the open list wherever it opens: on a page, and above
    // the modal dialog that holds it, while the page beneath never moves. A
    // modal box shown above the list keeps the wheel from it, as from all
    // under the box; the page takes it once nothing is above it.
    Component {
        id: wheel_page
        Flickable {
            width: test_case.width
            height: test_case.height
            contentHeight: 3000
            boundsBehavior: Flickable.StopAtBounds
            property alias box: page_box
            property alias dialog: dialog
            property alias over_all: over_all
            SearchComboBox {
                id: page_box
                x: 10
                y: 10
                width: 200
            }
            CardDialog {
                id: dialog
                title: "Dialog"
                width: 300
                height: 150
                property alias box: dialog_box
                SearchComboBox {
                    id: dialog_box
                    Layout.fillWidth: true
                }
            }
            // As the window's message box: modal, away from the list.
            Popup {
                id: over_all
                modal: true
                dim: false
                x: test_case.width - 110
                y: 10
                width: 100
                height: 50
            }
        }
    }
    function test_the_wheel_scrolls_the_open_list_data() {
        return [
            { tag: "on a page", dialog: false, box_above: false },
            { tag: "in a dialog", dialog: true, box_above: false },
            { tag: "in a dialog, a modal box above", dialog: true, box_above: true },
        ]
    }
    function test_the_wheel_scrolls_the_open_list(data) {
        const many = []
        for (let i = 0; i < 200; ++i)
            many.push("Pracownik " + String(i + 1).padStart(3, "0"))
        const page = createTemporaryObject(wheel_page, test_case)
        const at_rest = (view) => tryVerify(() => !view.moving && !view.flicking)
        let box = page.box
        if (data.dialog) {
            page.dialog.open()
            tryVerify(() => page.dialog.opened)
            box = page.dialog.box
        }
        box.model = many
        mouseClick(box)
        tryVerify(() => box.popup.opened)
        const list = box.popup.contentItem
        waitForRendering(list)
        if (data.box_above) {
            page.over_all.open()
            tryVerify(() => page.over_all.opened)
            const centre = list.mapToItem(page.over_all.contentItem, list.width / 2, list.height / 2)
            verify(!page.over_all.contentItem.contains(centre), "the box beside the list's middle")
        }
        const wheel = (notches) => {
            mouseWheel(list, list.width / 2, list.height / 2, 0, notches * 120)
            at_rest(list)
            compare(page.contentY, 0, "the page beneath")
        }
        wheel(-3)
        const down = list.contentY
        compare(down > 0, !data.box_above, "down to " + down)
        if (!data.box_above) {
            wheel(2)
            verify(list.contentY < down, "back up to " + list.contentY)
            wheel(20)
            compare(list.contentY, 0)
        }
        wheel(1)
        compare(list.contentY, 0, "past the top")
        if (data.box_above) {
            page.over_all.close()
            tryVerify(() => !page.over_all.visible)
        }
        keyClick(Qt.Key_Escape)
        tryVerify(() => !box.popup.visible)
        // beside the dialog the page takes no wheel; with none, it does
        const beside = page.height - 20
        verify(!data.dialog || beside > page.dialog.y + page.dialog.height)
        mouseWheel(page, page.width / 2, beside, 0, -3 * 120)
        at_rest(page)
        compare(page.contentY > 0, !data.dialog)
    }
}
