.pragma library

// The database finds a worker again by splitting the shown name at white
// space into first and last name, so each must be one word: a name with a
// blank inside, or made of blanks only, would give a worker that can never
// be edited or deleted. What counts as a blank is the register's own
// (NameRule, the commands' check); here are only the dialogs' words for it.

// One name of the add dialog, as NameRule.word() found it: { value
// (trimmed), error, message }. An empty field only marks its row; other
// refusals say why.
function check_word(checked, what) {
    switch (checked.fault) {
    case "":
        return { value: checked.value, error: false, message: "" }
    case "empty":
        return { value: "", error: true, message: "" }
    case "blank_only":
        return { value: "", error: true, message: what + " nie może składać się z samych spacji." }
    default:
        return { value: checked.value, error: true, message: what + " nie może zawierać spacji." }
    }
}

// The edit dialog's whole name, as NameRule.full_name() found it: first and
// last name, one word each. The value has them joined by one blank.
function check_full_name(checked) {
    switch (checked.fault) {
    case "":
        return { value: checked.value, error: false, message: "" }
    case "empty":
        return { value: "", error: true, message: "" }
    case "blank_only":
        return { value: "", error: true, message: "Imię i nazwisko nie mogą być samymi spacjami." }
    default:
        return { value: checked.value, error: true,
                 message: "Wpisz imię i nazwisko: dwa słowa oddzielone jedną spacją." }
    }
}
