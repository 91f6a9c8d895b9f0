import QtQuick
import AppWindow
import QtQuick.Layouts

// One page's container: it holds its page exactly while the page is shown,
// created afresh each time and dropped when another page is chosen. The page
// comes from its own module (WindowData.page_source), or is a placeholder
// until that module exists; the window never changes when a page arrives.
Loader {
    id: container
    required property int page

    active: WindowData.current_page === page
    visible: active
    source: WindowData.page_source(page)

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumWidth: item ? item.Layout.minimumWidth : 0
    Layout.maximumWidth: item ? item.Layout.maximumWidth : Number.POSITIVE_INFINITY
    Layout.minimumHeight: item ? item.Layout.minimumHeight : 0
    Layout.maximumHeight: item ? item.Layout.maximumHeight : Number.POSITIVE_INFINITY
}
