.pragma library

// Geometry of an item in its dialog's own coordinates.
function rect_in(dialog, item) {
    const p = item.mapToItem(dialog.background, 0, 0)
    return { x: p.x, y: p.y, width: item.width, height: item.height }
}

// Workers for the pickers' typed search: a name stored as "Z" and a
// combining dot, one with a precomposed "Ż", one with "Ł", and namesakes.
const stored = "Z\u0307aneta Kowalska"
const typed_names = ["Jan Kowalski", stored, "Łukasz Żak", "Żaneta Nowak", "Jan Kowalski"]
// Letters typed from the second namesake on, each as [letter, index, name
// shown, activations so far counting `before`]; "Ł" finds the name shown.
function typed_steps(before) {
    return [["Ż", 1, stored, 1], ["ż", 3, "Żaneta Nowak", 2], ["ł", 2, "Łukasz Żak", 3], ["Ł", 2, "Łukasz Żak", 3],
            ["ł", 2, "Łukasz Żak", 3], ["Ż", 3, "Żaneta Nowak", 4], ["ż", 1, stored, 5]]
        .map(([letter, index, name, count]) => [letter, index, name, count + before])
}
