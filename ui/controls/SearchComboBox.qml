import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion as Style
import AppWindow
import Controls

// A combo box whose typed search finds an entry however its letters are
// stored: a key typed finds the next entry that starts with it, both in
// search form (TextSearch), as the tables' filters compare them. So "Ż"
// finds a name stored as "Z" and a combining dot.
//
// Otherwise it searches as the toolkit's box does: with the list closed, a
// letter that finds the entry shown does nothing; one that finds another
// entry picks it as a click on it does (the index moved through the
// toolkit's setter, an owner's binding on it kept, then one `activated`);
// with the list open it moves the highlight and Enter picks.
//
// A name wider than the box is cut with a sign, as the tables' cells are;
// the list is as wide as its longest name (within the window), so it shows
// each name whole on one line, as a table row does; a name cut all the same
// (wider than the window), in the box or the list, is shown whole in a
// tooltip while the pointer rests on it.
ComboBox {
    id: combo

    // The entry last picked. An owner that binds the index to the name it
    // shows (`find(name)`) puts it on the first of two namesakes; the next
    // letter still moves on from the one picked.
    QtObject {
        id: own
        property int picked: -1
        // The list's entry under the pointer.
        property Item hovered_entry: null
    }
    onActivated: (index) => own.picked = index

    // The style's field shows the name, cut to its width; the box keeps the
    // style's width, which no name changes.
    readonly property bool name_cut: !editable && shown_name.elidedText !== displayText
    TextMetrics {
        id: shown_name
        font: combo.contentItem.font
        text: combo.displayText
        elide: Text.ElideRight
        elideWidth: Math.max(0, combo.contentItem.width - combo.contentItem.leftPadding - combo.contentItem.rightPadding)
    }
    Binding {
        target: combo.contentItem
        property: "text"
        value: shown_name.elidedText
        when: !combo.editable
    }

    // An entry as the style draws it, with what the tooltip needs to know of
    // it. An ItemDelegate, not the style's MenuItem: the list's entries are made
    // anew whenever a snapshot refills the names, and a MenuItem of our own
    // costs several times as much to make.
    delegate: ItemDelegate {
        id: entry
        readonly property bool cut: implicitContentWidth > availableWidth + 0.5
        width: ListView.view.width
        // Its text keeps clear of the list's bar, so a cut name still ends in its sign.
        rightPadding: horizontalPadding + ListView.view.bar_room
        text: combo.textRole ? (Array.isArray(combo.model) ? modelData[combo.textRole] : model[combo.textRole]) : modelData
        font.weight: combo.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: combo.highlightedIndex === index
        hoverEnabled: combo.hoverEnabled
        // The pointer is watched whether or not the style shows hovering.
        HoverHandler {
            onHoveredChanged: {
                if (hovered)
                    own.hovered_entry = entry
                else if (own.hovered_entry === entry)
                    own.hovered_entry = null
            }
        }
    }

    // The list as wide as its longest name, the entry's margins and the
    // list's bar beside it, within the window's margins; measured when it
    // opens. The one picked is drawn bold.
    FontMetrics {
        id: entry_metrics
        font: combo.font
    }
    TextMetrics {
        id: picked_metrics
        font: Qt.font({ family: combo.font.family, weight: Font.DemiBold, pixelSize: combo.font.pixelSize > 0
                        ? combo.font.pixelSize : undefined, pointSize: combo.font.pixelSize > 0
                        ? undefined : combo.font.pointSize })
        text: combo.currentIndex >= 0 ? combo.textAt(combo.currentIndex) : ""
    }
    function list_width() {
        let widest = picked_metrics.advanceWidth
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, entry_metrics.advanceWidth(textAt(i)))
        const wanted = Math.ceil(widest) + 12 + popup.leftPadding + popup.rightPadding
                       + popup.contentItem.ScrollBar.vertical.width
        const room = Window.width > 0 ? Window.width - popup.leftMargin - popup.rightMargin : wanted
        return Math.max(width, Math.min(wanted, room))
    }
    // The style's list, with the bar the tables have: the style's own shows
    // only under the pointer, so a long list seemed to end where it was cut.
    // Kept inside the window: a list wider than the room to the box's right
    // moves left. Nothing in it has an id: one would keep the toolkit from
    // building the list late, and a list built with its box, in a dialog not
    // yet in the window, keeps the style's own light palette.
    popup: Popup {
        width: visible ? combo.list_width() : combo.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         combo.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        leftMargin: 6
        rightMargin: 6
        padding: 1

        contentItem: ListView {
            objectName: "picker_list"
            clip: true
            implicitHeight: contentHeight
            model: combo.delegateModel
            currentIndex: combo.highlightedIndex
            highlightRangeMode: ListView.ApplyRange
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            // The room the bar takes at the entries' right edge while it shows.
            readonly property real bar_room: ScrollBar.vertical.visible ? ScrollBar.vertical.width : 0
            ScrollBar.vertical: AppScrollBar {
                objectName: "picker_scroll_bar"
            }
        }

        background: Rectangle {
            color: combo.popup.palette.window
            border.color: Style.Fusion.outline(combo.palette)
            Rectangle {
                z: -1
                x: 1
                y: 1
                width: parent.width
                height: parent.height
                color: combo.palette.shadow
                opacity: 0.2
            }
        }
    }
    HoverHandler {
        id: box_hover
    }
    // Made only while the pointer is on the box or the list is open: a
    // tooltip kept for every picker costs each snapshot that refills the names.
    Loader {
        active: box_hover.hovered || combo.popup.visible
        sourceComponent: AppToolTip {
            id: name_tip
            objectName: "name_tooltip"
            readonly property Item entry: combo.popup.visible ? own.hovered_entry : null
            parent: entry !== null ? entry : combo
            visible: entry !== null ? entry.cut : box_hover.hovered && !combo.popup.visible && combo.name_cut
            text: entry !== null ? entry.text : combo.displayText
            delay: 500
        }
    }
    // Another name shown, by the owner's own choice: the pick is forgotten.
    onDisplayTextChanged: {
        if (own.picked >= 0 && textAt(own.picked) !== displayText)
            own.picked = -1
    }

    // The entry shown, or -1 while the box shows none of them (a prompt, a
    // name the list lacks). An owner's binding evaluated before the box held
    // its entries leaves the index at -1 under a name the list holds.
    function shown_index() {
        if (own.picked >= 0 && own.picked < count && textAt(own.picked) === displayText)
            return own.picked
        if (currentIndex >= 0 && currentIndex < count && textAt(currentIndex) === displayText)
            return currentIndex
        for (let i = 0; i < count; ++i) {
            if (textAt(i) === displayText)
                return i
        }
        return -1
    }

    // The first entry from `from` on, wrapping round, that starts with `typed`.
    function next_starting_with(typed, from) {
        const wanted = TextSearch.form(typed)
        for (let k = 0; k < count; ++k) {
            const i = (from + k) % count
            if (TextSearch.form(textAt(i)).startsWith(wanted))
                return i
        }
        return -1
    }

    Keys.onPressed: (event) => {
        const text = event.text
        // Space opens the list; Tab, Enter, Escape and the like are no text.
        if (editable || event.key === Qt.Key_Space || text.length === 0 || text.charCodeAt(0) < 0x20
                || text.charCodeAt(0) === 0x7F
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        event.accepted = true
        if (popup.visible) {
            const found = next_starting_with(text, highlightedIndex + 1)
            // The toolkit moves the list's highlight one entry at a time.
            while (found >= 0 && highlightedIndex < found)
                incrementCurrentIndex()
            while (found >= 0 && highlightedIndex > found)
                decrementCurrentIndex()
            return
        }
        const shown = shown_index()
        const found = next_starting_with(text, shown + 1)
        if (found < 0 || found === shown)
            return
        // As a click on the entry: an assignment would drop the owner's binding.
        ComboPick.set_current_index(combo, found)
        activated(found)
    }
}
