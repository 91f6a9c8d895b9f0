import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Settings
import "settings_helpers.js" as H

// The break rules: two yes/no choices and the break duration, each change
// stored in SettingsData and written to settings.json at once through the
// shell's own save handler.
TestCase {
    id: test_case
    name: "BreakSettings"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    Component { id: section_component; BreakSettingsSection {} }

    function make(w, h) {
        const s = createTemporaryObject(section_component, test_case, { width: w || 780, height: h || 670 })
        verify(s !== null)
        waitForRendering(s)
        return s
    }
    function child(item, name) { return H.child(test_case, item, name) }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        probe.remove_settings_file()
        SettingsData.auto_update = true
        // A marker that shows the file was read back, not replaced by the defaults.
        SettingsData.company_name = "Marker"
        SettingsData.company_logo = "company_image.png"
        SettingsData.count_break = true
        SettingsData.count_remote = false
        SettingsData.break_time = 15
        probe.clear()
    }

    function test_shows_the_members() {
        const s = make()
        const brk = child(s, "count_break_combo")
        const remote = child(s, "count_remote_combo")
        const field = child(s, "break_time_field")
        compare(brk.currentText, "Tak")
        compare(remote.currentText, "Nie")
        compare(field.text, "15")
        compare(field.placeholderText, "")
        verify(!field.readOnly)
        // and follows them until the user changes the control
        SettingsData.count_break = false
        SettingsData.count_remote = true
        SettingsData.break_time = -20
        compare(brk.currentText, "Nie")
        compare(remote.currentText, "Tak")
        compare(field.text, "-20")
        compare(probe.calls.length, 0, "showing the values saves nothing")
    }

    function test_choices_store_then_save() {
        const s = make()
        const brk = child(s, "count_break_combo")
        const remote = child(s, "count_remote_combo")

        H.pick(test_case, brk, 1)
        compare(SettingsData.count_break, false)
        compare(H.saves(probe).map(m => m.count_break), [false], "set before the save")
        compare(probe.stored().count_break, false)

        // a pick that changes nothing still saves
        H.pick(test_case, brk, 1)
        compare(H.saves(probe).length, 2)

        // the keyboard on a closed list picks as well
        remote.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(remote.currentText, "Tak")
        compare(SettingsData.count_remote, true)
        compare(H.saves(probe).length, 3)
        compare(probe.stored().count_remote, true)
        compare(probe.stored().company_name, "Marker")
    }

    // Each text as the user leaves it in the field, and the minutes stored.
    function test_duration_parse_data() {
        return [
            { tag: "empty", text: "", minutes: 0 },
            { tag: "blank", text: " ", minutes: 0 },
            { tag: "blank after", text: "15 ", minutes: 0 },
            { tag: "blank before", text: " 15", minutes: 0 },
            { tag: "blank inside", text: "1 5", minutes: 0 },
            { tag: "tab", text: "\t15", minutes: 0 },
            { tag: "plain", text: "45", minutes: 45 },
            { tag: "plus sign", text: "+7", minutes: 7 },
            { tag: "minus sign", text: "-15", minutes: -15 },
            { tag: "sign alone", text: "-", minutes: 0 },
            { tag: "plus alone", text: "+", minutes: 0 },
            { tag: "two signs", text: "+-5", minutes: 0 },
            { tag: "double minus", text: "--5", minutes: 0 },
            { tag: "leading zeros", text: "007", minutes: 7 },
            { tag: "zeros only", text: "000", minutes: 0 },
            { tag: "minus zero", text: "-0", minutes: 0 },
            { tag: "fraction cut", text: "15.9", minutes: 15 },
            { tag: "negative fraction cut toward zero", text: "-15.9", minutes: -15 },
            { tag: "no integer part", text: ".5", minutes: 0 },
            { tag: "no fraction", text: "1.", minutes: 1 },
            { tag: "point alone", text: ".", minutes: 0 },
            { tag: "negative below one", text: "-.9", minutes: 0 },
            { tag: "decimal comma", text: "1,5", minutes: 0 },
            { tag: "exponent", text: "1e2", minutes: 100 },
            { tag: "capital exponent", text: "1E2", minutes: 100 },
            { tag: "signed exponent", text: "1e+2", minutes: 100 },
            { tag: "negative exponent", text: "25e-1", minutes: 2 },
            { tag: "exponent without digits", text: "1e", minutes: 0 },
            { tag: "exponent alone", text: "e2", minutes: 0 },
            { tag: "letters", text: "abc", minutes: 0 },
            { tag: "trailing letter", text: "15a", minutes: 0 },
            { tag: "hexadecimal", text: "0x10", minutes: 0 },
            { tag: "arabic-indic digits", text: "\u0661\u0665", minutes: 0 },
            { tag: "full-width digits", text: "\uff11\uff15", minutes: 0 },
            { tag: "nan", text: "nan", minutes: 0 },
            { tag: "NaN", text: "NaN", minutes: 0 },
            { tag: "signed nan", text: "-NAN", minutes: 0 },
            { tag: "inf", text: "inf", minutes: 2147483647 },
            { tag: "plus INF", text: "+INF", minutes: 2147483647 },
            { tag: "Infinity", text: "Infinity", minutes: 2147483647 },
            { tag: "minus infinity", text: "-infinity", minutes: -2147483648 },
            { tag: "cut-off word", text: "infinit", minutes: 0 },
            { tag: "word too long", text: "infinityy", minutes: 0 },
            { tag: "largest", text: "2147483647", minutes: 2147483647 },
            { tag: "one past the largest", text: "2147483648", minutes: 2147483647 },
            { tag: "just below the next", text: "2147483647.9", minutes: 2147483647 },
            { tag: "far past the largest", text: "99999999999", minutes: 2147483647 },
            { tag: "smallest", text: "-2147483648", minutes: -2147483648 },
            { tag: "one past the smallest", text: "-2147483649", minutes: -2147483648 },
            { tag: "far past the smallest", text: "-99999999999", minutes: -2147483648 },
            { tag: "beyond a double", text: "1e400", minutes: 2147483647 },
            { tag: "below a double", text: "1e-400", minutes: 0 },
        ]
    }
    function test_duration_parse(data) {
        const s = make()
        const field = child(s, "break_time_field")
        mouseClick(field)
        field.selectAll()
        // pasted: one change of the whole text, saved once
        probe.set_clipboard(data.text)
        if (data.text === "")
            keyClick(Qt.Key_Delete)
        else
            keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(field.text, data.text, "the field keeps what the user entered")
        compare(SettingsData.break_time, data.minutes)
        compare(H.saves(probe).map(m => m.break_time), [data.minutes])
        // settings.json holds the number only, and reads back as it
        verify(probe.settings_file().endsWith(",\"break_time\":" + data.minutes + "}"), probe.settings_file())
        const stored = probe.stored()
        compare(stored.company_name, "Marker", "the file was read back, not refused")
        compare(stored.break_time, data.minutes)
    }

    function test_every_keystroke_saves() {
        const s = make()
        const field = child(s, "break_time_field")
        H.clear_field(test_case, field)
        keyClick("3")
        keyClick("0")
        compare(H.saves(probe).map(m => m.break_time), [0, 3, 30])
        compare(probe.stored().break_time, 30)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "", "an emptied field stays empty")
        compare(H.saves(probe).map(m => m.break_time), [0, 3, 30, 3, 0])
        // the field no longer follows the member once the user changed it
        SettingsData.break_time = 99
        compare(field.text, "")
    }

    function test_enter_and_leaving_do_not_save() {
        const s = make()
        const field = child(s, "break_time_field")
        mouseClick(field)
        keyClick(Qt.Key_End)
        keyClick("5")
        compare(H.saves(probe).length, 1)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        child(s, "count_break_combo").forceActiveFocus()
        verify(!field.activeFocus)
        compare(H.saves(probe).length, 1)
        compare(SettingsData.break_time, 155)
    }

    function test_accessibility() {
        const s = make()
        const expected_labels = ["Przerwy", "Przerwy wliczane do czasu pracy", "Czas trwania przerwy (min)",
            "Wyjścia służbowe wliczane do czasu pracy"]
        const header = child(s, "section_header")
        compare(probe.accessible(header).role, "StaticText")
        compare(probe.accessible(header).name, expected_labels[0])
        const rows = ["count_break_row", "break_time_row", "count_remote_row"]
        for (let i = 0; i < 3; ++i) {
            const a = probe.accessible(child(child(s, rows[i]), "row_label"))
            compare(a.role, "StaticText")
            compare(a.name, expected_labels[i + 1])
        }
        const combo = child(s, "count_break_combo")
        const ca = probe.accessible(combo)
        compare(ca.role, "ComboBox")
        compare(ca.name, "Tak", "the shown entry")
        // the reader's default action opens the list
        probe.accessible_action(combo, "Press")
        tryCompare(combo.popup, "opened", true)
        combo.popup.close()
        tryCompare(combo.popup, "visible", false)
        compare(probe.calls.length, 0, "opening the list saves nothing")

        // a screen reader setting the value counts as the user's change
        const field = child(s, "break_time_field")
        const fa = probe.accessible(field)
        compare(fa.role, "EditableText")
        compare(fa.value, "15")
        verify(probe.accessible_set_value(field, "45"))
        compare(field.text, "45")
        compare(SettingsData.break_time, 45)
        compare(H.saves(probe).map(m => m.break_time), [45])
        compare(probe.stored().break_time, 45)
    }

    function test_layout_data() {
        return [
            { tag: "page width", width: 780, height: 670 },
            { tag: "wide", width: 1000, height: 670 },
            { tag: "low: the header shrinks to its text", width: 780, height: 190 },
            { tag: "narrowest uncut", width: 454, height: 670 },
            { tag: "narrower: cells keep their minimums", width: 400, height: 670 },
        ]
    }
    function test_layout(data) {
        const s = make(data.width, data.height)
        const group = child(s, "break_group")
        const header = child(group, "section_header")
        const card = child(group, "section_card")
        const W = data.width
        compare([group.x, group.y, group.width], [10, 10, W - 20])
        compare(group.height, Math.min(data.height - 20, 194))
        compare([header.x, header.y], [0, 5])
        compare(header.width, W - 30)
        verify(header.height <= 50)
        verify(header.height >= header.implicitHeight)
        if (data.height >= 214)
            compare(header.height, 50, "a group at its full height gives the header 50")
        compare([card.x, card.y], [0, header.y + header.height + 10])
        compare([card.width, card.height], [W - 30, 124])
        const rows = ["count_break_row", "break_time_row", "count_remote_row"]
        for (let i = 0; i < 3; ++i) {
            const row = child(s, rows[i])
            compare(H.rect_in(row, card), [7, 7 + 40 * i, Math.max(W - 44, row.width), 30])
            const label = child(row, "row_label")
            const control = row.children[1]
            verify(label.width >= 240)
            verify(control.width >= 160)
            compare([label.x, label.y, label.height], [0, 0, 30])
            compare([control.x, control.y, control.height], [label.width + 10, 0, 30])
            if (W >= 454)
                verify(control.x + control.width <= W - 44 + 0.5, "the row fits")
            else
                compare([label.width, control.width], [240, 160])
        }
    }

    function test_colours() {
        const s = make()
        const header = child(s, "section_header")
        const card = child(s, "section_card")
        const label = child(child(s, "break_time_row"), "row_label")
        compare(String(header.color), "#000000")
        compare(String(label.color), "#000000")
        compare(String(card.color), "#7c7b71")
        compare(header.font.pixelSize, 14)
        compare(header.font.weight, Font.Bold)
        probe.use_dark(true)
        compare(String(header.color), "#e8e8e8")
        compare(String(label.color), "#e8e8e8")
        compare(String(card.color), "#292828")
        probe.use_dark(false)
        compare(String(card.color), "#7c7b71")
    }
}
