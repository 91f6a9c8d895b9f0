import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "dialog_helpers.js" as Helpers

// The edit-event dialog as the events page opens it on the current row,
// with the shell's own preparation of the edit form.
TestCase {
    id: test_case
    name: "EditEventDialog"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    property Item page: null

    readonly property var events: [
        { id: 31, worker: "Jan Kowalski", token: "04A1B2C3D4", at: "2024-03-31T22:15:00Z", marker: "Stop" },
        { id: 30, worker: "Anna Nowak", token: "", at: "2024-03-07T08:05:00Z", marker: "Start", source: "APP",
          model: -1 },
        { id: 29, worker: "Jan Kowalski", token: "04A1B2C3D4", at: "2024-03-01T06:00:00Z", marker: "Remote" },
        { id: 28, worker: "Anna Nowak", token: "04A1B2C3D5", at: "2024-03-02T12:00:00Z", marker: "Break" },
    ]

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function item(dialog, name) {
        return child(dialog.contentItem, name)
    }
    function open_on(id) {
        const row = probe.column(5).indexOf(String(id))
        verify(row >= 0)
        const view = child(page, "table_view")
        tryVerify(() => view.cell_item(0, row) !== null)
        mouseClick(view.cell_item(0, row))
        probe.clear()
        mouseClick(child(page, "edit_button"))
        const dialog = page.edit_event_popup
        verify(dialog !== null)
        tryVerify(() => dialog.opened)
        return dialog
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
    function clear_field(frame) {
        mouseClick(frame.field)
        frame.field.selectAll()
        keyClick(Qt.Key_Delete)
    }
    function type_into(frame, text) {
        clear_field(frame)
        for (const c of text)
            keyClick(c)
    }
    function mark_of(dialog, name) {
        if (name === "hour" || name === "minute")
            return item(dialog, name + "_frame").mark
        return item(dialog, name + "_mark")
    }
    // The fields whose orange mark shows, in the form's order.
    function marked(dialog) {
        return ["hour", "minute", "day"].filter(name => {
            const colour = String(mark_of(dialog, name).border.color)
            verify(colour === "#ff5722" || colour === "#00000000", name + " " + colour)
            return colour === "#ff5722"
        })
    }
    function save(dialog) {
        probe.clear()
        mouseClick(item(dialog, "confirm_button"))
        return probe.calls_named("edit_event")
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        EventsData.filter_date_from = Calendar.date(1, 3, 2024)
        EventsData.filter_date_to = Calendar.date(31, 3, 2024)
        EventsData.filter_worker_name = "wszyscy"
        EventsData.filter_device_type = 0
        EventsData.filter_event_kind_index = 0
        probe.load_events(events, ["Jan Kowalski", "Anna Nowak"])
        page = createTemporaryObject(page_component, test_case, { width: 1000, height: 700 })
        waitForRendering(page)
    }

    function test_shows_the_event_and_saves_it_unchanged() {
        const dialog = open_on(30)
        compare(probe.calls.map(c => c[0]), ["prepare_edit_event"])
        compare(item(dialog, "dialog_header").title, "Edytuj zdarzenie")
        compare(item(dialog, "worker_field").text, "Anna Nowak")
        compare(item(dialog, "token_field").text, "--")
        compare(item(dialog, "token_field").placeholderText, "ID karty")
        verify(!item(dialog, "worker_field").enabled)
        verify(!item(dialog, "token_field").enabled)
        compare(item(dialog, "kind_picker").displayText, "Wejście")
        compare(item(dialog, "day_picker").currentText, "7")
        compare(item(dialog, "month_picker").currentText, "Marzec")
        compare(item(dialog, "year_picker").currentText, "2024")
        compare(item(dialog, "hour_frame").field.text, "08")
        compare(item(dialog, "minute_frame").field.text, "05")
        compare(item(dialog, "confirm_button").text, "Zapisz zdarzenie")
        // saved as it opened: nothing to correct, so nothing is sent
        compare(save(dialog), [])
        compare(page.edit_event_popup, null)
        // a change sends the row's texts and the new time stamp
        const again = open_on(30)
        type_into(item(again, "minute_frame"), "06")
        compare(save(again), [["edit_event", "Anna Nowak", "--", "30", "Wejście", "Dodane ręcznie",
                               "2024-03-07T08:06:00Z", "Wejście"]])
        compare(page.edit_event_popup, null)
    }

    // A save sends the correction only when a field shows something else
    // than at opening; back to what it showed counts as untouched.
    function test_what_a_save_sends_data() {
        return [
            { tag: "nothing touched", id: 29, steps: [], sent: null },
            { tag: "the shown kind picked", id: 28, steps: [["kind", "Przerwa"]], sent: null },
            { tag: "the shown date picked", id: 29, steps: [["day", "1"], ["month", "Marzec"], ["year", "2024"]],
              sent: null },
            { tag: "another date picked and back", id: 29,
              steps: [["day", "9"], ["month", "Maj"], ["year", "2030"], ["day", "1"], ["month", "Marzec"],
                      ["year", "2024"]], sent: null },
            { tag: "the time typed and restored", id: 29,
              steps: [["hour", "07"], ["minute", "30"], ["hour", "06"], ["minute", "00"]], sent: null },
            // the same moment in another text: sent, for the database to decide
            { tag: "the hour in one digit", id: 29, steps: [["hour", "6"]],
              sent: ["2024-03-01T06:00:00Z", "Praca zdalna"] },
            { tag: "another kind", id: 28, steps: [["kind", "Stop"]], sent: ["2024-03-02T12:00:00Z", "Stop"] },
            { tag: "the kind and the time changed, the time restored", id: 28,
              steps: [["kind", "Start"], ["hour", "13"], ["hour", "12"]], sent: ["2024-03-02T12:00:00Z", "Start"] },
            { tag: "the year only", id: 29, steps: [["year", "2025"]],
              sent: ["2025-03-01T06:00:00Z", "Praca zdalna"] },
        ]
    }
    function test_what_a_save_sends(data) {
        const dialog = open_on(data.id)
        for (const [field, value] of data.steps) {
            if (field === "hour" || field === "minute")
                type_into(item(dialog, field + "_frame"), value)
            else
                pick(item(dialog, field + "_picker"), value)
        }
        const sent = save(dialog)
        compare(page.edit_event_popup, null)
        compare(sent.map(c => c.slice(6)), data.sent ? [data.sent] : [])
        if (data.sent)
            compare(sent[0][3], String(data.id))
    }

    function test_day_picker_shows_the_event_day_data() {
        return [
            { tag: "the 31st: last entry", id: 31, index: 30, text: "31", time: ["22", "15"] },
            { tag: "the 1st: first entry", id: 29, index: 0, text: "1", time: ["06", "00"] },
        ]
    }
    function test_day_picker_shows_the_event_day(data) {
        const dialog = open_on(data.id)
        compare(item(dialog, "day_picker").currentIndex, data.index)
        compare(item(dialog, "day_picker").currentText, data.text)
        compare([dialog.hour_text, dialog.minute_text], data.time)
    }

    function test_changes_data() {
        return [
            { tag: "another kind", changes: { kind: "Stop" },
              sent: ["04A1B2C3D4", "29", "Praca zdalna", "2024-03-01T06:00:00Z", "Stop"] },
            { tag: "another date and time", changes: { day: "29", month: "Luty", year: "2024", hour: "23",
              minute: "59" }, sent: ["04A1B2C3D4", "29", "Praca zdalna", "2024-02-29T23:59:00Z", "Praca zdalna"] },
            { tag: "one digit hour", changes: { hour: "7" },
              sent: ["04A1B2C3D4", "29", "Praca zdalna", "2024-03-01T07:00:00Z", "Praca zdalna"] },
            { tag: "hour 24", changes: { hour: "24" }, sent: null, marks: ["hour"] },
            { tag: "minute 60", changes: { minute: "60" }, sent: null, marks: ["minute"] },
            { tag: "31 February", changes: { day: "31", month: "Luty" }, sent: null, marks: ["day"] },
            { tag: "29 February 2023", changes: { day: "29", month: "Luty", year: "2023" }, sent: null,
              marks: ["day"] },
            { tag: "30 November is fine", changes: { day: "30", month: "Listopad" },
              sent: ["04A1B2C3D4", "29", "Praca zdalna", "2024-11-30T06:00:00Z", "Praca zdalna"] },
            { tag: "31 November", changes: { day: "31", month: "Listopad" }, sent: null, marks: ["day"] },
            { tag: "hour emptied", changes: { hour: "" }, sent: null, marks: ["hour"] },
            { tag: "both emptied", changes: { hour: "", minute: "" }, sent: null, marks: ["hour", "minute"] },
            { tag: "everything refused at once", changes: { day: "31", month: "Luty", hour: "25", minute: "99" },
              sent: null, marks: ["hour", "minute", "day"] },
        ]
    }
    function test_changes(data) {
        const dialog = open_on(29)
        const c = data.changes
        if (c.kind !== undefined)
            pick(item(dialog, "kind_picker"), c.kind)
        if (c.day !== undefined)
            pick(item(dialog, "day_picker"), c.day)
        if (c.month !== undefined)
            pick(item(dialog, "month_picker"), c.month)
        if (c.year !== undefined)
            pick(item(dialog, "year_picker"), c.year)
        if (c.hour !== undefined)
            type_into(item(dialog, "hour_frame"), c.hour)
        if (c.minute !== undefined)
            type_into(item(dialog, "minute_frame"), c.minute)
        const sent = save(dialog)
        if (data.sent) {
            compare(sent, [["edit_event", "Jan Kowalski"].concat(data.sent.slice(0, 3), ["Rejestrator - USB"],
                                                                  data.sent.slice(3))])
            compare(page.edit_event_popup, null)
            return
        }
        compare(probe.calls, [])
        verify(dialog.opened)
        compare(marked(dialog), data.marks)
    }

    function test_a_refusal_mark_stays_until_its_field_changes() {
        const dialog = open_on(29)
        pick(item(dialog, "day_picker"), "31")
        pick(item(dialog, "month_picker"), "Luty")
        type_into(item(dialog, "hour_frame"), "25")
        type_into(item(dialog, "minute_frame"), "99")
        compare(save(dialog), [])
        compare(marked(dialog), ["hour", "minute", "day"])
        pick(item(dialog, "kind_picker"), "Stop")
        compare(marked(dialog), ["hour", "minute", "day"])
        type_into(item(dialog, "minute_frame"), "30")
        compare(marked(dialog), ["hour", "day"])
        // the year makes the date another one, though still refused until the next confirm says so
        pick(item(dialog, "year_picker"), "2023")
        compare(marked(dialog), ["hour"])
        compare(save(dialog), [])
        compare(marked(dialog), ["hour", "day"])
        pick(item(dialog, "day_picker"), "28")
        type_into(item(dialog, "hour_frame"), "7")
        compare(marked(dialog), [])
        compare(save(dialog).map(c => c[6]), ["2023-02-28T07:30:00Z"])
    }

    function test_marks_lie_on_the_fields_own_bounds() {
        // the time cells are 152 px high here: the mark keeps to the 30 px field
        const dialog = open_on(29)
        type_into(item(dialog, "hour_frame"), "25")
        clear_field(item(dialog, "minute_frame"))
        pick(item(dialog, "day_picker"), "31")
        pick(item(dialog, "month_picker"), "Luty")
        compare(save(dialog), [])
        for (const [name, field] of [["hour", item(dialog, "hour_frame").field],
                                     ["minute", item(dialog, "minute_frame").field],
                                     ["day", item(dialog, "day_picker")]]) {
            const mark = mark_of(dialog, name)
            compare(Helpers.rect_in(dialog, mark), Helpers.rect_in(dialog, field), name)
            verify(mark.z > 0, name)
        }
        compare(mark_of(dialog, "hour").height, 30)
    }

    function test_a_full_field_takes_a_digit_after_one_is_deleted() {
        const dialog = open_on(29)
        const field = item(dialog, "minute_frame").field
        mouseClick(field)
        keyClick(Qt.Key_End)
        keyClick("7")
        compare(field.text, "00")
        keyClick(Qt.Key_Backspace)
        keyClick("7")
        compare(field.text, "07")
        compare(save(dialog).map(c => c[6]), ["2024-03-01T06:07:00Z"])
    }

    function test_the_event_is_taken_at_opening() {
        const dialog = open_on(31)
        // a snapshot and another row chosen while the dialog is open
        probe.load_events(events.slice(1), ["Jan Kowalski", "Anna Nowak"])
        EventsData.selected_event_index = 0
        compare(item(dialog, "worker_field").text, "Jan Kowalski")
        type_into(item(dialog, "hour_frame"), "21")
        compare(save(dialog), [["edit_event", "Jan Kowalski", "04A1B2C3D4", "31", "Wyjście", "Rejestrator - USB",
                                "2024-03-31T21:15:00Z", "Wyjście"]])
    }

    function test_a_row_gone_before_opening_sends_nothing() {
        // the start values of the edit form, and no row to take
        EventsData.edit_day = 0
        EventsData.edit_month = 0
        EventsData.edit_year = 0
        EventsData.edit_hour = ""
        EventsData.edit_minute = ""
        EventsData.edit_kind = ""
        EventsData.selected_event_index = -1
        const dialog = page.open_edit_event_dialog()
        // the page opens it only for an editable current row
        compare(dialog, null)
        const direct = createTemporaryObject(Qt.createComponent("qrc:/Pages/Events/EditEventDialog.qml"), page)
        direct.open()
        tryVerify(() => direct.opened)
        compare(item(direct, "worker_field").text, "")
        compare(item(direct, "day_picker").currentText, "")
        compare(item(direct, "month_picker").currentText, "Styczeń")
        compare(item(direct, "year_picker").currentText, "2020")
        probe.clear()
        mouseClick(item(direct, "confirm_button"))
        compare(probe.calls, [])
        compare(item(direct, "hour_frame").mark.border.color, "#ff5722")
        // filled in, it is still refused: there is no event to correct
        direct.hour_text = "10"
        direct.minute_text = "10"
        direct.day = 5
        mouseClick(item(direct, "confirm_button"))
        compare(probe.calls, [])
        direct.close()
    }

    function test_layout() {
        const dialog = open_on(30)
        compare(dialog.width, 626)
        compare(dialog.height, 420)
        const r = (name) => Helpers.rect_in(dialog, item(dialog, name))
        compare(r("dialog_header"), { x: 14, y: 14, width: 598, height: 30 })
        compare(r("form_grid"), { x: 14, y: 54, width: 598, height: 312 })
        const confirm = r("confirm_button"), cancel = r("cancel_button")
        compare([confirm.x, confirm.y, confirm.height], [14, 376, 30])
        compare(cancel.x + cancel.width, 612)
        const labels = ["worker_label", "token_label", "kind_label", "date_label"]
        const fields = ["worker_field", "token_field", "kind_picker", "date_row"]
        for (let i = 0; i < 4; ++i) {
            compare(r(labels[i]), { x: 14, y: 54 + 40 * i, width: 100, height: 30 }, JSON.stringify(r(labels[i])))
            compare(r(fields[i]), { x: 124, y: 54 + 40 * i, width: 488, height: 30 }, fields[i])
        }
        const date_row = item(dialog, "date_row")
        compare([0, 1, 2].map(i => [date_row.children[i].x, date_row.children[i].width]),
                [[0, 160], [164, 160], [328, 160]])
        // the time row takes the rest: 152 px, the fields centred in their frames
        compare(r("time_row"), { x: 124, y: 214, width: 488, height: 152 })
        compare(r("time_label").height, 152)
        const hour = item(dialog, "hour_frame"), minute = item(dialog, "minute_frame")
        compare(hour.height, 152)
        compare(hour.field.y, 61)
        compare(hour.field.height, 30)
        compare(hour.width, minute.width)
        compare(hour.width * 2 + item(dialog, "time_colon").width + 16, 488)
        fuzzyCompare(minute.field.x, (minute.width - minute.field.width) / 2, 0.5)
    }

    function test_looks_and_cancel() {
        for (const dark of [false, true]) {
            probe.use_dark(dark)
            const dialog = open_on(30)
            compare(findChild(dialog.background, "dialog_card").color, dark ? "#252525" : "#f0ecd9")
            for (const name of ["worker_label", "token_label", "kind_label", "date_label", "time_label", "time_colon"])
                compare(item(dialog, name).color, dark ? "#e8e8e8" : "#000000", name)
            compare(item(dialog, "kind_picker").palette.button, dialog.palette.button)
            // cancel sends nothing and leaves the edit form as prepared
            probe.clear()
            mouseClick(item(dialog, "cancel_button"))
            compare(probe.calls, [])
            compare(EventsData.edit_hour, "08")
            compare(page.edit_event_popup, null)
        }
    }
}
