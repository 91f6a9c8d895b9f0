import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Controls
import "event_form.js" as Form

// An hour or minute field of the event dialogs in its cell: the field (digits
// only, 30 px high, at its own width) sits centred in the cell and carries
// the orange mark while `error` is set. It takes a third typed digit only
// after one was deleted.
Item {
    id: frame
    property bool error: false
    // The dialog's copy of the text, which the keystroke rule reads.
    property string stored_text: ""
    property alias placeholder: field.placeholderText
    property alias text: field.text
    readonly property alias field: field
    readonly property alias mark: mark

    signal edited(string text)

    Layout.fillWidth: true
    Layout.minimumWidth: Math.max(160, field.width)
    Layout.preferredWidth: field.width
    Layout.minimumHeight: 30

    AppTextField {
        id: field
        width: Math.max(160, implicitWidth)
        height: 30
        x: (frame.width - width) * 0.5
        y: (frame.height - height) * 0.5
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        Accessible.role: Accessible.EditableText
        Accessible.name: placeholderText
        Keys.onPressed: (event) => {
            if (Form.consumes_digit(frame.stored_text, event.text))
                event.accepted = true
        }
        onTextEdited: frame.edited(text)

        FieldMark {
            id: mark
            objectName: "mark"
            shown: frame.error
        }
    }
}
