import QtQuick
import QtQuick.Layouts

// A row whose cells start at their base widths and share the width beyond
// them equally, or give it back equally down to their minimum widths; below
// those they keep their minimums and run past the right edge. Each cell
// declares `base_width` and may set Layout.minimumWidth; every cell stands
// at the row's top and is as high as the row, or its Layout.maximumHeight.
// Placed by hand: the toolkit's row layout shares by preferred width, and
// preferred widths that follow the row's own width are not relaid reliably.
Item {
    id: row
    property real spacing: 10

    Layout.fillWidth: true
    Layout.minimumWidth: cells.minimum
    Layout.minimumHeight: implicitHeight
    implicitWidth: cells.preferred
    implicitHeight: cells.height

    // The cells' own needs; apart from the row's width, so that the row's
    // size needs never follow from its size.
    readonly property var cells: {
        const list = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.base_width !== undefined)
                // A base below the minimum counts as the minimum.
                list.push({ item: c, base: Math.max(c.base_width, c.Layout.minimumWidth), min: c.Layout.minimumWidth,
                    height: Math.max(c.implicitHeight, c.Layout.minimumHeight) })
        }
        const gaps = spacing * Math.max(0, list.length - 1)
        return {
            list: list,
            gaps: gaps,
            minimum: list.reduce((a, c) => a + c.min, 0) + gaps,
            preferred: list.reduce((a, c) => a + c.base, 0) + gaps,
            height: list.reduce((a, c) => Math.max(a, c.height), 0)
        }
    }

    readonly property var widths: {
        const list = cells.list
        const n = list.length
        const result = list.map(c => c.base)
        let rest = width - cells.preferred
        if (rest >= 0) {
            for (let i = 0; i < n; ++i)
                result[i] += rest / n
            return result
        }
        // Take back equally from the cells still above their minimum.
        while (rest < -0.001) {
            const open = []
            for (let i = 0; i < n; ++i)
                if (result[i] > list[i].min)
                    open.push(i)
            if (open.length === 0)
                break
            const each = -rest / open.length
            for (const i of open) {
                const taken = Math.min(each, result[i] - list[i].min)
                result[i] -= taken
                rest += taken
            }
        }
        return result
    }

    function place() {
        let x = 0
        const list = cells.list
        for (let i = 0; i < list.length; ++i) {
            const c = list[i].item
            c.x = x
            c.y = 0
            c.width = widths[i]
            c.height = Math.min(row.height, c.Layout.maximumHeight)
            x += widths[i] + spacing
        }
    }
    Component.onCompleted: place()
    onWidthsChanged: place()
    onHeightChanged: place()
}
