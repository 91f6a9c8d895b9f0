import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import AppWindow

// A fixed-size dialog centred on the item that opens it (and not pushed
// inside the window): the rounded card with its shadow over the palette's
// window colour, a titled header, then the dialog's own cells packed from
// the top. It never closes by itself and keeps the mouse from everything
// behind it; closing hands the keyboard focus back to where it was.
Popup {
    id: dialog
    property string title: ""
    // Cells after the header, in order.
    default property alias cells: column.data
    readonly property alias column: column

    // Where the focus was when the dialog opened; null once that item is gone.
    property Item focus_before: null

    // In this Qt the controls inside a popup built at run time keep the
    // style's default colours instead of the application's palette; they get
    // its colours by hand, again whenever the palette changes.
    readonly property SystemPalette active_colours: SystemPalette {
        colorGroup: SystemPalette.Active
        onPaletteChanged: dialog.apply_palette(dialog.contentItem)
    }
    readonly property SystemPalette disabled_colours: SystemPalette { colorGroup: SystemPalette.Disabled }
    readonly property var palette_roles: ["window", "windowText", "base", "alternateBase", "text", "button",
        "buttonText", "light", "midlight", "mid", "dark", "shadow", "highlight", "highlightedText",
        "placeholderText"]

    function apply_palette(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.palette !== undefined && child.palette !== null) {
                for (const role of palette_roles) {
                    child.palette[role] = active_colours[role]
                    child.palette.disabled[role] = disabled_colours[role]
                }
            }
            apply_palette(child)
        }
    }
    Component.onCompleted: apply_palette(contentItem)

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 14
    margins: -1
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: dialog.palette.window
        }
        DialogCard {
            anchors.fill: parent
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 10

        DialogFrame {
            objectName: "dialog_header"
            title: dialog.title
            Layout.fillWidth: true
        }
    }

    onAboutToShow: focus_before = parent && parent.Window.window ? parent.Window.activeFocusItem : null
    onClosed: {
        const item = focus_before
        focus_before = null
        if (item !== null)
            item.forceActiveFocus()
    }
}
