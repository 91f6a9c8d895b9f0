import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow

// Through the real shell handlers, the real database worker and the real
// recorder worker with a simulated recorder: cards added, assigned,
// unassigned and deleted on the page, and cards swiped at the recorder
// offered, added and assigned from the window's popups.
TestCase {
    id: test_case
    name: "TokensEndToEnd"
    when: windowShown

    property var win: null
    // Register reads every 100 ms, so the polling shows within a test's patience.
    readonly property int interval: 100

    // Snapshots as they land, and how many had landed when the database
    // worker answered the question settle() asks.
    SignalSpy {
        id: snapshots
        target: EventsData
        signalName: "events_changed"
    }
    property int snapshots_at_answer: -1
    Connections {
        target: EventsData.worker_tokens
        function onModelReset() {
            if (test_case.snapshots_at_answer < 0)
                test_case.snapshots_at_answer = snapshots.count
        }
    }
    // Until the database worker has carried out all that was sent so far and
    // its last snapshot has landed: it answers in order, and a worker's cards
    // are a question that changes nothing.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, 15000,
                  "the worker's answer and the snapshot after it")
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function page() { return child(win.contentItem, "tokens_page") }
    function new_popup() { return win.new_token_slot.popup }
    function assign_popup() { return win.assign_new_token_slot.popup }
    function type_into(field, text) {
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c === " " ? Qt.Key_Space : c)
    }
    function pick(picker, name) {
        const index = picker.find(name)
        verify(index >= 0, name)
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        picker.currentIndex = index
        picker.activated(index)
        picker.popup.close()
        tryVerify(() => !picker.popup.visible)
    }
    // The register as stored, as the table's source shows it.
    function stored() {
        const out = []
        for (let r = 0; r < TokensData.tokens.row_count; ++r)
            out.push([TokensData.tokens.cell(r, 0), TokensData.tokens.cell(r, 1)])
        return out.sort()
    }
    function select(token) {
        for (let r = 0; r < TokensData.visible_tokens.row_count; ++r) {
            if (TokensData.visible_tokens.cell(r, 0) === token) {
                const view = child(page(), "table_view")
                tryVerify(() => view.cell_item(0, r) !== null)
                mouseClick(view.cell_item(0, r))
                compare(TokensData.selected_token_index, r)
                return
            }
        }
        fail("no row " + token)
    }
    function swipe(token) {
        recorder.swipe(token)
        tryVerify(() => new_popup() !== null && new_popup().opened, 5000, "popup for " + token)
        compare(child(new_popup().contentItem, "id_line").text, "ID: " + token)
        verify(!WindowData.register_polling)
    }
    // Until the recorder worker has handled every command sent to it so far.
    function recorder_answered() {
        const answers = recorder.recorder_answers()
        recorder.ask_recorder()
        tryVerify(() => recorder.recorder_answers() > answers, 15000, "the recorder worker's answer")
    }
    // Runs out after the polling, had it gone on, would have asked twice.
    Timer {
        id: two_ticks
        interval: 2 * test_case.interval
    }
    // No register read while the polling is paused: the reads asked for
    // before the pause are done first, then any asked for during two ticks
    // would be done before the worker answers.
    function verify_paused() {
        recorder_answered()
        const reads = recorder.register_reads()
        two_ticks.start()
        tryVerify(() => !two_ticks.running, 15000)
        recorder_answered()
        compare(recorder.register_reads(), reads)
    }
    function verify_polling() {
        verify(WindowData.register_polling)
        const reads = recorder.register_reads()
        tryVerify(() => recorder.register_reads() >= reads + 2, 5000, "the recorder is read again")
    }

    function initTestCase() {
        failOnWarning(/.?/)
        // the worker's first snapshot replaces the initial table: an empty register
        tryVerify(() => TokensData.tokens.row_count === 0, 10000)
        WorkersData.add_worker("Jan", "Kowalski", "Kierowca", "Transport")
        WorkersData.add_worker("Anna", "Nowak", "Kowal", "Produkcja")
        tryVerify(() => TokensData.assign_worker_names.count === 2, 10000)
        WindowData.register_interval = interval
        const component = Qt.createComponent("qrc:/AppWindow/MainWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        win.visible = true
        tryCompare(win, "visible", true)
        WindowData.current_page = Page.Tokens
        tryVerify(() => findChild(win.contentItem, "tokens_page") !== null)
        waitForRendering(win.contentItem)
        // the recorder is found and read once a second... here every 100 ms
        tryVerify(() => recorder.register_reads() > 2, 10000)
    }
    function cleanupTestCase() {
        win.destroy()
        wait(0)
    }
    function init() {
        failOnWarning(/.?/)
    }

    function test_1_card_by_hand() {
        mouseClick(child(page(), "add_button"))
        let dialog = page().add_dialog
        const field = child(dialog.contentItem, "token_field")
        // small letters and other characters: only hex digits get in
        type_into(field, "04a1-b2 c3zd4")
        compare(field.text, "04a1b2c3d4")
        pick(child(dialog.contentItem, "worker_picker"), "Anna Nowak")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(page().add_dialog, null)
        tryVerify(() => stored().length === 1, 10000)
        compare(stored(), [["04A1B2C3D4", "Anna Nowak"]])
        compare(TokensData.visible_tokens.row_count, 1)

        // refused: an empty number, and one the register holds in any case
        mouseClick(child(page(), "add_button"))
        dialog = page().add_dialog
        mouseClick(child(dialog.contentItem, "confirm_button"))
        verify(dialog.opened)
        compare(child(dialog.contentItem, "token_row").border.color, "#ff5722")
        type_into(child(dialog.contentItem, "token_field"), "04A1b2C3d4")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        verify(dialog.opened)
        // too long: the field stops at twelve
        type_into(child(dialog.contentItem, "token_field"), "0123456789ABCDEF")
        compare(child(dialog.contentItem, "token_field").text, "0123456789AB")
        mouseClick(child(dialog.contentItem, "cancel_button"))
        settle()
        compare(stored(), [["04A1B2C3D4", "Anna Nowak"]])
    }

    function test_2_unassign_assign_delete() {
        select("04A1B2C3D4")
        const button = child(page(), "assign_button")
        compare(button.text, "Usuń przypisanie")
        mouseClick(button)
        tryVerify(() => stored()[0][1] === "", 10000)
        compare(stored(), [["04A1B2C3D4", ""]])

        select("04A1B2C3D4")
        compare(button.text, "Przypisz")
        mouseClick(button)
        const dialog = page().assign_dialog
        compare(child(dialog.contentItem, "token_field").text, "04A1B2C3D4")
        pick(child(dialog.contentItem, "worker_picker"), "Jan Kowalski")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        tryVerify(() => stored()[0][1] === "Jan Kowalski", 10000)

        select("04A1B2C3D4")
        mouseClick(child(page(), "delete_button"))
        compare(child(page().delete_dialog.contentItem, "token_text").text, "04A1B2C3D4")
        mouseClick(child(page().delete_dialog.contentItem, "confirm_button"))
        tryVerify(() => stored().length === 0, 10000)
    }

    function test_3_card_read_at_the_recorder() {
        swipe("0A0B0C0D0E")
        verify_paused()
        mouseClick(child(new_popup().contentItem, "add_assign_button"))
        compare(new_popup(), null)
        tryVerify(() => assign_popup() !== null && assign_popup().opened)
        verify_polling()
        // the card is stored at once, without a worker
        tryVerify(() => stored().length === 1, 10000)
        compare(stored(), [["0A0B0C0D0E", ""]])
        const popup = assign_popup()
        compare(child(popup.contentItem, "token_text").text, "0A0B0C0D0E")
        mouseClick(child(popup.contentItem, "confirm_button"))
        verify(popup.opened)
        pick(child(popup.contentItem, "worker_picker"), "Anna Nowak")
        mouseClick(child(popup.contentItem, "confirm_button"))
        compare(assign_popup(), null)
        tryVerify(() => stored()[0][1] === "Anna Nowak", 10000)
        // the page shows it too
        compare(TokensData.visible_tokens.cell(0, 0), "0A0B0C0D0E")

        // a card the register holds is not offered again
        recorder.swipe("0A0B0C0D0E")
        const reads = recorder.register_reads()
        tryVerify(() => recorder.register_reads() >= reads + 3, 5000)
        compare(new_popup(), null)
        verify(WindowData.register_polling)
    }

    function test_4_left_alone_then_offered_again() {
        swipe("1111111111")
        mouseClick(child(new_popup().contentItem, "ignore_button"))
        compare(new_popup(), null)
        verify_polling()
        compare(stored().map(r => r[0]), ["0A0B0C0D0E"])
        // read again later: offered again, and added alone this time
        swipe("1111111111")
        mouseClick(child(new_popup().contentItem, "add_button"))
        verify_polling()
        tryVerify(() => stored().length === 2, 10000)
        compare(stored(), [["0A0B0C0D0E", "Anna Nowak"], ["1111111111", ""]])
    }

    function test_5_second_card_during_an_assignment() {
        swipe("2222222222")
        mouseClick(child(new_popup().contentItem, "add_assign_button"))
        tryVerify(() => assign_popup() !== null && assign_popup().opened)
        const popup = assign_popup()
        pick(child(popup.contentItem, "worker_picker"), "Jan Kowalski")
        // meanwhile the recorder reads another unknown card
        swipe("3333333333")
        verify_paused()
        compare(child(popup.contentItem, "token_text").text, "2222222222")
        mouseClick(child(new_popup().contentItem, "ignore_button"))
        verify_polling()
        mouseClick(child(popup.contentItem, "confirm_button"))
        tryVerify(() => stored().some(r => r[0] === "2222222222" && r[1] === "Jan Kowalski"), 10000)
        compare(stored().map(r => r[0]), ["0A0B0C0D0E", "1111111111", "2222222222"])
    }
}
