import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events

// Through the real shell handlers and the real database worker on a fresh
// tlg.db: periods and filters chosen on the page, a downloaded event deleted
// and restored, an event added for a worker and card and one corrected, each
// seen in the table once the worker's snapshot is back. Today is 15 January
// 2025 for the shell.
TestCase {
    id: test_case
    name: "EventsEndToEnd"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    property Item page: null

    // Snapshots of the events table, counted as they land; and how many had
    // landed when the worker answered the question settle() asks.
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
    function dates() {
        return shown().map(r => r[2])
    }
    // Does what the user does, then waits until the worker's snapshots show
    // `expected` (a list of rows, compared as the table shows them, or a test).
    function act(action, expected) {
        action()
        const holds = typeof expected === "function" ? expected
            : () => JSON.stringify(shown()) === JSON.stringify(expected)
        tryVerify(holds, 10000, JSON.stringify(shown()))
        // The worker may post the same rows once more, and a snapshot leaves
        // no row current: the next step starts once the last one has landed.
        settle()
        verify(holds())
    }
    // Until the worker has answered everything asked so far and the snapshot
    // its loop head posts after that has landed: it answers in order, and a
    // worker's cards are a question that changes nothing.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, 15000,
                  "the worker's answer and the snapshot after it")
    }
    function dates_are(list) {
        return () => JSON.stringify(dates()) === JSON.stringify(list)
    }
    function origin_of(date) {
        const row = dates().indexOf(date)
        return row >= 0 ? shown()[row][4] : ""
    }
    function pick(combo, text) {
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        const list = combo.popup.contentItem
        const index = combo.find(text)
        verify(index >= 0, text)
        list.positionViewAtIndex(index, ListView.Contain)
        tryVerify(() => list.itemAtIndex(index) !== null)
        mouseClick(list.itemAtIndex(index))
        tryVerify(() => !combo.popup.visible)
    }
    function select_row(date) {
        const row = dates().indexOf(date)
        verify(row >= 0, date)
        const view = child(page, "table_view")
        view.positionViewAtRow(row, TableView.Contain)
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        compare(EventsData.selected_event_index, row)
    }
    function pick_date(button, d, m, y, expected) {
        mouseClick(child(page, button))
        const slot = button === "start_date_button" ? "start_date_popup" : "end_date_popup"
        const picker = page[slot]
        tryVerify(() => picker !== null && picker.opened)
        // turn the grid to that month, then click the day as a user does
        picker.choose(1, m, y)
        mouseClick(child(picker.contentItem, "day_" + y + "_" + m + "_" + d))
        act(() => mouseClick(child(picker.contentItem, "date_ok_button")), expected)
        compare(page[slot], null)
    }
    function type_into(frame, text) {
        mouseClick(frame.field)
        frame.field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c)
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_a_day_at_the_office() {
        // the worker's first snapshot replaces the initial table: no events yet
        tryVerify(() => EventsData.events.row_count === 0, 10000)
        WorkersData.add_worker("Jan", "Kowalski", "Kierowca", "Transport")
        WorkersData.add_worker("Anna", "Nowak", "Księgowa", "Biuro")
        TokensData.add_token("04A1B2C3D4", "Jan Kowalski")
        TokensData.add_token("04A1B2C3D5", "Anna Nowak")
        tryVerify(() => EventsData.worker_names.count === 3, 10000)
        backend.record_download("A4:CF:12:0B:3C:7E", 720, [
            ["2024-12-20T08:00:00Z", "Start", "RFID", "04A1B2C3D4"],
            ["2025-01-10T07:58:00Z", "Start", "RFID", "04A1B2C3D4"],
            ["2025-01-10T16:02:00Z", "Stop", "RFID", "04A1B2C3D4"],
            ["2025-01-11T00:00:00Z", "NA", "Date", "0000000000"],
        ])
        backend.record_download("10:20:30:40:50:6F", 710, [
            ["2025-01-09T09:15:00Z", "Remote", "RFID", "04A1B2C3D5"],
        ])
        // every command so far answered, so each later snapshot answers the step before it
        tryVerify(() => SettingsData.event_count === 5 && DevicesData.devices.count === 2, 10000)
        page = createTemporaryObject(page_component, test_case, { width: 1000, height: 760 })

        // selecting the page: the current month, every worker and recorder
        act(() => WindowData.page_changed(Page.Events), [
            ["Jan Kowalski", "04A1B2C3D4", "PT 2025-01-10 16:02", "Wyjście", "Rejestrator - USB"],
            ["Jan Kowalski", "04A1B2C3D4", "PT 2025-01-10 07:58", "Wejście", "Rejestrator - USB"],
            ["Anna Nowak", "04A1B2C3D5", "CZ 2025-01-09 09:15", "Praca zdalna", "Rejestrator - USB"],
        ])
        compare(child(page, "start_date_button").text, "01-01-2025")
        compare(child(page, "end_date_button").text, "31-01-2025")
        compare(child(page, "events_table").row_count, 3)

        // the period: pickers and presets
        pick_date("start_date_button", 1, 12, 2024, dates_are(["PT 2025-01-10 16:02", "PT 2025-01-10 07:58",
                                                                "CZ 2025-01-09 09:15", "PT 2024-12-20 08:00"]))
        act(() => mouseClick(child(page, "previous_month_button")), dates_are(["PT 2024-12-20 08:00"]))
        // a whole year
        pick_date("start_date_button", 1, 1, 2024, dates_are(["PT 2024-12-20 08:00"]))
        pick_date("end_date_button", 31, 12, 2024, dates_are(["PT 2024-12-20 08:00"]))
        compare(child(page, "start_date_button").text, "01-01-2024")
        compare(child(page, "end_date_button").text, "31-12-2024")
        act(() => mouseClick(child(page, "all_dates_button")), () => shown().length === 4)
        act(() => mouseClick(child(page, "current_month_button")), () => shown().length === 3)

        // the filters: kind, worker, recorder model
        act(() => pick(child(page, "event_kind_filter"), "Systemowe"),
            [["", "--", "SO 2025-01-11 00:00", "Zmiana daty", "Rejestrator - USB"]])
        verify(!child(page, "worker_filter").enabled)
        act(() => pick(child(page, "event_kind_filter"), "Wszystkie"), () => shown().length === 4)
        act(() => pick(child(page, "worker_filter"), "Anna Nowak"), dates_are(["CZ 2025-01-09 09:15"]))
        act(() => pick(child(page, "worker_filter"), "wszyscy"), () => shown().length === 4)
        act(() => pick(child(page, "device_type_filter"), "710"), dates_are(["CZ 2025-01-09 09:15"]))
        act(() => pick(child(page, "device_type_filter"), "720"),
            dates_are(["SO 2025-01-11 00:00", "PT 2025-01-10 16:02", "PT 2025-01-10 07:58"]))
        act(() => pick(child(page, "device_type_filter"), "Wszystkie"), () => shown().length === 4)
        act(() => pick(child(page, "event_kind_filter"), "Czasu Pracy"), () => shown().length === 3)

        // a downloaded event deleted, then restored
        select_row("PT 2025-01-10 07:58")
        compare(child(page, "delete_restore_button").text, "Usuń")
        act(() => mouseClick(child(page, "delete_restore_button")),
            () => origin_of("PT 2025-01-10 07:58") === "Usunięte")
        select_row("PT 2025-01-10 07:58")
        compare(child(page, "delete_restore_button").text, "Przywróć")
        verify(!child(page, "edit_button").enabled)
        act(() => mouseClick(child(page, "delete_restore_button")),
            () => origin_of("PT 2025-01-10 07:58") === "Rejestrator - USB")

        // an event added for a worker and card
        mouseClick(child(page, "add_button"))
        let dialog = page.add_event_popup
        tryVerify(() => dialog.opened)
        // two workers picked in one turn: the first one's cards, answered
        // first, are never offered for the second (M47); the list stands
        // empty until the second one's answer lands (M48)
        const workers = child(dialog.contentItem, "worker_picker")
        const offered = []
        const note = () => {
            const cards = EventsData.worker_tokens
            const list = []
            for (let i = 0; i < cards.count; ++i)
                list.push(cards.get(i))
            offered.push(list)
        }
        EventsData.worker_tokens.modelReset.connect(note)
        workers.activated(workers.find("Jan Kowalski"))
        workers.activated(workers.find("Anna Nowak"))
        tryVerify(() => offered.length > 0 && JSON.stringify(offered[offered.length - 1]) === '["04A1B2C3D5"]', 10000,
                  JSON.stringify(offered))
        // Until everything asked has been answered: the first worker's cards
        // never came in between (settle's own answer offers none).
        settle()
        EventsData.worker_tokens.modelReset.disconnect(note)
        verify(offered.every(list => list.length === 0 || JSON.stringify(list) === '["04A1B2C3D5"]'),
               JSON.stringify(offered))
        compare(JSON.stringify(offered[0]), "[]")
        compare(workers.displayText, "Anna Nowak")
        pick(child(dialog.contentItem, "worker_picker"), "Anna Nowak")
        // the worker's cards come from the database
        const tokens = child(dialog.contentItem, "token_picker")
        tryVerify(() => tokens.count === 1, 10000)
        pick(tokens, "04A1B2C3D5")
        pick(child(dialog.contentItem, "kind_picker"), "Przerwa")
        pick(child(dialog.contentItem, "day_picker"), "13")
        pick(child(dialog.contentItem, "month_picker"), "Styczeń")
        pick(child(dialog.contentItem, "year_picker"), "2025")
        type_into(child(dialog.contentItem, "hour_frame"), "12")
        type_into(child(dialog.contentItem, "minute_frame"), "30")
        act(() => mouseClick(child(dialog.contentItem, "confirm_button")),
            () => dates().indexOf("PN 2025-01-13 12:30") >= 0)
        compare(page.add_event_popup, null)
        compare(shown()[dates().indexOf("PN 2025-01-13 12:30")],
                ["Anna Nowak", "04A1B2C3D5", "PN 2025-01-13 12:30", "Przerwa", "Dodane ręcznie"])
        compare(shown().length, 4)

        // a refused dialog stores nothing: 31 February
        mouseClick(child(page, "add_button"))
        dialog = page.add_event_popup
        tryVerify(() => dialog.opened)
        pick(child(dialog.contentItem, "worker_picker"), "Jan Kowalski")
        pick(child(dialog.contentItem, "kind_picker"), "Start")
        pick(child(dialog.contentItem, "day_picker"), "31")
        pick(child(dialog.contentItem, "month_picker"), "Luty")
        type_into(child(dialog.contentItem, "hour_frame"), "8")
        type_into(child(dialog.contentItem, "minute_frame"), "0")
        mouseClick(child(dialog.contentItem, "confirm_button"))
        verify(dialog.opened)
        mouseClick(child(dialog.contentItem, "cancel_button"))
        // whatever was sent would be in the register by the time the presets' answer is
        act(() => mouseClick(child(page, "all_dates_button")), () => shown().length === 5)
        act(() => mouseClick(child(page, "current_month_button")), () => shown().length === 4)
        compare(SettingsData.event_count, 6)

        // a downloaded event corrected: the reading is kept as deleted, the correction shown
        select_row("PT 2025-01-10 16:02")
        mouseClick(child(page, "edit_button"))
        dialog = page.edit_event_popup
        tryVerify(() => dialog.opened)
        compare(child(dialog.contentItem, "hour_frame").field.text, "16")
        type_into(child(dialog.contentItem, "hour_frame"), "17")
        type_into(child(dialog.contentItem, "minute_frame"), "00")
        act(() => mouseClick(child(dialog.contentItem, "confirm_button")),
            () => dates().indexOf("PT 2025-01-10 17:00") >= 0)
        compare(page.edit_event_popup, null)
        compare(shown()[dates().indexOf("PT 2025-01-10 17:00")],
                ["Jan Kowalski", "04A1B2C3D4", "PT 2025-01-10 17:00", "Wyjście", "Dodane ręcznie"])
        compare(origin_of("PT 2025-01-10 16:02"), "Usunięte")

        // the correction corrected again, keeping its kind
        select_row("PT 2025-01-10 17:00")
        mouseClick(child(page, "edit_button"))
        dialog = page.edit_event_popup
        tryVerify(() => dialog.opened)
        compare(child(dialog.contentItem, "kind_picker").displayText, "Wyjście")
        type_into(child(dialog.contentItem, "minute_frame"), "15")
        act(() => mouseClick(child(dialog.contentItem, "confirm_button")),
            () => dates().indexOf("PT 2025-01-10 17:15") >= 0 && dates().indexOf("PT 2025-01-10 17:00") < 0)
        compare(shown()[dates().indexOf("PT 2025-01-10 17:15")].slice(3), ["Wyjście", "Dodane ręcznie"])

        // an event entered by hand is removed outright
        select_row("PN 2025-01-13 12:30")
        act(() => mouseClick(child(page, "delete_restore_button")), () => dates().indexOf("PN 2025-01-13 12:30") < 0)
        compare(backend.notices, [])

        // an entry for one worker with another's card is refused by the database and told (M48)
        const stored = backend.stored_events()
        EventsData.add_event("Anna Nowak", "04A1B2C3D4", "Start", "2025-01-14T08:00:00Z")
        tryVerify(() => backend.notices.length > 0, 10000)
        settle()
        compare(backend.notices, ["Nie zapisano zdarzenia: karta 04A1B2C3D4 należy do innego pracownika."])
        compare(backend.stored_events(), stored)
    }
}
