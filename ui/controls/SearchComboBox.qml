import QtQuick
import QtQuick.Controls
import AppWindow

// A combo box whose typed search finds an entry however its letters are
// stored: a key typed finds the next entry that starts with it, both in
// search form (TextSearch), as the tables' filters compare them. So "Ż"
// finds a name stored as "Z" and a combining dot.
ComboBox {
    id: combo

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
        const shown = popup.visible
        const found = next_starting_with(text, (shown ? highlightedIndex : currentIndex) + 1)
        if (found < 0)
            return
        if (shown) {
            // The toolkit moves the list's highlight one entry at a time.
            while (highlightedIndex < found)
                incrementCurrentIndex()
            while (highlightedIndex > found)
                decrementCurrentIndex()
            return
        }
        // As a pick from the list: an owner that binds the index moves it.
        activated(found)
        if (currentIndex !== found)
            currentIndex = found
    }
}
