import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Settings
import "settings_helpers.js" as H

// The company details: each change of a field stores the whole text as
// typed and saves settings.json once; the logo is never touched.
TestCase {
    id: test_case
    name: "CompanyData"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    readonly property var fields: ["company_name_field", "company_addr_field", "company_tin_field"]
    readonly property var members: ["company_name", "company_addr", "company_tin"]

    Component { id: section_component; CompanyDataSection {} }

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
        SettingsData.company_name = ""
        SettingsData.company_addr = "ul. Polna 1"
        SettingsData.company_tin = "PL 123-456"
        SettingsData.company_logo = "company_image.png"
        SettingsData.break_time = 15
        probe.clear()
    }

    function test_shows_the_members() {
        const s = make()
        const name = child(s, "company_name_field")
        compare(name.text, "")
        compare(name.placeholderText, "Nazwa firmy")
        compare(child(s, "company_addr_field").text, "ul. Polna 1")
        compare(child(s, "company_addr_field").placeholderText, "Adres firmy")
        compare(child(s, "company_tin_field").text, "PL 123-456")
        compare(child(s, "company_tin_field").placeholderText, "NIP")
        SettingsData.company_name = "Nowa"
        compare(name.text, "Nowa", "follows the member until the user types")
        compare(probe.calls.length, 0, "showing the values saves nothing")
    }

    function test_each_field_stores_its_member_data() {
        return [0, 1, 2].map(i => ({ tag: members[i], field: fields[i], member: members[i] }))
    }
    function test_each_field_stores_its_member(data) {
        const s = make()
        const field = child(s, data.field)
        H.clear_field(test_case, field)
        probe.clear()
        H.type_text(test_case, "Kowal")
        // one save per keystroke, each with the text so far
        compare(H.saves(probe).map(m => m[data.member]), ["K", "Ko", "Kow", "Kowa", "Kowal"])
        compare(SettingsData[data.member], "Kowal")
        compare(probe.stored()[data.member], "Kowal")
        // the other members and the logo are written back unchanged
        const last = H.saves(probe)[4]
        for (const m of members)
            if (m !== data.member)
                compare(last[m], SettingsData[m])
        compare(probe.stored().company_logo, "company_image.png")
        compare(probe.count("choose_company_logo"), 0)
        // and the field no longer follows the member
        SettingsData[data.member] = "z zewnątrz"
        compare(field.text, "Kowal")
    }

    function test_single_letter_and_placeholder() {
        const s = make()
        const field = child(s, "company_name_field")
        mouseClick(field)
        keyClick("A")
        compare(SettingsData.company_name, "A")
        compare(H.saves(probe).length, 1)
        compare(probe.stored().company_name, "A")
        keyClick(Qt.Key_Backspace)
        compare(SettingsData.company_name, "")
        compare(H.saves(probe).length, 2)
        compare(probe.stored().company_name, "")
        compare(field.text, "")
        compare(field.placeholderText, "Nazwa firmy")
    }

    function test_paste_saves_once_with_the_whole_text() {
        const s = make()
        const field = child(s, "company_addr_field")
        mouseClick(field)
        field.selectAll()
        const text = "  Zakład Produkcyjny \"Łódź\" Sp. z o.o., ul. Długa 15/17\\b  "
        probe.set_clipboard(text)
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(H.saves(probe).map(m => m.company_addr), [text], "blanks and quotes kept as typed")
        compare(probe.stored().company_addr, text)
    }

    function test_tax_number_takes_any_text() {
        const s = make()
        const field = child(s, "company_tin_field")
        H.clear_field(test_case, field)
        H.type_text(test_case, "PL 77-A ")
        compare(SettingsData.company_tin, "PL 77-A ")
        compare(probe.stored().company_tin, "PL 77-A ")
        verify(!field.readOnly)
        compare(field.echoMode, TextInput.Normal)
        compare(field.maximumLength, 32767, "no limit of our own")
    }

    function test_enter_and_leaving_do_not_save() {
        const s = make()
        const field = child(s, "company_tin_field")
        mouseClick(field)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        child(s, "company_name_field").forceActiveFocus()
        verify(!field.activeFocus)
        compare(probe.calls.length, 0)
    }

    function test_context_menu_cut_saves() {
        const s = make()
        const field = child(s, "company_addr_field")
        mouseClick(field)
        field.selectAll()
        field.cut_selection()
        compare(SettingsData.company_addr, "")
        compare(H.saves(probe).length, 1)
        field.paste_clipboard()
        compare(SettingsData.company_addr, "ul. Polna 1")
        compare(H.saves(probe).length, 2)
    }

    function test_accessibility() {
        const s = make()
        const header = child(s, "section_header")
        compare(probe.accessible(header).role, "StaticText")
        compare(probe.accessible(header).name, "Dane firmy")
        const labels = ["Nazwa", "Adres", "NIP"]
        const rows = ["company_name_row", "company_addr_row", "company_tin_row"]
        for (let i = 0; i < 3; ++i) {
            const label = probe.accessible(child(child(s, rows[i]), "row_label"))
            compare(label.role, "StaticText")
            compare(label.name, labels[i])
            const field = probe.accessible(child(s, fields[i]))
            compare(field.role, "EditableText")
        }
        compare(probe.accessible(child(s, "company_addr_field")).value, "ul. Polna 1")
        compare(probe.accessible(child(s, "company_tin_field")).description, "NIP")
        // a screen reader setting the value counts as typing
        const tin = child(s, "company_tin_field")
        verify(probe.accessible_set_value(tin, "PL0000000000"))
        compare(tin.text, "PL0000000000")
        compare(SettingsData.company_tin, "PL0000000000")
        compare(H.saves(probe).length, 1)
        compare(probe.stored().company_tin, "PL0000000000")
    }

    function test_layout_data() {
        return [
            { tag: "page width", width: 780, height: 670 },
            { tag: "low", width: 780, height: 200 },
            { tag: "narrowest uncut", width: 454, height: 670 },
            { tag: "narrower: cells keep their minimums", width: 400, height: 670 },
        ]
    }
    function test_layout(data) {
        const s = make(data.width, data.height)
        const W = data.width
        const group = child(s, "company_group")
        const header = child(group, "section_header")
        const card = child(group, "section_card")
        compare([group.x, group.y, group.width], [10, 10, W - 20])
        compare(group.height, Math.min(data.height - 20, 194), "at most 194, so 214 of the section")
        compare([header.x, header.y, header.width], [0, 5, W - 30])
        verify(header.height <= 50)
        compare([card.x, card.y, card.width, card.height], [0, header.y + header.height + 10, W - 30, 124])
        const rows = ["company_name_row", "company_addr_row", "company_tin_row"]
        for (let i = 0; i < 3; ++i) {
            const row = child(s, rows[i])
            compare(H.rect_in(row, card), [7, 7 + 40 * i, Math.max(W - 44, row.width), 30])
            const label = child(row, "row_label")
            const field = child(s, fields[i])
            verify(label.width >= 240)
            verify(field.width >= 160)
            compare([label.y, label.height], [0, 30])
            compare([field.x, field.y, field.height], [label.width + 10, 0, 30])
            if (W < 454)
                compare([label.width, field.width], [240, 160])
        }
        if (W === 780) {
            // the name and address inputs prefer 400, the tax number 200; the rest is shared alike
            const share = (W - 44 - 10 - 240 - 400) / 2
            compare(child(s, "company_name_field").width, 400 + share)
            compare(child(s, "company_tin_field").width, 200 + (W - 44 - 10 - 240 - 200) / 2)
        }
    }

    function test_colours() {
        const s = make()
        const header = child(s, "section_header")
        const card = child(s, "section_card")
        const label = child(child(s, "company_tin_row"), "row_label")
        compare([String(header.color), String(label.color), String(card.color)], ["#000000", "#000000", "#7c7b71"])
        probe.use_dark(true)
        compare([String(header.color), String(label.color), String(card.color)], ["#e8e8e8", "#e8e8e8", "#292828"])
    }
}
