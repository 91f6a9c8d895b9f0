import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import "dialog_helpers.js" as H

// The two popups of the main window for a card just read at a recorder:
// what each button sends and in which order, the register polling paused
// and resumed around them, and a second card that does not retarget an
// assignment already under way.
TestCase {
    id: test_case
    name: "NewTokenDialogs"
    when: windowShown

    property var win: null

    SignalSpy { id: activations; signalName: "activated" }

    function new_popup() { return win.new_token_slot.popup }
    function assign_popup() { return win.assign_new_token_slot.popup }
    function child(popup, name) {
        const item = findChild(popup.contentItem, name)
        verify(item !== null, name)
        return item
    }
    function pick(popup, index) {
        const picker = child(popup, "worker_picker")
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        picker.currentIndex = index
        picker.activated(index)
        picker.popup.close()
        tryVerify(() => !picker.popup.visible)
    }
    // The recorder reported a card the register does not hold.
    function card_read(token) {
        WindowData.show_new_token(token)
        tryVerify(() => new_popup() !== null && new_popup().opened)
        waitForRendering(win.contentItem)
    }

    function init() {
        failOnWarning(/.?/)
        // No register ticks while a test runs; the flag is what is watched.
        WindowData.register_interval = 3600000
        WindowData.resume_polling()
        probe.use_dark(false)
        probe.load_rows([["0A1B", "Jan Kowalski"]])
        probe.load_names(["Jan Kowalski", "Anna Nowak"])
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = createTemporaryObject(component, test_case)
        win.minimumWidth = 0
        win.minimumHeight = 0
        win.width = 1000
        win.height = 700
        win.visible = true
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
        probe.clear()
    }

    function test_new_card_popup_layout() {
        card_read("04A1B2C30D")
        const popup = new_popup()
        compare(popup.objectName, "new_token_dialog")
        compare(DeviceLinkData.new_token, "04A1B2C30D")
        verify(!WindowData.register_polling)
        // asked 420 x 420 and placed from that, shown as high as its rows
        compare([popup.x, popup.y, popup.width, popup.height], [290, 140, 420, 218])
        compare(child(popup, "dialog_header").title, "Wykryto nowy RFID")
        const rows = ["dialog_header", "id_line", "add_button", "add_assign_button", "ignore_button"]
        for (let k = 0; k < rows.length; ++k)
            compare(H.rect_in(popup, child(popup, rows[k])), { x: 14, y: 14 + 40 * k, width: 392, height: 30 })
        compare(child(popup, "id_line").text, "ID: 04A1B2C30D")
        compare([child(popup, "add_button").text, child(popup, "add_assign_button").text,
                 child(popup, "ignore_button").text],
                ["Dodaj RFID do bazy danych", "Dodaj RFID do bazy danych i przypisz", "Nic nie rób"])
        // the place was taken at opening
        win.width = 1200
        compare(popup.x, 290)
    }

    function test_new_card_popup_looks() {
        card_read("04A1B2C30D")
        const panel = findChild(new_popup().background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(child(new_popup(), "id_line").color, dark ? "#e8e8e8" : "#000000")
        }
    }

    function test_buttons_data() {
        return [
            { tag: "add", button: "add_button",
              calls: [["add_token", "04A1B2C30D", ""], ["notify_main_window"]], assign_shown: false },
            { tag: "add and assign", button: "add_assign_button",
              calls: [["add_token", "04A1B2C30D", ""], ["show_assign_new_token"], ["notify_main_window"]],
              assign_shown: true },
            { tag: "leave it", button: "ignore_button", calls: [["notify_main_window"]], assign_shown: false },
        ]
    }
    function test_buttons(data) {
        card_read("04A1B2C30D")
        const popup = new_popup()
        mouseClick(child(popup, data.button))
        compare(probe.calls, data.calls)
        verify(WindowData.register_polling)
        compare(new_popup(), null)
        tryVerify(() => !popup || !popup.visible)
        compare(assign_popup() !== null, data.assign_shown)
    }

    function test_popup_stays_until_a_button() {
        card_read("04A1B2C30D")
        keyClick(Qt.Key_Escape)
        mouseClick(win.contentItem, 5, 5)
        mouseClick(win.contentItem, 990, 690)
        verify(new_popup().opened)
        verify(!WindowData.register_polling)
        compare(probe.calls, [])
    }

    function test_second_card_replaces_the_popup() {
        card_read("04A1B2C30D")
        const first = new_popup()
        card_read("1111111111")
        const second = new_popup()
        verify(second !== first)
        tryVerify(() => !first || !first.visible)
        compare(child(second, "id_line").text, "ID: 1111111111")
        verify(!WindowData.register_polling)
        // the replaced popup did nothing of its own
        compare(probe.calls, [])
        mouseClick(child(second, "add_button"))
        compare(probe.calls, [["add_token", "1111111111", ""], ["notify_main_window"]])
    }

    function open_assign(token) {
        card_read(token)
        mouseClick(child(new_popup(), "add_assign_button"))
        tryVerify(() => assign_popup() !== null && assign_popup().opened)
        waitForRendering(win.contentItem)
        probe.clear()
        return assign_popup()
    }

    function test_assign_popup_layout() {
        const popup = open_assign("04A1B2C30D")
        compare(popup.objectName, "assign_new_token_dialog")
        compare([popup.x, popup.y, popup.width, popup.height], [330, 230, 340, 240])
        compare(child(popup, "dialog_header").title, "Przypisz RFID do pracownika")
        compare(H.rect_in(popup, child(popup, "dialog_header")), { x: 14, y: 14, width: 312, height: 30 })
        // the token box takes the height the fixed rows leave
        compare(H.rect_in(popup, child(popup, "token_row")), { x: 14, y: 54, width: 312, height: 88 })
        compare(H.rect_in(popup, child(popup, "worker_row")), { x: 14, y: 152, width: 312, height: 34 })
        compare(H.rect_in(popup, child(popup, "confirm_button")).y, 196)
        compare(H.rect_in(popup, child(popup, "cancel_button")).y, 196)
        const worker_label = findChild(child(popup, "worker_row"), "row_label")
        compare(worker_label.text, "Pracownik")
        compare(H.rect_in(popup, worker_label).width, 110)
        compare(H.rect_in(popup, child(popup, "worker_picker")), { x: 136, y: 154, width: 188, height: 30 })
        compare(child(popup, "worker_picker").displayText, "\u2014 wybierz pracownika \u2014")
        // label and number share the box's spare width equally, both centred in 84 px
        const label = findChild(child(popup, "token_row"), "row_label")
        const token = child(popup, "token_text")
        compare(label.text, "Token")
        compare(token.text, "04A1B2C30D")
        const l = H.rect_in(popup, label)
        const t = H.rect_in(popup, token)
        compare([l.y, l.height, t.y, t.height], [56, 84, 56, 84])
        compare(t.x, l.x + l.width + 10)
        fuzzyCompare(l.width - 110, t.width - token.implicitWidth, 1)
        compare(t.x + t.width, 324)
        compare([child(popup, "confirm_button").text, child(popup, "cancel_button").text], ["Przypisz", "Anuluj"])
    }

    function test_assign_popup_looks() {
        const popup = open_assign("04A1B2C30D")
        mouseClick(child(popup, "confirm_button"))
        const panel = findChild(popup.background, "dialog_card")
        for (const dark of [true, false]) {
            probe.use_dark(dark)
            compare(panel.color, dark ? "#252525" : "#f0ecd9")
            compare(child(popup, "token_text").color, dark ? "#e8e8e8" : "#000000")
            compare(child(popup, "worker_row").border.color, "#ff5722")
            compare(child(popup, "token_row").border.color, "#00000000")
        }
    }

    function test_keys_stay_with_the_assign_popup() {
        WindowData.current_page = Page.Tokens
        tryVerify(() => findChild(win.contentItem, "tokens_page") !== null)
        const field = findChild(win.contentItem, "filter_field")
        mouseClick(field)
        verify(field.activeFocus)
        open_assign("04A1B2C30D")
        verify(!field.activeFocus)
        keyClick("a")
        compare(field.text, "")
        // closing the last popup gives the keyboard back to where it was
        mouseClick(child(assign_popup(), "cancel_button"))
        tryVerify(() => field.activeFocus)
        WindowData.current_page = Page.Workers
    }

    function test_assign_needs_a_worker_and_a_pick_clears_the_mark() {
        const popup = open_assign("04A1B2C30D")
        mouseClick(child(popup, "confirm_button"))
        compare(probe.calls, [])
        verify(popup.opened)
        compare(child(popup, "worker_row").border.color, "#ff5722")
        pick(popup, 1)
        compare(child(popup, "worker_row").border.color, "#00000000")
        compare(child(popup, "worker_picker").displayText, "Anna Nowak")
        mouseClick(child(popup, "confirm_button"))
        compare(probe.calls, [["assign_token", "04A1B2C30D", "Anna Nowak"]])
        compare(assign_popup(), null)
        // assigning leaves the polling as the first popup left it
        verify(WindowData.register_polling)
    }

    // A letter typed into the worker picker reaches the next name that
    // starts with it, however its letters are stored, namesakes each in
    // turn; the prompt is no name, the letter of the name shown does nothing.
    // The name is sent as stored.
    function test_assign_picker_typed_letters() {
        probe.load_names(H.typed_names)
        const popup = open_assign("04A1B2C30D")
        const picker = child(popup, "worker_picker")
        activations.target = picker
        activations.clear()
        picker.forceActiveFocus()
        for (const [typed, index, name, count] of [["j", 0, "Jan Kowalski", 1], ["J", 4, "Jan Kowalski", 2],
                                                   ...H.typed_steps(2)]) {
            probe.type_text(picker, typed)
            compare([picker.currentIndex, picker.displayText, activations.count], [index, name, count], typed)
        }
        mouseClick(child(popup, "confirm_button"))
        compare(probe.calls, [["assign_token", "04A1B2C30D", H.stored]])
    }

    function test_assign_without_workers() {
        probe.load_names([])
        const popup = open_assign("04A1B2C30D")
        compare(child(popup, "worker_picker").count, 0)
        mouseClick(child(popup, "confirm_button"))
        mouseClick(child(popup, "confirm_button"))
        compare(probe.calls, [])
        compare(child(popup, "worker_picker").displayText, "\u2014 wybierz pracownika \u2014")
        mouseClick(child(popup, "cancel_button"))
        compare(assign_popup(), null)
        compare(probe.calls, [])
    }

    function test_second_card_does_not_retarget_the_assignment() {
        const popup = open_assign("04A1B2C30D")
        pick(popup, 0)
        // polling runs again: the recorder reads another unknown card
        card_read("2222222222")
        compare(DeviceLinkData.new_token, "2222222222")
        verify(!WindowData.register_polling)
        compare(child(popup, "token_text").text, "04A1B2C30D")
        verify(assign_popup() === popup)
        // the second card's popup comes first; once it is answered the
        // assignment goes on with the first card
        compare(child(new_popup(), "id_line").text, "ID: 2222222222")
        mouseClick(child(new_popup(), "add_button"))
        verify(WindowData.register_polling)
        mouseClick(child(popup, "confirm_button"))
        compare(probe.calls, [["add_token", "2222222222", ""], ["notify_main_window"],
                              ["assign_token", "04A1B2C30D", "Jan Kowalski"]])
        compare(assign_popup(), null)
    }

    function test_assign_popup_opened_again_starts_afresh() {
        const popup = open_assign("04A1B2C30D")
        mouseClick(child(popup, "confirm_button"))
        WindowData.open_assign_new_token_dialog()
        const again = assign_popup()
        verify(again !== popup)
        tryVerify(() => !popup || !popup.visible)
        compare(child(again, "worker_row").border.color, "#00000000")
        compare(child(again, "worker_picker").displayText, "\u2014 wybierz pracownika \u2014")
        keyClick(Qt.Key_Escape)
        mouseClick(win.contentItem, 5, 5)
        verify(again.opened)
    }
}
