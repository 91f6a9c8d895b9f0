.pragma library

// Geometry of an item in its dialog's own coordinates.
function rect_in(dialog, item) {
    const p = item.mapToItem(dialog.background, 0, 0)
    return { x: p.x, y: p.y, width: item.width, height: item.height }
}
