import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events

// Saves of the edit dialog through the real shell and the real database
// worker: a save that changes nothing on screen leaves the register as it
// was and says nothing, where resolving the shown texts again would not (a
// card shown as "--", a name two workers share, another program's lock); a
// real change of the same events is stored. Today is 15 January 2025.
TestCase {
    id: test_case
    name: "EditSavesEndToEnd"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    property Item page: null

    SignalSpy {
        id: snapshots
        target: EventsData
        signalName: "events_changed"
    }
    // How many snapshots had landed when the worker answered the question settle() asks.
    property int snapshots_at_answer: -1
    Connections {
        target: EventsData.worker_tokens
        function onModelReset() {
            if (test_case.snapshots_at_answer < 0)
                test_case.snapshots_at_answer = snapshots.count
        }
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    // The table as the page shows it now: [worker, card, date, kind, origin] per row.
    function shown() {
        const out = []
        for (let r = 0; r < EventsData.events.row_count; ++r)
            out.push([0, 1, 2, 3, 4].map(c => EventsData.events.cell(r, c)))
        return out
    }
    function row_at(date) {
        return shown().find(r => r[2] === date) || null
    }
    // Until the worker has posted everything asked for so far: it answers in
    // order, so a question that changes nothing (a worker's cards) comes back
    // after all that came before, and the loop head then posts the last snapshot.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, 15000,
                  "the worker's answer and the snapshot after it")
    }
    // Does what the user does, then asks the worker for its table: whatever
    // the action sent is handled, stored and told before that answer comes.
    function then_answered(action) {
        settle()
        action()
        snapshots.clear()
        EventsData.refresh_events()
        tryVerify(() => snapshots.count > 0, 15000)
        settle()
    }
    function select_row(date) {
        const row = shown().findIndex(r => r[2] === date)
        verify(row >= 0, date)
        const view = child(page, "table_view")
        view.positionViewAtRow(row, TableView.Contain)
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        compare(EventsData.selected_event_index, row)
    }
    function open_editor(date) {
        select_row(date)
        mouseClick(child(page, "edit_button"))
        const dialog = page.edit_event_popup
        verify(dialog !== null)
        tryVerify(() => dialog.opened)
        return dialog
    }
    function type_into(frame, text) {
        mouseClick(frame.field)
        frame.field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c)
    }
    // Saves, and the dialog is gone at once, whatever the worker then does.
    function save(dialog) {
        mouseClick(child(dialog.contentItem, "confirm_button"))
        compare(page.edit_event_popup, null)
    }

    function init() {
        failOnWarning(/.?/)
        page = createTemporaryObject(page_component, test_case, { width: 1000, height: 760 })
        waitForRendering(page)
    }

    function cleanup() {
        backend.release_write_lock()
    }

    function initTestCase() {
        tryVerify(() => EventsData.events.row_count === 0, 10000)
        WorkersData.add_worker("Piotr", "Kowalski", "Magazynier", "Magazyn")
        WorkersData.add_worker("Jan", "Kowalski", "Kierowca", "Transport")
        TokensData.add_token("04A1B2C3D4", "Jan Kowalski")
        // entered by hand for the driver, without a card, while his name was his own
        EventsData.add_event("Jan Kowalski", "--", "Start", "2025-01-13T08:00:00Z")
        backend.record_download("A4:CF:12:0B:3C:7E", 720, [
            ["2025-01-10T07:58:00Z", "Start", "RFID", "0000000000"],
            ["2025-01-10T16:02:00Z", "Stop", "RFID", "04A1B2C3D4"],
        ])
        // the storekeeper renamed: two workers now share the driver's name
        WorkersData.edit_worker("Piotr Kowalski", "Magazynier", "Magazyn", "Jan Kowalski", "Magazynier", "Magazyn")
        tryVerify(() => SettingsData.event_count === 3 && EventsData.worker_names.count === 3, 10000)
        WindowData.page_changed(Page.Events)
        tryVerify(() => shown().length === 3, 10000)
        settle()
        compare(shown(), [
            ["Jan Kowalski", "--", "PN 2025-01-13 08:00", "Wejście", "Dodane ręcznie"],
            ["Jan Kowalski", "04A1B2C3D4", "PT 2025-01-10 16:02", "Wyjście", "Rejestrator - USB"],
            ["", "--", "PT 2025-01-10 07:58", "Wejście", "Rejestrator - USB"],
        ])
        compare(backend.notices, [])
    }

    // Each event saved untouched, then changed. The cases run in this order
    // and each corrects another event.
    function test_saves_data() {
        return [
            // its correction has no card, as "--" names none; the reading is kept as deleted
            { tag: "a reading without a card", date: "PT 2025-01-10 07:58", minute: "30",
              corrected: ["", "--", "PT 2025-01-10 07:30", "Wejście", "Dodane ręcznie"], kept: "Usunięte" },
            // the hour typed over and back: the fields show what they showed;
            // a hand entry is replaced by its correction
            { tag: "an entry of a worker whose name another shares", date: "PN 2025-01-13 08:00",
              restored: ["09", "08"], minute: "45",
              corrected: ["Jan Kowalski", "--", "PN 2025-01-13 08:45", "Wejście", "Dodane ręcznie"] },
            // a change waits for the lock and is stored once the other program lets go
            { tag: "under another program's lock", date: "PT 2025-01-10 16:02", locked: true, minute: "05",
              corrected: ["Jan Kowalski", "04A1B2C3D4", "PT 2025-01-10 16:05", "Wyjście", "Dodane ręcznie"],
              kept: "Usunięte" },
        ]
    }
    function test_saves(data) {
        const stored = backend.stored_events()
        const table = shown()
        if (data.locked)
            verify(backend.hold_write_lock())

        // untouched: nothing sent, so nothing stored and nothing said
        then_answered(() => {
            const dialog = open_editor(data.date)
            for (const text of data.restored || [])
                type_into(child(dialog.contentItem, "hour_frame"), text)
            save(dialog)
        })
        compare(backend.stored_events(), stored)
        compare(shown(), table)
        compare(backend.notices, [])

        // changed: stored as the worker's rule says
        const writes = backend.writes_begun()
        const dialog = open_editor(data.date)
        type_into(child(dialog.contentItem, "minute_frame"), data.minute)
        save(dialog)
        if (data.locked) {
            // The worker has begun the write, which then waits for the lock.
            tryVerify(() => backend.writes_begun() > writes, 10000, "the worker begins the write")
            compare(backend.stored_events(), stored, "nothing stored while the lock is held")
            backend.release_write_lock()
        }
        tryVerify(() => row_at(data.corrected[2]) !== null, 10000, JSON.stringify(shown()))
        settle()
        compare(row_at(data.corrected[2]), data.corrected)
        if (data.kept) {
            compare(row_at(data.date)[4], data.kept)
            compare(shown().length, table.length + 1)
            compare(backend.stored_events().length, stored.length + 1)
        } else {
            compare(row_at(data.date), null)
            compare(shown().length, table.length)
            compare(backend.stored_events().length, stored.length)
        }
        compare(backend.notices, [])
    }
}
