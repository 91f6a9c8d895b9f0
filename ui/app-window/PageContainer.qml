import QtQuick
import QtQuick.Layouts
import AppWindow

// One page's container: it holds its page exactly while the page is shown,
// created afresh each time and dropped when another page is chosen. The page
// comes from its own module (WindowData.page_source), or is a placeholder
// until that module exists; the window never changes when a page arrives.
// The page fills the page area within its own size limits, from its left edge.
Loader {
    id: container
    required property int page

    readonly property real minimum_width: item ? item.Layout.minimumWidth : 0
    readonly property real maximum_width: item ? item.Layout.maximumWidth : Number.POSITIVE_INFINITY
    readonly property real minimum_height: item ? item.Layout.minimumHeight : 0
    readonly property real maximum_height: item ? item.Layout.maximumHeight : Number.POSITIVE_INFINITY

    active: WindowData.current_page === page
    visible: active
    source: WindowData.page_source(page)

    // The page dropped is out of the window with its handlers stopped at
    // once, and deleted once the next frame is drawn.
    property QtObject shown_page: null
    PageRetirement { id: retirement }
    onItemChanged: {
        if (shown_page !== null && shown_page !== item)
            retirement.retire(shown_page, container)
        shown_page = item
    }

    onStatusChanged: {
        if (status === Loader.Error)
            WindowData.page_failed(source, "the page's QML has errors (see the messages above)")
    }

    x: 0
    y: 0
    width: Math.max(minimum_width, Math.min(parent.width, maximum_width))
    height: Math.max(minimum_height, Math.min(parent.height, maximum_height))
}
