import QtQuick
import QtQuick.Controls
import Controls

// A line edit that stops typing at `limit` characters (grapheme clusters).
// Each key press is judged before the field applies it, on the text as it
// stands: a key that brings one character is swallowed once the text holds
// `limit` or more. Keys that move, delete or leave always pass, so a full
// field can still be shortened. Pasting from the context menu is not limited.
AppTextField {
    id: field
    property int limit: 32

    // True when the key press must not reach the field.
    function swallows(event) {
        if (TextClusters.count(event.text) !== 1)
            return false
        if (field.is_editing_key(event))
            return false
        return TextClusters.count(field.text) >= field.limit
    }

    function is_editing_key(event) {
        switch (event.key) {
        case Qt.Key_Backspace:
        case Qt.Key_Delete:
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
        case Qt.Key_Escape:
        case Qt.Key_Left:
        case Qt.Key_Right:
        case Qt.Key_Up:
        case Qt.Key_Down:
        case Qt.Key_Home:
        case Qt.Key_End:
        case Qt.Key_PageUp:
        case Qt.Key_PageDown:
            return true
        }
        // Shortcuts that never lengthen the text.
        return event.matches(StandardKey.Cut) || event.matches(StandardKey.Copy)
            || event.matches(StandardKey.SelectAll)
    }

    Keys.onPressed: (event) => {
        if (field.swallows(event))
            event.accepted = true
    }
}
