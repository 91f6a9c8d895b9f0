import QtQuick
import Controls

// A line edit that shows a setting and reports every change the user makes
// (typing, deleting, cutting, pasting, a screen reader setting the value).
// It follows the setting until the user first changes it; from then on it
// keeps what the user typed, which may read differently from the stored
// value (a break duration of "15.9" is stored as 15).
AppTextField {
    id: field
    // Bound by the user to the setting shown.
    property var shown_value
    signal user_changed_text(string text)

    property bool changed_by_user: false
    property bool showing_value: false

    function show_value() {
        showing_value = true
        text = String(shown_value)
        showing_value = false
    }

    Component.onCompleted: show_value()
    onShown_valueChanged: if (!changed_by_user) show_value()
    onTextChanged: {
        if (showing_value)
            return
        changed_by_user = true
        user_changed_text(text)
    }
}
