import QtQuick
import QtQuick.Layouts
import QtTest
import AppWindow

// The dialog header as a dialog places it: 14 px in, 30 px high.
TestCase {
    id: test_case
    name: "DialogFrame"
    when: windowShown
    width: 600
    height: 400

    Component {
        id: dialog_like
        Item {
            property alias frame: frame
            width: 400
            height: 300
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 0
                DialogFrame {
                    id: frame
                    title: "Edytuj pracownika"
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    function init() {
        failOnWarning(/.?/)
        Theme.use_dark_scheme(false)
    }
    function cleanup() {
        Theme.use_dark_scheme(false)
    }

    function parts(frame) {
        return [findChild(frame, "dialog_frame_title"), findChild(frame, "dialog_frame_line")]
    }

    function test_geometry_in_a_400_px_dialog() {
        const dialog = createTemporaryObject(dialog_like, test_case)
        const frame = dialog.frame
        const [title, line] = parts(frame)
        const f = frame.mapToItem(dialog, 0, 0)
        compare([f.x, frame.width, frame.height], [14, 372, 30])
        const at = line.mapToItem(frame, 0, 0)
        compare([at.x, at.y, line.width, line.height], [0, 29, 372, 1])
        compare(title.height, 29)
        compare(title.font.pixelSize, 15)
        compare(title.font.weight, Font.DemiBold)
    }

    function test_empty_title_keeps_the_header() {
        const dialog = createTemporaryObject(dialog_like, test_case)
        dialog.frame.title = ""
        compare(dialog.frame.height, 30)
        compare(parts(dialog.frame)[1].height, 1)
    }

    function test_long_title_sets_the_minimum_width() {
        const dialog = createTemporaryObject(dialog_like, test_case)
        dialog.frame.title = "Generowanie raportów dla wielu pracowników"
        const title = parts(dialog.frame)[0]
        compare(title.lineCount, 1)
        compare(dialog.frame.Layout.minimumWidth, title.implicitWidth)
        verify(title.implicitWidth > 200)
    }

    function test_colours_follow_the_scheme() {
        const dialog = createTemporaryObject(dialog_like, test_case)
        const [title, line] = parts(dialog.frame)
        compare([title.color, line.color], ["#000000", "#7c7b71"])
        Theme.use_dark_scheme(true)
        compare([title.color, line.color], ["#e8e8e8", "#292828"])
        Theme.use_dark_scheme(false)
        compare([title.color, line.color], ["#000000", "#7c7b71"])
    }
}
