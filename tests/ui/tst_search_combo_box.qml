import QtQuick
import QtQuick.Controls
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
}
