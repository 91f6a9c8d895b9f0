.pragma library

// The database finds a worker again by splitting the shown name at white
// space into first and last name, so each must be one word: a name with a
// blank inside, or made of blanks only, would give a worker that can never
// be edited or deleted.

// One name of the add dialog: { value (trimmed), error, message }. An empty
// field only marks its row; other refusals say why.
function check_word(text, what) {
    if (text === "")
        return { value: "", error: true, message: "" }
    const value = text.trim()
    if (value === "")
        return { value: value, error: true, message: what + " nie może składać się z samych spacji." }
    if (/\s/.test(value))
        return { value: value, error: true, message: what + " nie może zawierać spacji." }
    return { value: value, error: false, message: "" }
}

// The edit dialog's whole name: first and last name, one word each. The
// value has them joined by one blank.
function check_full_name(text) {
    if (text === "")
        return { value: "", error: true, message: "" }
    const value = text.trim()
    if (value === "")
        return { value: value, error: true, message: "Imię i nazwisko nie mogą być samymi spacjami." }
    const words = value.split(/\s+/)
    if (words.length !== 2)
        return { value: value, error: true, message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." }
    return { value: words[0] + " " + words[1], error: false, message: "" }
}
