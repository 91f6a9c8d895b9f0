import QtQuick
import AppWindow
import QtQuick.Controls
import QtQuick.Layouts

// One navigation entry: shows its page and tells the logic, also when the
// page is already shown (the logic then resets that page's filters).
Button {
    id: entry
    required property int page
    required property string icon_name

    Layout.preferredWidth: 180
    Layout.preferredHeight: 40
    Layout.minimumHeight: 40
    Layout.maximumHeight: 40
    checkable: false
    checked: WindowData.current_page === page
    // Fusion draws a checked button sunken and grey, like a disabled one;
    // the shown page's entry takes the plainly visible highlighted look.
    highlighted: checked
    icon.source: "icons/" + icon_name + (Theme.dark ? "_white" : "_black") + ".svg"
    icon.color: "transparent"
    icon.width: 20
    icon.height: 20

    Accessible.name: text
    Accessible.checkable: false

    onClicked: {
        WindowData.current_page = page
        WindowData.page_changed(page)
    }
}
