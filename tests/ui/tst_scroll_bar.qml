import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Controls

// The scroll bar of the tables, the pickers and the report dialog: over a
// long content its handle keeps a length that can be seen and taken, and
// still maps onto the whole content, top to bottom; its track is drawn
// while it shows, and both stand out in each look.
TestCase {
    id: test_case
    name: "ScrollBar"
    when: windowShown
    width: 500
    height: 400
    visible: true

    // 100,000 rows of 22 px, as the events table holds them; and a few.
    Component {
        id: long_view
        Flickable {
            width: 300
            height: 300
            contentWidth: width
            contentHeight: 100000 * 22
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: AppScrollBar { objectName: "bar" }
        }
    }
    Component {
        id: wide_view
        Flickable {
            width: 300
            height: 300
            contentWidth: 100000 * 22
            contentHeight: height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: AppScrollBar { objectName: "bar" }
        }
    }

    function init() {
        failOnWarning(/.?/)
    }
    function cleanup() {
        Theme.use_dark_scheme(false)
    }

    // Along the bar: where the handle starts, its length, the track's length.
    function along(bar) {
        const vertical = bar.orientation === Qt.Vertical
        const h = bar.contentItem
        return vertical ? { start: h.y - bar.topPadding, length: h.height, room: bar.availableHeight }
                        : { start: h.x - bar.leftPadding, length: h.width, room: bar.availableWidth }
    }
    function set_scrolled(view, vertical, fraction) {
        if (vertical)
            view.contentY = fraction * (view.contentHeight - view.height)
        else
            view.contentX = fraction * (view.contentWidth - view.width)
    }
    function scrolled(view, vertical) {
        return vertical ? view.contentY / (view.contentHeight - view.height)
                        : view.contentX / (view.contentWidth - view.width)
    }

    function test_the_handle_keeps_its_length_and_its_place_data() {
        return [{ tag: "down", component: long_view, vertical: true },
                { tag: "sideways", component: wide_view, vertical: false }]
    }
    function test_the_handle_keeps_its_length_and_its_place(data) {
        const view = createTemporaryObject(data.component, test_case)
        const bar = findChild(view, "bar")
        tryVerify(() => bar.visible)
        waitForRendering(view)
        // the content's share would be under a pixel
        verify(bar.size * along(bar).room < 1)
        // across the bar, the handle is as thick as the style's
        compare(data.vertical ? bar.contentItem.width : bar.contentItem.height, 6)
        for (const fraction of [0, 0.001, 0.25, 0.5, 0.999, 1]) {
            set_scrolled(view, data.vertical, fraction)
            const a = along(bar)
            compare(a.length, 24, "at " + fraction)
            // from the track's one end to its other as the content goes
            fuzzyCompare(a.start, fraction * (a.room - a.length), 0.01, "at " + fraction)
        }
        set_scrolled(view, data.vertical, 0)
        compare(along(bar).start, 0)

        // the handle taken and dragged to the end shows the content's end,
        // and back to the start its start
        const handle = bar.contentItem
        const mid = handle.mapToItem(test_case, handle.width / 2, handle.height / 2)
        const end = data.vertical ? Qt.point(mid.x, mid.y + along(bar).room + 20)
                                  : Qt.point(mid.x + along(bar).room + 20, mid.y)
        mousePress(test_case, mid.x, mid.y)
        verify(bar.pressed)
        compare(handle.color, bar.palette.highlight)
        // a third of the way: the handle's travel, not the track's, is the content's
        const a = along(bar)
        const third = (a.room - a.length) / 3
        mouseMove(test_case, mid.x + (data.vertical ? 0 : third), mid.y + (data.vertical ? third : 0))
        fuzzyCompare(scrolled(view, data.vertical), 1 / 3, 0.01)
        mouseMove(test_case, end.x, end.y)
        mouseRelease(test_case, end.x, end.y)
        compare(scrolled(view, data.vertical), 1)
        fuzzyCompare(along(bar).start + along(bar).length, along(bar).room, 0.01)
        compare(handle.color, Theme.indicator)
        const back = handle.mapToItem(test_case, handle.width / 2, handle.height / 2)
        mouseDrag(test_case, back.x, back.y, data.vertical ? 0 : -along(bar).room - 20,
                  data.vertical ? -along(bar).room - 20 : 0)
        compare(scrolled(view, data.vertical), 0)
    }

    // A content the bar's track could show a handle of its own share for
    // keeps that share: the minimum is only a floor.
    function test_a_long_enough_share_is_kept() {
        const view = createTemporaryObject(long_view, test_case, { contentHeight: 900 })
        const bar = findChild(view, "bar")
        tryVerify(() => bar.visible)
        fuzzyCompare(along(bar).length, along(bar).room / 3, 0.01)
        view.contentHeight = 300
        tryVerify(() => !bar.visible)
    }

    // WCAG's contrast of two colours, 1 to 21.
    function contrast(a, b) {
        const lin = (v) => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const lum = (c) => 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
        const la = lum(Qt.color(a)), lb = lum(Qt.color(b))
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // The track is drawn along the whole bar while it shows; the handle, at
    // rest and held, stands out 3:1 from it and from every surface the bar
    // lies on (rows of both colours, the window, a dialog card, a picker's
    // list), and the track is seen on each of them.
    function test_track_and_handle_stand_out_data() {
        return [
            { tag: "light", dark: false, card: "#f0ecd9" },
            { tag: "dark", dark: true, card: "#252525" },
        ]
    }
    function test_track_and_handle_stand_out(data) {
        Theme.use_dark_scheme(data.dark)
        const view = createTemporaryObject(long_view, test_case)
        const bar = findChild(view, "bar")
        tryVerify(() => bar.visible)
        const track = bar.background
        compare(track.objectName, "scroll_track")
        verify(track.visible)
        compare(Qt.rect(track.x, track.y, track.width, track.height), Qt.rect(0, 0, bar.width, bar.height))
        const surfaces = [bar.palette.base, bar.palette.alternateBase, bar.palette.window, data.card]
        for (const handle of [Theme.indicator, bar.palette.highlight]) {
            verify(contrast(handle, track.color) >= 3, handle + " on the track " + track.color + ": "
                   + contrast(handle, track.color).toFixed(2))
            for (const surface of surfaces)
                verify(contrast(handle, surface) >= 3, handle + " on " + surface)
        }
        for (const surface of surfaces)
            verify(contrast(track.color, surface) >= 1.3, "the track " + track.color + " on " + surface + ": "
                   + contrast(track.color, surface).toFixed(2))
        // as drawn: the handle's middle against the track beside it
        waitForRendering(view)
        const image = grabImage(test_case)
        const h = bar.contentItem
        const at = h.mapToItem(test_case, h.width / 2, h.height / 2)
        const beside = bar.mapToItem(test_case, bar.width / 2, h.y + h.height + 20)
        verify(contrast(image.pixel(Math.round(at.x), Math.round(at.y)),
                        image.pixel(Math.round(beside.x), Math.round(beside.y))) >= 3)
        verify(Qt.colorEqual(image.pixel(Math.round(beside.x), Math.round(beside.y)), track.color))
    }
}
