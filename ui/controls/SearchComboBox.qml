import QtQuick
import QtQuick.Controls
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
ComboBox {
    id: combo

    // The entry last picked. An owner that binds the index to the name it
    // shows (`find(name)`) puts it on the first of two namesakes; the next
    // letter still moves on from the one picked.
    QtObject {
        id: own
        property int picked: -1
    }
    onActivated: (index) => own.picked = index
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
