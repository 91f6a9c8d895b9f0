import QtQuick
import QtTest
import AppWindow
import Pages.Settings
import "settings_helpers.js" as H

// The About section: the title, the running version and the maker's block
// as plain text lines, 8 px apart with the two wider gaps.
TestCase {
    id: test_case
    name: "AboutSection"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    readonly property var lines: ["about_title", "about_version", "about_tagline", "about_company", "about_address",
        "about_contact", "about_phone", "about_email", "about_web"]

    Component { id: section_component; AboutSection {} }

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
        AppUpdateData.app_version = "4.0.1"
    }

    function test_texts() {
        const s = make()
        compare(child(s, "about_title").text, "Temporion")
        compare(child(s, "about_title").font.pixelSize, 18)
        compare(child(s, "about_title").font.weight, Font.Bold)
        compare(child(s, "about_version").text, "Wersja: 4.0.1")
        compare(child(s, "about_tagline").font.weight, Font.Bold)
        compare(child(s, "about_contact").text, "Kontakt")
        compare(child(s, "about_contact").font.weight, Font.Bold)
        verify(child(s, "about_phone").text.startsWith("Tel: "))
        verify(child(s, "about_email").text.startsWith("E-mail: "))
        verify(child(s, "about_web").text.startsWith("WWW: "))
        for (const name of ["about_version", "about_company", "about_address", "about_phone"])
            compare(child(s, name).font.weight, Font.Normal, name)
        // the version line follows the global
        AppUpdateData.app_version = "4.1.0"
        compare(child(s, "about_version").text, "Wersja: 4.1.0")
        AppUpdateData.app_version = ""
        compare(child(s, "about_version").text, "Wersja: ")
    }

    function test_layout() {
        const s = make(780, 670)
        let previous = null
        const gaps = []
        for (const name of lines) {
            const line = child(s, name)
            const r = H.rect_in(line, s)
            compare(r[0], 20, name)
            compare(r[2], 780 - 40, name)
            compare(line.height, line.implicitHeight, name)
            if (previous !== null) {
                const p = H.rect_in(previous, s)
                gaps.push(r[1] - (p[1] + p[3]))
            }
            previous = line
        }
        compare(H.rect_in(child(s, "about_title"), s)[1], 20)
        compare(gaps, [8, 26, 8, 8, 22, 8, 8, 8])
        // the rest of the height stays empty below the last line
        const web = H.rect_in(child(s, "about_web"), s)
        verify(web[1] + web[3] < 670)
    }

    function test_colours() {
        const s = make()
        for (const name of lines)
            compare(String(child(s, name).color), "#000000", name)
        probe.use_dark(true)
        for (const name of lines)
            compare(String(child(s, name).color), name === "about_version" ? "#9e9e9e" : "#e8e8e8", name)
    }

    function test_plain_text_only() {
        const s = make()
        for (const name of lines) {
            const a = probe.accessible(child(s, name))
            compare(a.role, "StaticText", name)
            compare(a.name, child(s, name).text, name)
        }
        // the spacers are not there for a screen reader
        compare(child(s, "about_spacer_1").Accessible.ignored, true)
        compare(child(s, "about_spacer_2").Accessible.ignored, true)
        compare([child(s, "about_spacer_1").height, child(s, "about_spacer_2").height], [10, 6])
        // nothing takes a click or the keyboard focus
        mouseClick(child(s, "about_email"))
        mouseClick(child(s, "about_web"))
        verify(!s.activeFocus)
        for (const name of lines)
            verify(!child(s, name).activeFocus)
    }
}
