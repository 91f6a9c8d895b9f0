import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The page inside the real main window: absent until "Tokeny" is chosen,
// kept while chosen again, built afresh after another page (in the look of
// the moment), and its dialog gone with it.
TestCase {
    id: test_case
    name: "TokensPageContainer"
    when: windowShown

    property var window: null

    function page() {
        return findChild(window.contentItem, "tokens_page")
    }
    function show_tokens() {
        WindowData.current_page = Page.Tokens
        tryVerify(() => page() !== null)
        return page()
    }
    function type_into(field, text) {
        field.text = text
        field.textEdited()
    }

    function init() {
        failOnWarning(/.?/)
        WindowData.register_interval = 3600000
        WindowData.current_page = Page.Workers
        probe.use_dark(false)
        TokensData.token_filter = ""
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", "Łukasz Żak"]])
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1200, height: 900 })
        verify(window !== null)
        probe.clear()
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_absent_until_chosen() {
        compare(page(), null)
        const p = show_tokens()
        compare(p.parent.objectName, "tokens_container")
        // building the page sends nothing and asks for nothing
        compare(probe.calls, [])
        // beside the 200 px navigation, 20 px below the top, down to the bottom
        const at = p.mapToItem(window.contentItem, 0, 0)
        compare([at.x, at.y, p.width, p.height], [200, 20, 800, 880])
    }

    function test_page_switches() {
        const first = show_tokens()
        const field = findChild(first, "filter_field")
        type_into(field, "ff")
        compare(TokensData.visible_tokens.row_count, 1)
        findChild(first, "tokens_table").row_chosen(0)
        compare(TokensData.selected_token_index, 0)

        // choosing the shown page again keeps it, with what was typed
        WindowData.current_page = Page.Tokens
        compare(page(), first)
        compare(field.text, "ff")

        WindowData.current_page = Page.Events
        tryVerify(() => page() === null)
        // cards changed meanwhile reach the next page
        probe.load_rows([["0A1B", "Jan Kowalski"], ["0C2D", ""], ["FF00", "Łukasz Żak"], ["FF01", ""]])
        probe.clear()

        const again = show_tokens()
        verify(again !== first)
        compare(probe.calls, [])
        compare(findChild(again, "filter_field").text, "")
        compare(findChild(again, "tokens_table").current_row, -1)
        compare(TokensData.selected_token_index, -1)
        // the globals kept the filter: the rows are still those it lets through
        compare(TokensData.token_filter, "ff")
        compare(TokensData.visible_tokens.row_count, 2)
        // editing the field again shows every card
        type_into(findChild(again, "filter_field"), "")
        compare(TokensData.visible_tokens.row_count, 4)
    }

    function test_look_after_a_switch_data() {
        return [{ tag: "dark", dark: true }, { tag: "light", dark: false }]
    }
    function test_look_after_a_switch(data) {
        probe.use_dark(!data.dark)
        show_tokens()
        WindowData.current_page = Page.Workers
        tryVerify(() => page() === null)
        probe.use_dark(data.dark)
        const p = show_tokens()
        compare(findChild(p, "toolbar_panel").color, data.dark ? "#292828" : "#7c7b71")
        compare(findChild(p, "filter_label").color, data.dark ? "#e8e8e8" : "#000000")
        tryVerify(() => Qt.colorEqual(findChild(p, "filter_field").palette.base, data.dark ? "#262626" : "#ffffff"))
        tryVerify(() => Qt.colorEqual(findChild(p, "add_button").palette.button, data.dark ? "#3d3d3d" : "#ededed"))
        // and a dialog opened on it
        const dialog = p.open_add_dialog()
        compare(findChild(dialog.background, "dialog_card").color, data.dark ? "#252525" : "#f0ecd9")
        tryVerify(() => Qt.colorEqual(findChild(dialog.contentItem, "token_field").palette.base,
                                      data.dark ? "#262626" : "#ffffff"))
        dialog.close()
    }

    function test_dialog_goes_with_the_page() {
        const dialog = show_tokens().open_add_dialog()
        verify(dialog.opened)
        WindowData.current_page = Page.Workers
        tryVerify(() => page() === null)
        tryVerify(() => findChild(window.contentItem, "add_token_dialog") === null)
    }
}
