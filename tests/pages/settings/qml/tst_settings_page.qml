import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import AppWindow
import Pages.Settings

// The page frame: one 700 px tab widget at least 780 px wide at the page's
// left edge, four categories that all exist while the page does, switched
// by click, keyboard and screen reader.
TestCase {
    id: test_case
    name: "SettingsPage"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    readonly property var titles: ["System", "Czas pracy", "Raporty", "O programie"]
    readonly property var views: ["system_view", "break_view", "company_view", "about_view"]

    Component { id: page_component; SettingsPage {} }

    function make_page(w, h) {
        const page = createTemporaryObject(page_component, test_case, { width: w || 1000, height: h || 780 })
        verify(page !== null)
        waitForRendering(page)
        return page
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function tab(page, i) { return child(page, "settings_tab_" + i) }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        SettingsData.company_name = "Firma"
        probe.clear()
    }

    function test_frame_data() {
        return [
            { tag: "wider page: room stays right of the column", width: 1000, height: 780 },
            { tag: "narrower page: the column keeps 780", width: 600, height: 780 },
            { tag: "lower page: the column keeps 700", width: 800, height: 500 },
        ]
    }
    function test_frame(data) {
        const page = make_page(data.width, data.height)
        const column = child(page, "settings_column")
        const bar = child(page, "settings_tab_bar")
        const contents = child(page, "settings_contents")
        compare(page.Layout.minimumWidth, 780)
        compare(page.Layout.minimumHeight, 700)
        compare([column.x, column.y, column.width, column.height], [0, 0, 780, 700])
        compare([bar.x, bar.y, bar.width], [0, 0, 780])
        verify(bar.height > 0)
        compare([contents.x, contents.y, contents.width, contents.height], [0, bar.height, 780, 700 - bar.height])
        // the four tabs side by side in one row, in order
        for (let i = 0; i < 4; ++i) {
            compare(tab(page, i).text, titles[i])
            if (i > 0)
                verify(tab(page, i).x >= tab(page, i - 1).x + tab(page, i - 1).width - 1)
            compare(tab(page, i).y, 0)
        }
        // every section gets the whole content area, and nothing scrolls
        for (let i = 0; i < 4; ++i) {
            page.current_tab = i
            const content = child(page, views[i])
            compare([content.x, content.y, content.width, content.height], [0, 0, 780, 700 - bar.height])
            const view = content.view
            compare([view.width, view.height], [780, 700 - bar.height])
            compare([view.availableWidth, view.availableHeight], [780, 700 - bar.height])
            const section = view.contentChildren[0]
            compare([section.x, section.y, section.width, section.height], [0, 0, 780, 700 - bar.height])
            compare(view.contentItem.contentWidth, view.contentItem.width)
            compare(view.contentItem.contentHeight, view.contentItem.height)
            verify(!view.ScrollBar.vertical.visible || view.ScrollBar.vertical.size >= 1)
            verify(!view.ScrollBar.horizontal.visible || view.ScrollBar.horizontal.size >= 1)
        }
    }

    function test_opens_on_system_with_every_category_built() {
        const page = make_page()
        compare(page.current_tab, 0)
        for (let i = 0; i < 4; ++i)
            compare(child(page, views[i]).visible, i === 0)
        // hidden categories exist with their sections
        child(page, "general_settings_panel")
        child(page, "break_settings_section")
        child(page, "company_data_section")
        child(page, "about_section")
        compare(probe.calls.length, 0, "showing the values saves nothing")
    }

    function test_click_switches_and_keeps_what_was_typed() {
        const page = make_page()
        mouseClick(tab(page, 2))
        compare(page.current_tab, 2)
        compare(child(page, "company_view").visible, true)
        compare(child(page, "system_view").visible, false)
        const field = child(page, "company_name_field")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick("X")
        compare(field.text, "X")
        const saves = probe.count("save_settings")
        const field_before = field

        mouseClick(tab(page, 1))
        compare(page.current_tab, 1)
        mouseClick(tab(page, 2))
        compare(child(page, "company_name_field"), field_before, "a tab switch rebuilds nothing")
        compare(field.text, "X")
        compare(probe.count("save_settings"), saves, "a tab switch saves nothing")
    }

    function test_the_wheel_over_the_tabs_steps_through_them() {
        const page = make_page()
        const bar = child(page, "settings_tab_bar")
        const over_tab = (i) => [tab(page, i).x + tab(page, i).width / 2, bar.height / 2]
        // one notch down: the next tab, wherever over the bar the pointer is
        mouseWheel(bar, over_tab(0)[0], over_tab(0)[1], 0, -120)
        compare(page.current_tab, 1)
        compare(child(page, "break_view").visible, true)
        mouseWheel(bar, bar.width - 5, bar.height / 2, 0, -120)
        compare(page.current_tab, 2)
        // it stops at the last tab
        mouseWheel(bar, over_tab(2)[0], over_tab(2)[1], 0, -120)
        compare(page.current_tab, 3)
        mouseWheel(bar, over_tab(3)[0], over_tab(3)[1], 0, -120)
        compare(page.current_tab, 3)
        // up goes back, and stops at the first
        for (const expected of [2, 1, 0, 0]) {
            mouseWheel(bar, over_tab(1)[0], over_tab(1)[1], 0, 120)
            compare(page.current_tab, expected)
        }
        // a sideways wheel steps too
        mouseWheel(bar, over_tab(0)[0], over_tab(0)[1], -120, 0)
        compare(page.current_tab, 1)
        // the keyboard's tab follows, so Tab lands on the tab shown
        compare(bar.focused_index, 1)
        // the wheel over the panel below is the panel's, not the tabs'
        const contents = child(page, "settings_contents")
        mouseWheel(contents, contents.width / 2, 40, 0, -120)
        compare(page.current_tab, 1)
    }

    // A touchpad sends many small deltas; a tab is one whole notch of them,
    // whichever way, as the toolkit's own tab bar counts.
    function test_the_wheel_steps_one_tab_per_whole_notch() {
        const page = make_page()
        const bar = child(page, "settings_tab_bar")
        const x = tab(page, 1).x + tab(page, 1).width / 2
        const wheel = (dx, dy) => mouseWheel(bar, x, bar.height / 2, dx, dy)

        // seven eighths of a notch move nothing; the eighth small step does
        for (let i = 0; i < 7; ++i) {
            wheel(0, -15)
            compare(page.current_tab, 0, "after " + (i + 1) + " small steps")
        }
        wheel(0, -15)
        compare(page.current_tab, 1)
        // nothing was left over from that notch: two of 40 are not a notch
        wheel(0, -40)
        wheel(0, -40)
        compare(page.current_tab, 1)
        wheel(0, -40)
        compare(page.current_tab, 2)
        // a part turn down, then a whole notch up: one tab back, the part
        // turn not spent against it
        wheel(0, -90)
        compare(page.current_tab, 2)
        wheel(0, 120)
        compare(page.current_tab, 1)
        // a large delta is a step per notch, and stops at the last tab
        wheel(0, -240)
        compare(page.current_tab, 3)
        wheel(0, -360)
        compare(page.current_tab, 3)
        compare(bar.focused_index, 3)
        // turns past the end owe nothing: the next notch back steps back
        wheel(0, 60)
        compare(page.current_tab, 3)
        wheel(0, 60)
        compare(page.current_tab, 2)
        // sideways small steps add up the same way
        wheel(30, 0)
        wheel(30, 0)
        wheel(30, 0)
        compare(page.current_tab, 2)
        wheel(30, 0)
        compare(page.current_tab, 1)
        wheel(0, 480)
        compare(page.current_tab, 0)
        compare(bar.focused_index, 0)
    }

    function test_keyboard() {
        const page = make_page()
        const bar = child(page, "settings_tab_bar")
        mouseClick(tab(page, 0))
        verify(tab(page, 0).activeFocus)

        // Right moves the keyboard's tab, not the shown category
        keyClick(Qt.Key_Right)
        verify(tab(page, 1).activeFocus)
        compare(page.current_tab, 0)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        verify(tab(page, 3).activeFocus, "no wrap past the last tab")
        compare(page.current_tab, 0)
        // Return chooses on press
        keyPress(Qt.Key_Return)
        compare(page.current_tab, 3)
        keyRelease(Qt.Key_Return)

        keyClick(Qt.Key_Left)
        verify(tab(page, 2).activeFocus)
        // Space chooses on release
        keyPress(Qt.Key_Space)
        compare(page.current_tab, 3)
        keyRelease(Qt.Key_Space)
        compare(page.current_tab, 2)

        for (let i = 0; i < 5; ++i)
            keyClick(Qt.Key_Left)
        verify(tab(page, 0).activeFocus, "no wrap past the first tab")
        compare(bar.focused_index, 0)
        compare(page.current_tab, 2)

        // the tab bar is one stop for the Tab key
        keyClick(Qt.Key_Tab)
        for (let i = 0; i < 4; ++i)
            verify(!tab(page, i).activeFocus)
    }

    function test_accessibility() {
        const page = make_page()
        const bar = probe.accessible(child(page, "settings_tab_bar"))
        compare(bar.role, "PageTabList")
        for (let i = 0; i < 4; ++i) {
            const a = probe.accessible(tab(page, i))
            compare(a.role, "PageTab")
            compare(a.name, titles[i])
            compare(a.selectable, true)
            compare(a.selected, i === 0, "selected: the current tab")
        }
        // The default action selects the tab, as a click does. This Qt's
        // bridge does not list it for the tab role, but carries it out.
        probe.accessible_action(tab(page, 3), "Press")
        compare(page.current_tab, 3)
        compare(probe.accessible(tab(page, 3)).selected, true)
        compare(probe.accessible(tab(page, 0)).selected, false)
        probe.accessible_action(tab(page, 1), "Press")
        compare(page.current_tab, 1)
        // each content is a tab panel named after its tab, hidden ones too
        for (let i = 0; i < 4; ++i) {
            const a = probe.accessible(child(page, views[i]))
            compare(a.role, "PropertyPage")
            compare(a.name, titles[i])
        }
        compare(probe.calls.length, 0)
    }
}
