import QtQuick
import QtQuick.Controls

// The toolkit's combo box, told to a screen reader by its shown entry and
// opened by the reader's default action; this Qt's bridge offers neither on
// its own. A disabled one cannot be opened.
ComboBox {
    id: combo
    Accessible.name: displayText
    Accessible.onPressAction: {
        if (combo.enabled)
            combo.popup.open()
    }
}
