.pragma library

// What a table shows after its rows changed, read back from its view (the
// probe's shown_rows), against the texts of column 0 the model should hold:
// rows that fit are all shown from the top, rows that do not fill the view
// with no space past the last. Returns "" when that holds, else what is wrong.
function problem(probe, table, expected) {
    const shown = probe.shown_rows(table)
    const rows = shown.rows
    const story = () => " (shown: " + JSON.stringify(rows.map(r => [r.row, r.text, Math.round(r.top),
                                                                     Math.round(r.bottom)])) + ")"
    if (expected.length === 0)
        return rows.length === 0 ? "" : "rows shown where none are" + story()
    if (rows.length === 0)
        return "no row shown of " + expected.length + story()
    for (let i = 0; i < rows.length; ++i) {
        if (rows[i].row !== rows[0].row + i)
            return "rows not in one run" + story()
        if (rows[i].text !== expected[rows[i].row])
            return "row " + rows[i].row + " shows " + rows[i].text + ", not " + expected[rows[i].row] + story()
    }
    const first = rows[0]
    const last = rows[rows.length - 1]
    const all = first.row === 0 && last.row === expected.length - 1
    if (all && last.bottom - first.top <= shown.height + 1)
        return Math.abs(first.top) <= 1 ? "" : "rows that fit start " + first.top + " px down" + story()
    if (first.top > 1)
        return "empty space above row " + first.row + story()
    if (last.bottom < shown.height - 1)
        return "empty space past row " + last.row + story()
    return ""
}

// `n` texts made by `text(i)`.
function texts(n, text) {
    const out = []
    for (let i = 0; i < n; ++i)
        out.push(text(i))
    return out
}

// Whether row `row` of `view` stands whole inside its visible area.
function placed(view, row) {
    const cell = view.itemAtCell(Qt.point(0, row))
    if (cell === null)
        return false
    const top = cell.mapToItem(view, 0, 0).y
    return top >= -1 && top + cell.height <= view.height + 1
}

// How many rows of `view` stand whole inside its visible area.
function whole_rows(view) {
    let whole = 0
    for (let row = Math.max(view.topRow, 0); row <= view.bottomRow; ++row)
        whole += placed(view, row) ? 1 : 0
    return whole
}
