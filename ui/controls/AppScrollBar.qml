import QtQuick
import QtQuick.Controls
import AppWindow

// A scroll bar that shows there is more whenever there is: drawn while its
// view can scroll that way (the style's shows only while the pointer is on
// it), absent while everything fits, since even a hidden bar takes the
// clicks on what lies under it. The handle takes Theme's indicator colour,
// which stands out from every surface of both looks; the palette's mid,
// the style's choice, all but vanishes on the dark one.
ScrollBar {
    id: bar

    policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    contentItem: Rectangle {
        implicitWidth: bar.interactive ? 6 : 2
        implicitHeight: bar.interactive ? 6 : 2
        radius: width / 2
        color: bar.pressed ? bar.palette.highlight : Theme.indicator
    }
}
