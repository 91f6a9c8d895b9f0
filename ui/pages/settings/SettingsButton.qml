import QtQuick
import QtQuick.Controls

// The toolkit's push button, pressed by a screen reader's default action as
// by a click; this Qt's bridge offers the action but does not carry it out.
Button {
    id: button
    Accessible.name: text
    Accessible.onPressAction: {
        if (button.enabled)
            button.clicked()
    }
}
