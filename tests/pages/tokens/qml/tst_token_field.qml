import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Controls

// The card-number field of the add dialog: the alphabet and the length hold
// for typing and for pasting, while editing keys and shortcuts keep working.
TestCase {
    id: test_case
    name: "TokenField"
    width: 400
    height: 200
    when: windowShown
    visible: true

    Component {
        id: field_component
        FilteredTextField {
            property var edits: []
            alphabet: "0123456789abcdefABCDEF"
            limit: 12
            width: 300
            height: 30
            onEdited: (text) => edits.push(text)
        }
    }
    // Puts text on the clipboard the way a user would: select it and copy.
    TextInput { id: source; visible: false }

    function make_field(text) {
        const field = createTemporaryObject(field_component, test_case)
        verify(field !== null)
        // text the program sets is kept as it is
        if (text)
            field.text = text
        mouseClick(field)
        field.cursorPosition = field.text.length
        return field
    }
    function copy_to_clipboard(text) {
        source.text = text
        source.selectAll()
        source.copy()
    }
    function event(text, modifiers) {
        return { text: text, modifiers: modifiers || Qt.NoModifier }
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_key_rule_data() {
        return [
            { tag: "digit", before: "", key: "7", swallowed: false },
            { tag: "small hex letter", before: "", key: "c", swallowed: false },
            { tag: "capital hex letter", before: "", key: "C", swallowed: false },
            { tag: "small letter past f", before: "", key: "g", swallowed: true },
            { tag: "capital letter past F", before: "", key: "G", swallowed: true },
            { tag: "x", before: "", key: "x", swallowed: true },
            { tag: "blank", before: "", key: " ", swallowed: true },
            { tag: "dash", before: "", key: "-", swallowed: true },
            { tag: "full-width digit", before: "", key: "\uFF10", swallowed: true },
            { tag: "Arabic-Indic digit", before: "", key: "\u0663", swallowed: true },
            { tag: "e with a combining accent (one character)", before: "", key: "e\u0301", swallowed: true },
            { tag: "a flag (one character, four code units)", before: "", key: "\uD83C\uDDF5\uD83C\uDDF1", swallowed: true },
            { tag: "two characters pass unjudged", before: "", key: "ab", swallowed: false },
            { tag: "no text (Shift, arrows)", before: "", key: "", swallowed: false },
            { tag: "eleven, then a digit", before: "0123456789A", key: "5", swallowed: false },
            { tag: "twelve, then a digit", before: "0123456789AB", key: "5", swallowed: true },
            { tag: "twelve, then a letter", before: "0123456789AB", key: "x", swallowed: true },
            { tag: "twelve counted as characters",
              before: "0123456789A" + "e\u0301", key: "1", swallowed: true },
            { tag: "eleven characters in twelve code points",
              before: "0123456789" + "e\u0301", key: "1", swallowed: false },
            { tag: "Backspace at twelve", before: "0123456789AB", key: "\b", swallowed: false },
            { tag: "Delete at twelve", before: "0123456789AB", key: "\x7f", swallowed: false },
            { tag: "Tab at twelve", before: "0123456789AB", key: "\t", swallowed: false },
            { tag: "Return", before: "", key: "\r", swallowed: false },
            { tag: "Escape", before: "", key: "\x1b", swallowed: false },
            { tag: "Control chord", before: "0123456789AB", key: "v", modifiers: Qt.ControlModifier, swallowed: false },
            { tag: "Shift is judged by its text", before: "", key: "G", modifiers: Qt.ShiftModifier, swallowed: true },
            { tag: "Alt is judged by its text", before: "", key: "\u0105", modifiers: Qt.AltModifier, swallowed: true },
        ]
    }
    function test_key_rule(data) {
        const field = make_field(data.before)
        compare(field.swallows(event(data.key, data.modifiers)), data.swallowed)
    }

    function test_typing() {
        const field = make_field("")
        for (const k of "7cCgGx -") keyClick(k === " " ? Qt.Key_Space : k)
        compare(field.text, "7cC")
        for (const k of "0123456789") keyClick(k)
        compare(field.text, "7cC012345678")
        // a full field takes no more characters, also not over a selection
        keyClick("9")
        compare(field.text, "7cC012345678")
        field.select(0, 3)
        keyClick("a")
        compare(field.text, "7cC012345678")
        // but it can still be edited
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "7cC01234567")
        keyClick(Qt.Key_Home)
        keyClick(Qt.Key_Delete)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Delete)
        compare(field.text, "c01234567")
        keyClick(Qt.Key_Left)
        keyClick("F")
        compare(field.text, "Fc01234567")
        compare(field.edits[field.edits.length - 1], "Fc01234567")
    }

    function test_shortcuts_pass() {
        const field = make_field("0123456789AB")
        keyClick(Qt.Key_A, Qt.ControlModifier)
        compare(field.selectedText, "0123456789AB")
        keyClick(Qt.Key_X, Qt.ControlModifier)
        compare(field.text, "")
        compare(field.edits, [""])
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(field.text, "0123456789AB")
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        verify(field.text.length < 12)
    }

    function test_paste_data() {
        return [
            { tag: "a number as copied", before: "", clip: "04A1B2C30D", after: "04A1B2C30D" },
            { tag: "separators dropped", before: "", clip: "04 a1-b2:c3\t0d", after: "04a1b2c30d" },
            { tag: "other letters and digits dropped", before: "", clip: "x\uFF11g2\u0663h3", after: "23" },
            { tag: "accented letter dropped whole", before: "", clip: "e\u0301A", after: "A" },
            { tag: "cut at twelve", before: "", clip: "0123456789ABCDEF", after: "0123456789AB" },
            { tag: "cut at the room left", before: "0123456789", clip: "ABCDEF", after: "0123456789AB" },
            { tag: "full field takes nothing", before: "0123456789AB", clip: "C", after: "0123456789AB" },
            { tag: "nothing usable", before: "12", clip: "xyz", after: "12" },
        ]
    }
    function test_paste(data) {
        copy_to_clipboard(data.clip)
        for (const road of ["menu", "keyboard"]) {
            const field = make_field(data.before)
            if (road === "menu")
                field.paste_clipboard()
            else
                keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, data.after, road)
            compare(field.edits, data.after === data.before ? [] : [data.after], road)
            compare(field.cursorPosition, data.after.length, road)
        }
    }

    function test_text_set_by_the_program_is_kept() {
        // longer than the limit and outside the alphabet: no edit touches what is there
        const field = make_field("0123456789ABCDEFxyz")
        keyClick(Qt.Key_Backspace)
        compare(field.text, "0123456789ABCDEFxy")
        compare(field.edits, ["0123456789ABCDEFxy"])
        keyClick("1")
        compare(field.text, "0123456789ABCDEFxy")
        copy_to_clipboard("12")
        field.paste_clipboard()
        compare(field.text, "0123456789ABCDEFxy")
    }

    function test_paste_over_selection_and_in_the_middle() {
        copy_to_clipboard("ab-cd")
        const field = make_field("0123456789AB")
        // the selection goes, so there is room for what replaces it
        field.select(2, 6)
        field.paste_clipboard()
        compare(field.text, "01abcd6789AB")
        compare(field.cursorPosition, 6)
        // pasted in the middle of a shorter text, cut at the room left
        const other = make_field("0011")
        other.cursorPosition = 2
        copy_to_clipboard("FFFFFFFFFFFFFF")
        other.paste_clipboard()
        compare(other.text, "00FFFFFFFF11")
        compare(other.cursorPosition, 10)
    }
}
