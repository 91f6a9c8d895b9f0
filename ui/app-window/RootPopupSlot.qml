import QtQuick
import AppWindow
import QtQuick.Controls

// Holds the one shown instance of a root dialog. Each show creates a fresh
// instance and closes the one shown before; a closed instance is destroyed,
// whether the window or the dialog itself closed it.
QtObject {
    id: slot
    property Item parent_item
    property Component component
    // Used instead of `component` when the dialog comes from another module.
    property url source
    // Handed to the placeholder dialog while that module is not built in.
    property string placeholder_title
    property Popup popup: null
    readonly property bool shown: popup !== null

    function show() {
        const comp = component !== null ? component : Qt.createComponent(source)
        if (comp.status !== Component.Ready) {
            console.error("root dialog cannot be created:", comp.errorString())
            return null
        }
        const next = comp.createObject(parent_item)
        if (next === null) {
            console.error("root dialog cannot be created:", source)
            return null
        }
        if (next.hasOwnProperty("dialog_title"))
            next.dialog_title = placeholder_title
        close()
        popup = next
        next.closed.connect(function () {
            // While the window itself goes, the slot and the popup may be
            // half gone already; they are destroyed with it then.
            if (!slot || typeof next.destroy !== "function")
                return
            if (slot.popup === next)
                slot.popup = null
            next.destroy()
        })
        next.open()
        return next
    }

    function close() {
        const old = popup
        popup = null
        if (old !== null)
            old.close()
    }
}
