import QtQuick
import QtQuick.Controls
import AppWindow

// A scroll bar that shows there is more whenever there is: drawn while its
// view can scroll that way (the style's shows only while the pointer is on
// it), absent while everything fits, since even a hidden bar takes the
// clicks on what lies under it. The handle takes Theme's indicator colour,
// which stands out from every surface of both looks; the palette's mid,
// the style's choice, all but vanishes on the dark one. The track is drawn
// under it, so the bar is seen as a bar however short the handle is.
ScrollBar {
    id: bar

    // The handle's smallest length: over many rows the style's handle would
    // be a dot as long as the bar is wide, hard to see and to take. The
    // toolkit maps a handle kept at this length onto the whole content.
    readonly property real minimum_length: 24

    policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    minimumSize: {
        const length = orientation === Qt.Horizontal ? availableWidth : availableHeight
        return length > 0 ? Math.min(1, minimum_length / length) : 0
    }

    background: Rectangle {
        objectName: "scroll_track"
        radius: Math.min(width, height) / 2
        color: Theme.scroll_track
    }

    contentItem: Rectangle {
        objectName: "scroll_handle"
        implicitWidth: bar.interactive ? 6 : 2
        implicitHeight: bar.interactive ? 6 : 2
        radius: Math.min(width, height) / 2
        color: bar.pressed ? bar.palette.highlight : Theme.indicator
    }
}
