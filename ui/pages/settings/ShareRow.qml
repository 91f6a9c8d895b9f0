import QtQuick
import QtQuick.Layouts

// A row whose cells start at their base widths and share the width beyond
// them equally (the toolkit's layout would share it by preferred width).
// Each cell declares `base_width` and takes
// `Layout.preferredWidth: base_width + parent.extra_each`. The row fills
// its column, whose width is read rather than the row's own: a change the
// layout makes while it places the row would be lost.
RowLayout {
    id: row
    spacing: 10
    Layout.fillWidth: true

    readonly property real extra_each: {
        let sum = 0
        let n = 0
        for (let i = 0; i < children.length; ++i) {
            const cell = children[i]
            if (cell.base_width !== undefined) {
                sum += cell.base_width
                ++n
            }
        }
        return n === 0 ? 0 : Math.max(0, (parent.width - spacing * (n - 1) - sum) / n)
    }
}
