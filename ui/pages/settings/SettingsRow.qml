import QtQuick
import QtQuick.Layouts

// A label and the control declared inside the row: the label first, the
// control 10 px after it; width beyond their base widths goes to both alike.
ShareRow {
    id: row
    property alias label_text: label.text
    readonly property alias label: label

    SettingsLabel {
        id: label
        objectName: "row_label"
    }
}
