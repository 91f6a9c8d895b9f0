import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// The window's message box, clicked and typed at on the real window: while
// it is shown nothing behind it acts; messages come one at a time.
TestCase {
    id: test_case
    name: "MessageBox"
    when: windowShown

    property var win: null
    property var box: null

    function init() {
        failOnWarning(/.?/)
        // No register ticks in the call log while a test runs.
        WindowData.register_interval = 3600000
        WindowData.current_page = Page.Workers
        WindowData.resume_polling()
        Theme.use_dark_scheme(false)
        while (Messages.shown !== "")
            Messages.dismiss()
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = createTemporaryObject(component, test_case)
        win.visible = true
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
        box = win.message_box
        call_log.clear()
    }

    function find(parent, name) {
        const item = findChild(parent, name)
        verify(item !== null, "no item " + name)
        return item
    }

    function tell(text) {
        Messages.tell(text)
        tryCompare(box, "opened", true)
        waitForRendering(box.contentItem)
    }

    function ok() {
        mouseClick(find(box.contentItem, "message_box_ok"))
    }

    function test_nothing_behind_the_box_takes_a_click() {
        const page = find(win.contentItem, "workers_page")
        tell("Nie wybrano żadnego pracownika.")
        mouseClick(find(win.contentItem, "nav_workers"))
        mouseClick(find(win.contentItem, "add_button"))
        mouseClick(find(win.contentItem, "nav_events"))
        compare(call_log.calls, [])
        compare(WindowData.current_page, Page.Workers)
        compare(page.add_dialog, null)
        verify(box.opened)

        ok()
        verify(!box.visible)
        compare(Messages.shown, "")
        mouseClick(find(win.contentItem, "nav_workers"))
        compare(call_log.calls, ["page_changed:0"])
        mouseClick(find(win.contentItem, "add_button"))
        verify(page.add_dialog !== null, "the page's button works again")
        page.add_dialog.close()
    }

    function test_keys_reach_the_box_only_data() {
        return [
            { tag: "Enter", key: Qt.Key_Enter },
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Escape", key: Qt.Key_Escape },
            { tag: "Space", key: Qt.Key_Space },
            { tag: "over a dialog", key: Qt.Key_Return, in_dialog: true },
        ]
    }
    function test_keys_reach_the_box_only(data) {
        let field = find(win.contentItem, "filter_field")
        if (data.in_dialog) {
            mouseClick(find(win.contentItem, "add_button"))
            const dialog = find(win.contentItem, "workers_page").add_dialog
            tryCompare(dialog, "opened", true)
            field = find(dialog.contentItem, "first_name_field")
        }
        mouseClick(field)
        verify(field.activeFocus)
        tell("Raport zapisano w pliku /tmp/r.pdf, ale nie udało się go otworzyć.")
        verify(find(box.contentItem, "message_box_ok").activeFocus)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_A)
        compare(field.text, "", "no key reaches the page behind the box")
        verify(box.opened)

        keyClick(data.key)
        verify(!box.visible)
        verify(field.activeFocus, "the focus is back where it was")
        keyClick(Qt.Key_B)
        compare(field.text, "b")
    }

    function test_messages_come_one_after_the_other() {
        const first = "Nie wykonano polecenia: dodanie pracownika. Błąd bazy danych: disk I/O error."
        const second = "Nie zapisano zdarzenia: takie zdarzenie jest już w bazie."
        tell(first)
        Messages.tell(second)
        Messages.tell(first)
        Messages.tell(second)
        compare(find(box.contentItem, "message_box_text").text, first)
        compare(Messages.waiting, 1, "each text is told once")

        ok()
        tryCompare(box, "opened", true)
        compare(find(box.contentItem, "message_box_text").text, second)
        compare(Messages.waiting, 0)
        ok()
        verify(!box.visible)
        compare(Messages.shown, "")
        // A text told again after its box was closed is news again.
        tell(first)
        compare(find(box.contentItem, "message_box_text").text, first)
    }

    function test_box_stays_above_a_dialog_opened_after_it() {
        tell("Nie wybrano żadnego pracownika.")
        WindowData.show_update_popup()
        const update = win.update_slot.popup
        tryCompare(update, "opened", true)
        const later = find(update.contentItem, "update_dismiss_button")
        // Its button lies below the box's card, on the window.
        const at = later.mapToItem(box.background, later.width / 2, later.height / 2)
        verify(at.y > box.background.height)
        mouseClick(later)
        verify(win.update_slot.shown, "the dialog under the box took no click")
        tryVerify(() => find(box.contentItem, "message_box_ok").activeFocus, 1000, "the box keeps the keyboard")

        // The dialog's card lies all around the box: the click reaches the box only when it is on top.
        ok()
        verify(!box.visible)
        verify(win.update_slot.shown, "the click went to the box only")
        mouseClick(later)
        verify(!win.update_slot.shown)
    }

    // A card read at a recorder opens its dialog, which asks for the keyboard.
    function test_box_keeps_the_keyboard_from_a_dialog_opened_after_it() {
        tell("Nie wybrano żadnego pracownika.")
        WindowData.show_new_token("04A1B2C3D4")
        const dialog = win.new_token_slot.popup
        tryCompare(dialog, "opened", true)
        tryVerify(() => find(box.contentItem, "message_box_ok").activeFocus, 1000, "the box keeps the keyboard")
        keyClick(Qt.Key_Space)
        verify(!box.visible)
        verify(win.new_token_slot.shown, "the key went to the box only")
        compare(call_log.calls, [])
    }

    function test_box_is_centred_and_wraps_a_long_text() {
        let text = "Raporty zapisano w folderze /home/biuro"
        for (let i = 0; i < 12; ++i)
            text += "/raporty_miesieczne"
        text += ", ale nie udało się otworzyć 8 z nich."
        tell(text)
        const card = box.background
        const centre = card.mapToItem(null, card.width / 2, card.height / 2)
        fuzzyCompare(centre.x, win.width / 2, 1)
        fuzzyCompare(centre.y, win.height / 2, 1)
        compare(box.width, 560)
        const message = find(box.contentItem, "message_box_text")
        verify(message.lineCount > 1)
        verify(message.contentWidth <= message.width)
        compare(message.Accessible.name, text)
        // The OK button closes the column at the card's right edge.
        const button = find(box.contentItem, "message_box_ok")
        const right = button.mapToItem(card, button.width, button.height)
        fuzzyCompare(right.x, card.width - 14, 1)
        fuzzyCompare(right.y, card.height - 14, 1)
    }

    function test_colours_follow_the_look() {
        tell("Nie wybrano żadnego pracownika.")
        const card = find(box.background, "dialog_card")
        const message = find(box.contentItem, "message_box_text")
        const title = find(box.contentItem, "dialog_frame_title")
        const button = find(box.contentItem, "message_box_ok")
        compare(title.text, "Temporion")
        compare([card.color, message.color, title.color], ["#f0ecd9", "#000000", "#000000"])
        // The button takes the window's palette, as every control does.
        compare(String(button.palette.button), String(win.palette.button))
        compare(String(button.palette.buttonText), "#000000")
        Theme.use_dark_scheme(true)
        compare([card.color, message.color, title.color], ["#252525", "#e8e8e8", "#e8e8e8"])
        compare(String(button.palette.button), "#3d3d3d")
        compare(String(button.palette.buttonText), "#e8e8e8")
    }
}
