.pragma library

// Helpers shared by the settings page cases; each takes the running TestCase.

function child(tc, item, name) {
    const found = tc.findChild(item, name)
    tc.verify(found !== null, name)
    return found
}

// Empties a field as a user would: select everything, then Delete.
function clear_field(tc, field) {
    tc.mouseClick(field)
    field.selectAll()
    tc.keyClick(Qt.Key_Delete)
}

function type_text(tc, text) {
    for (const c of text)
        tc.keyClick(c === " " ? Qt.Key_Space : c)
}

// The members each save found set, in order.
function saves(probe) {
    return probe.calls.filter(c => c[0] === "save_settings").map(c => c[1])
}

// Picks entry `index` from a combo box's open list with the mouse.
function pick(tc, combo, index) {
    tc.mouseClick(combo)
    tc.tryCompare(combo.popup, "opened", true)
    const list = combo.popup.contentItem
    tc.tryVerify(() => list.itemAtIndex(index) !== null)
    tc.mouseClick(list.itemAtIndex(index))
    tc.tryCompare(combo.popup, "visible", false)
}

// The item's rectangle in `ancestor`'s coordinates.
function rect_in(item, ancestor) {
    const p = item.mapToItem(ancestor, 0, 0)
    return [Math.round(p.x), Math.round(p.y), Math.round(item.width), Math.round(item.height)]
}
