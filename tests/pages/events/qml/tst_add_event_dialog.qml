import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Events
import "dialog_helpers.js" as Helpers
import "events_fixture.js" as Fixture

// The add-event dialog as the events page opens it: what it shows, what it
// refuses, and the four texts it hands to add_event.
TestCase {
    id: test_case
    name: "AddEventDialog"
    width: 1200
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; EventsPage {} }

    property Item page: null

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function open_dialog() {
        mouseClick(child(page, "add_button"))
        const dialog = page.add_event_popup
        verify(dialog !== null)
        tryVerify(() => dialog.opened)
        return dialog
    }
    function item(dialog, name) {
        return child(dialog.contentItem, name)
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
    function type_into(frame, text) {
        const field = frame.field
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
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
        return ["hour", "minute", "day", "worker", "kind"].filter(name => {
            const colour = String(mark_of(dialog, name).border.color)
            verify(colour === "#ff5722" || colour === "#00000000", name + " " + colour)
            return colour === "#ff5722"
        })
    }
    // Fills the whole form the way a user does.
    function fill(dialog, form) {
        if (form.worker !== undefined)
            pick(item(dialog, "worker_picker"), form.worker)
        if (form.tokens !== undefined)
            probe.set_worker_tokens(form.tokens)
        if (form.token !== undefined)
            pick(item(dialog, "token_picker"), form.token)
        if (form.kind !== undefined)
            pick(item(dialog, "kind_picker"), form.kind)
        if (form.day !== undefined)
            pick(item(dialog, "day_picker"), String(form.day))
        if (form.month !== undefined)
            pick(item(dialog, "month_picker"), form.month)
        if (form.year !== undefined)
            pick(item(dialog, "year_picker"), String(form.year))
        if (form.hour !== undefined)
            type_into(item(dialog, "hour_frame"), form.hour)
        if (form.minute !== undefined)
            type_into(item(dialog, "minute_frame"), form.minute)
    }

    function init() {
        failOnWarning(/.?/)
        probe.use_dark(false)
        EventsData.today_day = 7
        EventsData.today_month = 3
        EventsData.today_year = 2024
        EventsData.filter_date_from = Calendar.date(1, 1, 2025)
        EventsData.filter_date_to = Calendar.date(31, 1, 2025)
        probe.load_events(Fixture.events, Fixture.names)
        probe.set_worker_tokens([])
        probe.clear()
        page = createTemporaryObject(page_component, test_case, { width: 1000, height: 700 })
        waitForRendering(page)
    }

    function test_fresh_dialog() {
        const dialog = open_dialog()
        compare(item(dialog, "dialog_header").title, "Dodaj zdarzenie")
        compare(item(dialog, "worker_picker").displayText, "wybierz")
        compare(item(dialog, "token_picker").displayText, "")
        compare(item(dialog, "kind_picker").displayText, "")
        // today's date: day 7 is entry 6
        compare(item(dialog, "day_picker").currentIndex, 6)
        compare(item(dialog, "month_picker").currentText, "Marzec")
        compare(item(dialog, "year_picker").currentText, "2024")
        compare(item(dialog, "hour_frame").field.placeholderText, "GG")
        compare(item(dialog, "minute_frame").field.placeholderText, "MM")
        compare(item(dialog, "hour_frame").field.text, "")
        compare(item(dialog, "confirm_button").text, "Dodaj zdarzenie")
        compare(item(dialog, "cancel_button").text, "Anuluj")
        // the lists the pickers offer
        compare(item(dialog, "worker_picker").count, 3)
        const kinds = item(dialog, "kind_picker")
        compare([0, 1, 2, 3].map(i => kinds.textAt(i)), ["Przerwa", "Stop", "Start", "Wyjście służbowe"])
        compare(kinds.count, 4)
        compare(item(dialog, "day_picker").count, 31)
        compare(item(dialog, "month_picker").model, ["Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec",
            "Lipiec", "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"])
        compare(item(dialog, "year_picker").textAt(0), "2020")
        compare(item(dialog, "year_picker").textAt(15), "2035")
    }

    function test_layout() {
        const dialog = open_dialog()
        // as wide as three 160 px date pickers need, as low as its 30 px rows
        compare(dialog.width, 626)
        compare(dialog.height, 298)
        const r = (name) => Helpers.rect_in(dialog, item(dialog, name))
        compare(r("dialog_header"), { x: 14, y: 14, width: 598, height: 30 })
        const labels = ["worker_label", "token_label", "kind_label", "date_label", "time_label"]
        const fields = ["worker_picker", "token_picker", "kind_picker", "date_row", "time_row"]
        for (let i = 0; i < 5; ++i) {
            compare(r(labels[i]), { x: 14, y: 54 + 40 * i, width: 100, height: 30 }, labels[i])
            compare(r(fields[i]), { x: 124, y: 54 + 40 * i, width: 488, height: 30 }, fields[i])
        }
        compare(r("day_picker"), { x: 124, y: 174, width: 160, height: 30 })
        compare(r("month_picker"), { x: 288, y: 174, width: 160, height: 30 })
        compare(r("year_picker"), { x: 452, y: 174, width: 160, height: 30 })
        // the time boxes share what the colon leaves; the fields sit centred in them
        const hour = r("hour_frame"), minute = r("minute_frame"), colon = r("time_colon")
        compare(hour.width, minute.width)
        compare(hour.width * 2 + colon.width + 8, 488)
        compare(hour.height, 30)
        const field = item(dialog, "hour_frame").field
        compare(field.height, 30)
        fuzzyCompare(field.x, (hour.width - field.width) / 2, 0.5)
        const confirm = r("confirm_button"), cancel = r("cancel_button")
        compare(confirm.x, 14)
        compare(confirm.y, 254)
        compare(confirm.height, 30)
        compare(cancel.x + cancel.width, 612)
        compare(cancel.x, confirm.x + confirm.width + 10)
    }

    function test_looks() {
        for (const dark of [false, true]) {
            probe.use_dark(dark)
            const dialog = open_dialog()
            compare(findChild(dialog.background, "dialog_card").color, dark ? "#252525" : "#f0ecd9")
            for (const name of ["worker_label", "token_label", "kind_label", "date_label", "time_label", "time_colon"])
                compare(item(dialog, name).color, dark ? "#e8e8e8" : "#000000", name)
            // the controls draw in the window's palette
            compare(item(dialog, "worker_picker").palette.button, dialog.palette.button)
            compare(item(dialog, "hour_frame").field.palette.base, dialog.palette.base)
            dialog.close()
        }
    }

    // The cards offered, as the token picker holds them.
    function offered(dialog) {
        const tokens = item(dialog, "token_picker")
        const list = []
        for (let i = 0; i < tokens.count; ++i)
            list.push(tokens.textAt(i))
        return list
    }

    function test_worker_then_tokens() {
        const dialog = open_dialog()
        pick(item(dialog, "worker_picker"), "Jan Kowalski")
        compare(probe.calls, [["load_worker_tokens", "Jan Kowalski"]])
        compare(item(dialog, "worker_picker").displayText, "Jan Kowalski")
        // the tokens come with the database's answer
        probe.set_worker_tokens(["04A1B2C3D4", "04A1B2C3D6"])
        compare(item(dialog, "token_picker").count, 2)
        pick(item(dialog, "token_picker"), "04A1B2C3D6")
        // the same worker again keeps the card chosen and those offered
        pick(item(dialog, "worker_picker"), "Jan Kowalski")
        compare(dialog.selected_token, "04A1B2C3D6")
        compare(offered(dialog), ["04A1B2C3D4", "04A1B2C3D6"])
        // another worker: neither the card chosen nor those offered are hers (M48)
        probe.clear()
        pick(item(dialog, "worker_picker"), "Anna Nowak")
        compare(probe.calls, [["load_worker_tokens", "Anna Nowak"]])
        compare(item(dialog, "token_picker").displayText, "")
        compare(dialog.selected_token, "")
        compare(offered(dialog), [])
        compare(EventsData.worker_tokens.count, 0)
        probe.set_worker_tokens(["04A1B2C3D5"])
        compare(offered(dialog), ["04A1B2C3D5"])
    }

    // The user picks the next worker before the database has answered for
    // the one before: that late answer never fills the list, which stays
    // empty until the newest request's answer lands, and an entry made in
    // the gap carries no card.
    function test_a_late_answer_never_offers_the_earlier_workers_cards() {
        const dialog = open_dialog()
        fill(dialog, { worker: "Jan Kowalski", tokens: ["04A1B2C3D4"], token: "04A1B2C3D4", kind: "Start",
                       hour: "8", minute: "05" })
        // Jan again, then Anna, each before the answer to the one before
        pick(item(dialog, "worker_picker"), "Jan Kowalski")
        const jan_again = probe.newest_token_request()
        compare(dialog.selected_token, "04A1B2C3D4")
        pick(item(dialog, "worker_picker"), "Anna Nowak")
        compare(dialog.selected_token, "")
        probe.answer_worker_tokens(jan_again, ["04A1B2C3D4"])
        compare(offered(dialog), [])
        compare(item(dialog, "token_picker").displayText, "")
        probe.clear()
        mouseClick(item(dialog, "confirm_button"))
        compare(probe.calls_named("add_event"), [["add_event", "Anna Nowak", "", "Start", "2024-03-07T08:05:00Z"]])
    }

    function test_the_newest_answer_fills_the_list_whichever_lands_first() {
        for (const late_first of [true, false]) {
            // "Dodaj" again: the dialog shown closes and a fresh one opens
            const dialog = open_dialog()
            pick(item(dialog, "worker_picker"), "Jan Kowalski")
            const jan = probe.newest_token_request()
            pick(item(dialog, "worker_picker"), "Anna Nowak")
            const anna = probe.newest_token_request()
            if (late_first)
                probe.answer_worker_tokens(jan, ["04A1B2C3D4"])
            probe.answer_worker_tokens(anna, ["04A1B2C3D5"])
            if (!late_first)
                probe.answer_worker_tokens(jan, ["04A1B2C3D4"])
            compare(offered(dialog), ["04A1B2C3D5"], "late first: " + late_first)
            pick(item(dialog, "token_picker"), "04A1B2C3D5")
            compare(dialog.selected_token, "04A1B2C3D5")
        }
    }

    // A snapshot refills the worker list while the dialog is open, other
    // names now standing where the worker picked stood: the worker shown is
    // told apart by the name, so re-picking it keeps the card, and the name
    // now at its old place is another worker.
    function test_a_snapshot_moving_the_names_keeps_the_worker_shown() {
        const dialog = open_dialog()
        const workers = item(dialog, "worker_picker")
        fill(dialog, { worker: "Anna Nowak", tokens: ["04A1B2C3D5"], token: "04A1B2C3D5" })
        const place = workers.find("Anna Nowak")
        probe.load_events(Fixture.events, ["Adam Zieliński", "Jan Kowalski", "Anna Nowak"])
        compare(workers.displayText, "Anna Nowak")
        compare(dialog.selected_token, "04A1B2C3D5")
        compare(offered(dialog), ["04A1B2C3D5"])
        verify(workers.textAt(place) !== "Anna Nowak")
        pick(workers, "Anna Nowak")
        compare(dialog.selected_token, "04A1B2C3D5")
        compare(offered(dialog), ["04A1B2C3D5"])
        pick(workers, workers.textAt(place))
        compare(dialog.selected_token, "")
        compare(offered(dialog), [])
    }

    // A fresh dialog still offers the cards of the worker picked last in an
    // earlier one: a first pick of anyone empties the list and the card.
    function test_the_first_pick_empties_what_an_earlier_dialog_left() {
        probe.set_worker_tokens(["04A1B2C3D4"])
        const dialog = open_dialog()
        compare(offered(dialog), ["04A1B2C3D4"])
        pick(item(dialog, "token_picker"), "04A1B2C3D4")
        pick(item(dialog, "worker_picker"), "Anna Nowak")
        compare(dialog.selected_token, "")
        compare(offered(dialog), [])
    }

    // The worker picker binds no index: a letter moves on from the name
    // shown to the next that starts with it, however its letters are stored,
    // namesakes each in turn; the letter of the name shown does nothing.
    function test_worker_picker_typed_letters() {
        const stored = "Z\u0307aneta Kowalska"
        probe.load_events(Fixture.events, [stored, "Anna Nowak", "Żaneta Nowak", "Jan Kowal", "Jan Kowal"])
        const dialog = open_dialog()
        const picker = item(dialog, "worker_picker")
        picker.forceActiveFocus()
        probe.clear()
        for (const [typed, index, name] of [["Ż", 1, stored], ["Ż", 3, "Żaneta Nowak"], ["ż", 1, stored],
                                            ["a", 2, "Anna Nowak"], ["A", 2, "Anna Nowak"], ["a", 2, "Anna Nowak"],
                                            ["j", 4, "Jan Kowal"], ["J", 5, "Jan Kowal"], ["j", 4, "Jan Kowal"]]) {
            probe.type_text(picker, typed)
            compare([picker.currentIndex, dialog.selected_worker, picker.displayText], [index, name, name], typed)
        }
        compare(probe.calls_named("load_worker_tokens").map(c => c[1]),
                [stored, "Żaneta Nowak", stored, "Anna Nowak", "Jan Kowal", "Jan Kowal", "Jan Kowal"])
    }

    function test_confirm_data() {
        const good = { worker: "Jan Kowalski", tokens: ["04A1B2C3D4"], token: "04A1B2C3D4", kind: "Start",
                       hour: "8", minute: "05" }
        const with_ = (changes) => Object.assign({}, good, changes)
        return [
            { tag: "today's date as it stands", form: good,
              sent: ["Jan Kowalski", "04A1B2C3D4", "Start", "2024-03-07T08:05:00Z"], format: [4, 2, 7, 8, 5] },
            { tag: "23:59, two-digit day and month", form: with_({ day: 31, month: "Październik", year: 2035,
              hour: "23", minute: "59" }), sent: ["Jan Kowalski", "04A1B2C3D4", "Start", "2035-10-31T23:59:00Z"],
              format: [15, 9, 31, 23, 59] },
            { tag: "07 is 7, January", form: with_({ day: 1, month: "Styczeń", year: 2020, hour: "07", minute: "0" }),
              sent: ["Jan Kowalski", "04A1B2C3D4", "Start", "2020-01-01T07:00:00Z"], format: [0, 0, 1, 7, 0] },
            { tag: "no card", form: with_({ token: undefined, kind: "Wyjście służbowe" }),
              sent: ["Jan Kowalski", "", "Wyjście służbowe", "2024-03-07T08:05:00Z"], format: [4, 2, 7, 8, 5] },
            { tag: "29 February of a leap year", form: with_({ day: 29, month: "Luty", year: 2024 }),
              sent: ["Jan Kowalski", "04A1B2C3D4", "Start", "2024-02-29T08:05:00Z"], format: [4, 1, 29, 8, 5] },
            { tag: "both time fields empty", form: with_({ hour: undefined, minute: undefined }),
              marks: ["hour", "minute"] },
            { tag: "minute empty", form: with_({ minute: undefined }), marks: ["minute"] },
            { tag: "hour 24", form: with_({ hour: "24" }), marks: ["hour"] },
            { tag: "minute 60", form: with_({ minute: "60" }), marks: ["minute"] },
            { tag: "31 February", form: with_({ day: 31, month: "Luty" }), marks: ["day"] },
            { tag: "29 February of a common year", form: with_({ day: 29, month: "Luty", year: 2023 }),
              marks: ["day"] },
            { tag: "31 April", form: with_({ day: 31, month: "Kwiecień" }), marks: ["day"] },
            { tag: "worker not chosen", form: with_({ worker: undefined, token: undefined }), marks: ["worker"] },
            { tag: "every worker is nobody", form: with_({ worker: "wszyscy", token: undefined }),
              marks: ["worker"] },
            { tag: "no kind", form: with_({ kind: undefined }), marks: ["kind"] },
            { tag: "everything refused at once", form: { worker: "wszyscy", day: 31, month: "Luty", hour: "25",
              minute: "99" }, marks: ["hour", "minute", "day", "worker", "kind"] },
            { tag: "an empty hour beside a minute out of range", form: with_({ hour: undefined, minute: "75" }),
              marks: ["hour", "minute"] },
        ]
    }
    function test_confirm(data) {
        const dialog = open_dialog()
        fill(dialog, data.form)
        probe.clear()
        EventsData.event_datetime_text = ""
        mouseClick(item(dialog, "confirm_button"))
        if (data.sent) {
            compare(probe.calls_named("add_event"), [["add_event"].concat(data.sent)])
            compare(EventsData.event_datetime_text, data.sent[3])
            compare(EventsData.format_event_datetime.apply(EventsData, data.format), data.sent[3])
            compare(page.add_event_popup, null)
            return
        }
        // refused: nothing sent, the dialog stays, every refused field marked
        compare(probe.calls, [])
        compare(EventsData.event_datetime_text, "")
        compare(page.add_event_popup, dialog)
        verify(dialog.opened)
        compare(marked(dialog), data.marks)
    }

    function test_years_outside_the_list_data() {
        return [
            { tag: "2000 is a leap year", year_index: -20, sent: "2000-02-29T08:05:00Z" },
            { tag: "1900 is not", year_index: -120, sent: "" },
            { tag: "2100 is not", year_index: 80, sent: "" },
        ]
    }
    function test_years_outside_the_list(data) {
        // today's year after 2035 or a year an event came with: the picker shows none
        EventsData.today_year = 2020 + data.year_index
        EventsData.today_month = 2
        EventsData.today_day = 29
        const dialog = open_dialog()
        compare(item(dialog, "year_picker").currentText, "")
        fill(dialog, { worker: "Anna Nowak", kind: "Przerwa", hour: "8", minute: "5" })
        probe.clear()
        mouseClick(item(dialog, "confirm_button"))
        compare(probe.calls_named("add_event").map(c => c[4]), data.sent ? [data.sent] : [])
    }

    function test_negative_or_signed_time_is_refused_data() {
        return [
            { tag: "negative hour", hour: "-1", minute: "05" },
            { tag: "negative minute", hour: "08", minute: "-5" },
            { tag: "signed hour", hour: "+8", minute: "05" },
            { tag: "letters", hour: "ab", minute: "05" },
        ]
    }
    function test_negative_or_signed_time_is_refused(data) {
        // typing cannot enter a sign; text that arrives otherwise is refused all the same
        const dialog = open_dialog()
        fill(dialog, { worker: "Anna Nowak", kind: "Przerwa" })
        dialog.hour_text = data.hour
        dialog.minute_text = data.minute
        probe.clear()
        mouseClick(item(dialog, "confirm_button"))
        compare(probe.calls, [])
        verify(dialog.opened)
    }

    function test_marks_clear_on_the_next_confirm() {
        const dialog = open_dialog()
        fill(dialog, { worker: "Anna Nowak", kind: "Przerwa" })
        mouseClick(item(dialog, "confirm_button"))
        compare(marked(dialog), ["hour", "minute"])
        // typing alone keeps the mark of an empty field; the next confirm clears the filled field's
        type_into(item(dialog, "hour_frame"), "9")
        compare(marked(dialog), ["hour", "minute"])
        mouseClick(item(dialog, "confirm_button"))
        compare(marked(dialog), ["minute"])
        compare(probe.calls_named("add_event"), [])
    }

    function test_a_refusal_mark_stays_until_its_field_changes() {
        const dialog = open_dialog()
        fill(dialog, { worker: "wszyscy", day: 31, month: "Luty", hour: "25", minute: "99" })
        mouseClick(item(dialog, "confirm_button"))
        compare(marked(dialog), ["hour", "minute", "day", "worker", "kind"])
        // a change elsewhere leaves each other mark where it is
        pick(item(dialog, "kind_picker"), "Start")
        compare(marked(dialog), ["hour", "minute", "day", "worker"])
        // picking the same entry again is no change
        pick(item(dialog, "worker_picker"), "wszyscy")
        compare(marked(dialog), ["hour", "minute", "day", "worker"])
        pick(item(dialog, "worker_picker"), "Jan Kowalski")
        compare(marked(dialog), ["hour", "minute", "day"])
        type_into(item(dialog, "hour_frame"), "2")
        compare(marked(dialog), ["minute", "day"])
        // the month makes the date another one: the day's mark goes
        pick(item(dialog, "month_picker"), "Marzec")
        compare(marked(dialog), ["minute"])
        type_into(item(dialog, "minute_frame"), "9")
        compare(marked(dialog), [])
        probe.clear()
        mouseClick(item(dialog, "confirm_button"))
        compare(probe.calls_named("add_event").map(c => c[4]), ["2024-03-31T02:09:00Z"])
    }

    function test_marks_lie_on_the_fields_own_bounds() {
        const dialog = open_dialog()
        fill(dialog, { worker: "wszyscy", day: 31, month: "Luty", hour: "25", minute: "99" })
        mouseClick(item(dialog, "confirm_button"))
        const fields = { hour: item(dialog, "hour_frame").field, minute: item(dialog, "minute_frame").field,
                         day: item(dialog, "day_picker"), worker: item(dialog, "worker_picker"),
                         kind: item(dialog, "kind_picker") }
        for (const name in fields) {
            const mark = mark_of(dialog, name)
            compare(Helpers.rect_in(dialog, mark), Helpers.rect_in(dialog, fields[name]), name)
            compare([mark.border.width, mark.radius, mark.color], [1, 4, "#00000000"], name)
            verify(mark.visible, name)
            // drawn over the field, so the field's own background cannot hide it
            verify(mark.z > 0, name)
        }
        // the drawn card shows the orange edge along the time field's top, over the field's own frame
        const field = fields.hour
        const card = dialog.contentItem.parent
        const image = grabImage(card)
        const top = field.mapToItem(card, field.width / 2, 0)
        compare(String(image.pixel(Math.round(top.x), Math.round(top.y))), "#ff5722")
    }

    function test_two_digits_at_most() {
        const dialog = open_dialog()
        const field = item(dialog, "hour_frame").field
        mouseClick(field)
        for (const c of "123")
            keyClick(c)
        compare(field.text, "12")
        compare(dialog.hour_text, "12")
        keyClick(Qt.Key_Backspace)
        keyClick("3")
        compare(field.text, "13")
        // a letter never goes in; a digit over a full selection is held back too
        keyClick(Qt.Key_Backspace)
        keyClick("x")
        compare(field.text, "1")
        keyClick("4")
        field.selectAll()
        keyClick("5")
        compare(field.text, "14")
        // editing keys still work on a full field
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "1")
    }

    function test_cancel_sends_nothing_and_a_new_opening_starts_afresh() {
        let dialog = open_dialog()
        fill(dialog, { worker: "Anna Nowak", kind: "Stop", day: 20, hour: "10", minute: "30" })
        probe.clear()
        mouseClick(item(dialog, "cancel_button"))
        compare(probe.calls, [])
        compare(page.add_event_popup, null)
        dialog = open_dialog()
        compare(item(dialog, "worker_picker").displayText, "wybierz")
        compare(item(dialog, "kind_picker").displayText, "")
        compare(item(dialog, "day_picker").currentIndex, 6)
        compare(item(dialog, "hour_frame").field.text, "")
        compare(dialog.hour_text, "")
    }
}
