.pragma library

// What the two event dialogs share: the pickers' lists and the checks made
// when the user confirms.

const month_names = ["Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec", "Lipiec", "Sierpień",
    "Wrzesień", "Październik", "Listopad", "Grudzień"]

function day_texts() {
    const out = []
    for (let d = 1; d <= 31; ++d)
        out.push(String(d))
    return out
}

function year_texts() {
    const out = []
    for (let y = 2020; y <= 2035; ++y)
        out.push(String(y))
    return out
}

// The position of a picked month's name; `current` when no name equals it.
function month_index_of(text, current) {
    const i = month_names.indexOf(text)
    return i >= 0 ? i : current
}

// A picked day or year text as a whole number; 0 when it is none.
function whole_number(text) {
    const n = parseInt(text, 10)
    return isNaN(n) ? 0 : n
}

// An hour or a minute as typed: digits only ("07" is 7), at most `max`;
// null for anything else (a sign, a letter, a value out of range).
function time_value(text, max) {
    if (!/^[0-9]+$/.test(text))
        return null
    const n = parseInt(text, 10)
    return n <= max ? n : null
}

// A time field takes a typed digit only while it holds fewer or more than
// two characters; editing keys always pass.
function consumes_digit(stored_text, key_text) {
    return stored_text.length === 2 && key_text.length === 1 && key_text >= "0" && key_text <= "9"
}

// The confirm checks, all made at once so that every refused field is
// marked: empty time fields (`*_error`), an hour or minute out of range and
// a date past its month's end (`*_refused`). `valid_date` is the calendar's
// check (day, month 1-12, year).
function check(form, valid_date) {
    const result = { hour_error: form.hour_text === "", minute_error: form.minute_text === "",
        hour_refused: false, minute_refused: false, date_refused: false, ok: false, hour: 0, minute: 0 }
    const hour = time_value(form.hour_text, 23)
    const minute = time_value(form.minute_text, 59)
    result.hour_refused = !result.hour_error && hour === null
    result.minute_refused = !result.minute_error && minute === null
    result.date_refused = !valid_date(form.day, form.month_index + 1, 2020 + form.year_index)
    if (result.hour_error || result.minute_error || hour === null || minute === null || result.date_refused)
        return result
    result.hour = hour
    result.minute = minute
    result.ok = true
    return result
}

// What the edit dialog's fields show: the kind, the picked day, month and
// year, and the two time texts as they stand (so "8" is not "08").
function shown_values(form) {
    return [form.selected_kind, form.day, form.month_index, form.year_index, form.hour_text, form.minute_text]
}

function same_values(a, b) {
    return a.length === b.length && a.every((value, i) => value === b[i])
}
