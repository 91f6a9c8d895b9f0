.pragma library

// What a card number typed by hand may hold.
var hex_digits = "0123456789abcdefABCDEF"
var max_length = 12

// True when `token`, stored as the logic stores it (upper case), is the
// number of a card in `rows` (a table of [token, worker] rows).
function is_stored(rows, token) {
    if (!rows)
        return false
    const stored = token.toUpperCase()
    for (let r = 0; r < rows.row_count; ++r) {
        if (rows.cell(r, 0) === stored)
            return true
    }
    return false
}
