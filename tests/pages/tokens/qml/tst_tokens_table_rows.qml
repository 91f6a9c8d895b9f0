import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Tokens
import "../../common/table_rows.js" as TableRows

// The tokens table after its rows change by each way they can (a snapshot,
// the filter) from the end of a long list and from its middle: it shows the
// rows it holds, read back from its cells, and the mouse wheel keeps it
// within them; no row stays chosen.
TestCase {
    id: test_case
    name: "TokensTableRows"
    width: 1000
    height: 700
    when: windowShown
    visible: true

    Component { id: page_component; TokensPage {} }

    readonly property int long_list: 133

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    // `count` cards, the first `kept` of them of the worker the filter finds.
    function rows(count, kept) {
        return TableRows.texts(count, i => ["04A1B2" + (1000 + i), i < kept ? "Magazyn Nowak" : (i % 3 ? "" : "Anna Biuro")])
    }
    function filter(page, text) {
        const field = child(page, "filter_field")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        probe.type_text(field, text)
        compare(TokensData.token_filter, text)
    }

    function init() {
        failOnWarning(/.?/)
        TokensData.token_filter = ""
    }

    function test_rows_shown_after_a_change_data() {
        const out = []
        for (const way of ["snapshot", "filter"])
            for (const from of ["end", "middle"])
                out.push({ tag: way + " from the " + from, way: way, from: from })
        return out
    }
    function test_rows_shown_after_a_change(data) {
        const page = createTemporaryObject(page_component, test_case, { width: 900, height: 600 })
        waitForRendering(page)
        const table = child(page, "tokens_table")
        const view = table.view
        for (const kept of [25, 6, 0]) {
            const what = kept + " rows"
            if (data.way === "filter")
                filter(page, "")
            probe.load_rows(rows(long_list, kept))
            tryCompare(view, "rows", long_list)
            waitForRendering(table)
            const target = data.from === "end" ? long_list - 1 : 60
            view.positionViewAtRow(target, data.from === "end" ? TableView.AlignBottom : TableView.AlignTop)
            // once there: the view may move to it in steps
            tryVerify(() => TableRows.placed(view, target))
            mouseClick(view.cell_item(0, target))
            compare(TokensData.selected_token_index, target)

            if (data.way === "snapshot")
                probe.load_rows(rows(kept, kept))
            else
                filter(page, "Magazyn")
            const expected = rows(kept, kept).map(r => r[0])
            compare(TokensData.visible_tokens.row_count, kept, what)
            compare(TokensData.selected_token_index, -1, what)
            waitForRendering(table)
            verify(TableRows.problem(probe, table, expected) === "", what + ": "
                   + TableRows.problem(probe, table, expected))
            for (const notches of [-3, 5, -8]) {
                mouseWheel(view, view.width / 2, view.height / 2, 0, notches * 120)
                // checked once the view is at rest, where the wheel left it
                tryVerify(() => !view.moving && !view.flicking)
                const problem = TableRows.problem(probe, table, expected)
                verify(problem === "", what + ", wheel " + notches + ": " + problem)
            }
        }
    }
}
