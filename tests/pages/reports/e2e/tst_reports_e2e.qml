import QtQuick
import QtQuick.Controls
import QtTest
import AppWindow
import Pages.Reports

// Through the real shell handlers, the real database worker and the real
// report engine, on a tlg.db with events from January to March 2025 (today
// is 15 March 2025): the preview of a month, its report in every format,
// joint and separate reports, and the reports that fail.
TestCase {
    id: test_case
    name: "ReportsEndToEnd"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    Component { id: page_component; ReportsPage {} }

    property Item page: null
    readonly property int slow: 60000
    readonly property var filters: ["Arkusz kalkulacyjny Excel (xlsx)", "Dokument PDF (pdf)", "Plik CSV (csv)"]

    // Snapshots counted as they land, and how many had landed when the worker
    // answered the question settle() asks.
    SignalSpy {
        id: snapshots
        target: EventsData
        signalName: "events_changed"
    }
    property int snapshots_at_answer: -1
    Connections {
        target: EventsData.worker_tokens
        function onModelReset() {
            if (test_case.snapshots_at_answer < 0)
                test_case.snapshots_at_answer = snapshots.count
        }
    }
    // Until the worker has answered everything asked so far and the snapshot its
    // loop head posts after that has landed: what it posts comes in order, so
    // nothing asked before is still on its way.
    function settle() {
        snapshots.clear()
        snapshots_at_answer = -1
        EventsData.load_worker_tokens("")
        tryVerify(() => snapshots_at_answer >= 0 && snapshots.count > snapshots_at_answer, slow,
                  "the worker's answer and the snapshot after it")
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, name)
        return found
    }
    function pick(combo, text) {
        const index = combo.find(text)
        verify(index >= 0, text)
        mouseClick(combo)
        tryVerify(() => combo.popup.opened)
        // the list lays out its entries once it is shown
        tryVerify(() => combo.popup.contentItem.itemAtIndex(index) !== null)
        const entry = combo.popup.contentItem.itemAtIndex(index)
        mouseClick(entry)
        tryVerify(() => !combo.popup.visible)
    }
    function row(r) {
        return [0, 1, 2, 3, 4, 5].map(c => ReportsData.report_rows.cell(r, c))
    }
    // The page on February for `worker`, as a user sets it up.
    function preview(worker, rows) {
        pick(child(page, "worker_combo"), worker)
        mouseClick(child(page, "previous_month_button"))
        tryVerify(() => ReportsData.report_worker_name === worker && ReportsData.report_rows.row_count === rows, slow)
    }
    function report_into(path) {
        backend.answer_save(path)
        mouseClick(child(page, "generate_button"))
    }
    function open_dialog_with(names) {
        mouseClick(child(page, "multi_button"))
        const dialog = page.multi_dialog
        waitForRendering(dialog.contentItem)
        for (let i = 0; i < ReportsData.report_worker_names.count; ++i) {
            const r = findChild(dialog.contentItem, "worker_row_" + i)
            if (names.includes(r.text) !== r.checked)
                mouseClick(r)
        }
        return dialog
    }
    function listed(name) {
        for (let i = 0; i < ReportsData.report_worker_names.count; ++i) {
            if (ReportsData.report_worker_names.get(i) === name)
                return true
        }
        return false
    }
    function wait_for_notices(count) {
        tryVerify(() => backend.notices().length >= count, slow)
        // and nothing else arrives after them
        settle()
        compare(backend.notices().length, count, JSON.stringify(backend.notices()))
    }

    function init() {
        failOnWarning(/.?/)
        backend.clear()
        backend.answer_save("")
        backend.answer_folder("")
    }

    function initTestCase() {
        tryVerify(() => ReportsData.report_worker_names.count === 5, slow)
        // as the navigation leaves it on entering the page
        ReportsData.report_device_type = 0
        page = page_component.createObject(test_case, { width: 800, height: 700 })
        waitForRendering(page)
        pick(child(page, "device_combo"), "720")
    }

    function cleanupTestCase() {
        page.destroy()
    }

    function test_1_preview_and_one_worker_in_every_format() {
        // 20 working days of February, three entries a day
        preview("Jan Kowalski", 60)
        compare(child(page, "from_button").text, "01-02-2025")
        compare(child(page, "to_button").text, "28-02-2025")
        compare(row(0), ["Jan Kowalski", "PN 2025-02-03 07:00:00", "PN 2025-02-03 11:00:00", "04:00:00", "Work", ""])
        compare(row(1), ["Jan Kowalski", "PN 2025-02-03 11:00:00", "PN 2025-02-03 11:20:00", "00:20:00", "Break", ""])
        tryCompare(child(page, "preview_table"), "row_count", 60)
        // the end column sorted descending: the last day first
        mouseClick(child(page, "header_cell_2"))
        mouseClick(child(page, "header_cell_2"))
        compare(row(0)[2], "PT 2025-02-28 15:20:00")

        // a cancelled save dialog writes nothing
        report_into("")
        compare(backend.questions().length, 1, JSON.stringify(backend.questions()))
        settle()
        compare(backend.opened(), [])

        for (const ext of ["pdf", "xlsx", "csv"]) {
            const path = backend.dir + "/luty_jan." + ext
            report_into(path)
            tryVerify(() => backend.opened().includes(path), slow)
            compare(backend.file_kind(path), ext)
        }
        for (const q of backend.questions())
            compare(q, ["save", "JanKowalski_250201_250228", filters])
        compare(backend.notices(), [])

        const pdf = backend.pdf_text(backend.dir + "/luty_jan.pdf")
        verify(pdf.includes("Jan Kowalski"), pdf)
        verify(pdf.includes("SUMA"), pdf)
        verify(pdf.includes("160:00:00"), pdf)
        const strings = backend.zip_part(backend.dir + "/luty_jan.xlsx", "xl/sharedStrings.xml")
        verify(strings.includes("Raport Jan Kowalski"), strings)
        verify(strings.includes("SUMA") && strings.includes("160:00"), strings)
        const csv = backend.text_of(backend.dir + "/luty_jan.csv").split("\n")
        compare(csv[0], "Pracownik: Jan Kowalski Okres: 01.02.2025 - 28.02.2025")
        compare(csv.length, 2 + 20 + 1)
        verify(csv[2].includes(";08:00;00:20;00:00;08:20;"), csv[2])
    }

    function test_2_joint_and_separate_reports_of_three_workers() {
        preview("Anna Nowak", 60)
        const three = ["Jan Kowalski", "Anna Nowak", "Piotr Zieliński"]
        open_dialog_with(three)
        const joint = backend.dir + "/zbiorczy.pdf"
        backend.answer_save(joint)
        mouseClick(child(page.multi_dialog.contentItem, "joint_button"))
        tryCompare(page, "multi_dialog", null)
        tryVerify(() => backend.opened().includes(joint), slow)
        compare(backend.questions(), [["save", "raport_zbiorczy_250201_250228", filters]])
        compare(backend.file_kind(joint), "pdf")
        verify(backend.pdf_text(joint).includes("480:00:00"), backend.pdf_text(joint))

        // the ticks stay for the next opening; one file a worker into a folder
        const folder = backend.dir + "/osobne"
        verify(backend.make_folder(folder))
        backend.answer_folder(folder)
        const dialog = open_dialog_with(three)
        mouseClick(child(dialog.contentItem, "separate_button"))
        tryCompare(page, "multi_dialog", null)
        const files = ["AnnaNowak_250201_250228.xlsx", "JanKowalski_250201_250228.xlsx",
                       "PiotrZieliński_250201_250228.xlsx"]
        tryVerify(() => backend.opened().length === 4, slow)
        compare(backend.files_in(folder), files)
        for (const f of files) {
            verify(backend.opened().includes(folder + "/" + f), f)
            compare(backend.file_kind(folder + "/" + f), "xlsx")
        }
        const piotr = backend.zip_part(folder + "/PiotrZieliński_250201_250228.xlsx", "xl/sharedStrings.xml")
        verify(piotr.includes("Raport Piotr Zieliński") && piotr.includes("160:00"), piotr)
        compare(backend.notices(), [])
    }

    function test_3_failed_reports_write_nothing_and_say_so() {
        preview("Jan Kowalski", 60)
        const before = backend.files_in(backend.dir)

        // a name no file system takes, and an extension no writer takes
        report_into(backend.dir + "/" + "x".repeat(300) + ".pdf")
        wait_for_notices(1)
        verify(backend.notices()[0].startsWith("Nie udało się wygenerować raportu"), backend.notices()[0])
        report_into(backend.dir + "/raport.txt")
        wait_for_notices(2)
        verify(backend.notices()[1].includes("Unsupported file extension for report generation"))

        // a worker another program renamed after she was picked, alone and in a joint report
        pick(child(page, "worker_combo"), "Anna Maria Wiśniewska")
        backend.rename_stored("Anna Maria", "Anna Maryla")
        report_into(backend.dir + "/anna_maria.csv")
        wait_for_notices(3)
        compare(backend.notices()[2],
                "Nie udało się wygenerować raportu dla Anna Maria Wiśniewska: Query returned no rows")
        backend.rename_stored("Anna Maryla", "Anna Maria")
        // the reload after the next command shows her name again
        pick(child(page, "worker_combo"), "Jan Kowalski")
        tryVerify(() => listed("Anna Maria Wiśniewska"), slow)
        open_dialog_with(["Anna Maria Wiśniewska"])
        backend.rename_stored("Anna Maria", "Anna Maryla")
        backend.answer_save(backend.dir + "/zbiorczy_pusty.xlsx")
        mouseClick(child(page.multi_dialog.contentItem, "joint_button"))
        tryCompare(page, "multi_dialog", null)
        wait_for_notices(4)
        verify(backend.notices()[3].startsWith("Nie udało się wygenerować raportu zbiorczego"), backend.notices()[3])
        backend.rename_stored("Anna Maryla", "Anna Maria")

        // separate reports into a folder that takes no file: one message a worker
        const closed = backend.dir + "/zamkniety"
        verify(backend.make_folder(closed))
        if (!backend.make_unwritable(closed))
            skip("no way to make a folder unwritable here")
        backend.answer_folder(closed)
        const dialog = open_dialog_with(["Jan Kowalski", "Anna Nowak"])
        mouseClick(child(dialog.contentItem, "separate_button"))
        tryCompare(page, "multi_dialog", null)
        wait_for_notices(6)
        backend.make_writable(closed)
        compare(backend.files_in(closed), [])

        compare(backend.opened(), [])
        compare(backend.files_in(backend.dir), before)
    }

    function test_4_worker_without_events() {
        // an empty period is a report like any other: its title and headings
        pick(child(page, "worker_combo"), "Ewa Bezzdarzeń")
        mouseClick(child(page, "previous_month_button"))
        tryVerify(() => ReportsData.report_worker_name === "Ewa Bezzdarzeń" && ReportsData.report_rows.row_count === 0,
                  slow)
        const path = backend.dir + "/ewa.csv"
        report_into(path)
        tryVerify(() => backend.opened().includes(path), slow)
        compare(backend.file_kind(path), "csv")
        compare(backend.text_of(path), "Pracownik: Ewa Bezzdarzeń Okres: 01.02.2025 - 28.02.2025\n"
                + "Od;Do;Czas pracy;Czas przerw;Czas wyjść służbowych;Całkowity czas pracy;Uwagi;\n")
        compare(backend.notices(), [])
    }

    // Two previews asked for in one turn, as a typed letter and a click can
    // do before the first answer is back (M47): the first answer still comes,
    // later, and is dropped; the picker and the name show the second worker
    // all along, the rows none or the second's (M49), and "Generuj raport"
    // writes the second's.
    function test_6_a_late_preview_never_brings_the_earlier_worker_back() {
        preview("Piotr Zieliński", 60)
        const combo = child(page, "worker_combo")
        const seen = []
        const note = (what) => {
            const rows = ReportsData.report_rows
            seen.push([what, ReportsData.report_worker_name, combo.displayText, combo.currentText,
                       rows.row_count > 0 ? rows.cell(0, 0) : ""])
        }
        const watchers = [
            [ReportsData.report_worker_name_changed, () => note("name")],
            [ReportsData.report_rows_changed, () => note("rows")],
            [combo.displayTextChanged, () => note("picker")],
            [combo.currentIndexChanged, () => note("picker index")],
        ]
        // one turn: the first pick's request is still on its way when the second is made
        combo.activated(combo.find("Jan Kowalski"))
        combo.activated(combo.find("Anna Nowak"))
        note("picked")
        for (const [signal, f] of watchers)
            signal.connect(f)
        // the answers come in the order asked, so Jan Kowalski's came first
        tryVerify(() => ReportsData.report_rows.row_count === 60 && ReportsData.report_rows.cell(0, 0) === "Anna Nowak",
                  slow)
        settle()
        for (const [signal, f] of watchers)
            signal.disconnect(f)
        verify(seen.length > 0)
        for (const s of seen) {
            compare(s[1], "Anna Nowak", JSON.stringify(s))
            compare(s[2], "Anna Nowak", JSON.stringify(s))
            compare(s[3], "Anna Nowak", JSON.stringify(s))
            verify(s[4] === "Anna Nowak" || s[4] === "", JSON.stringify(s))
        }
        compare(ReportsData.report_worker_name, "Anna Nowak")
        compare(combo.displayText, "Anna Nowak")
        // and the table's cells show them
        const view = child(page, "preview_table").view
        tryVerify(() => view.cell_item(0, view.topRow) !== null)
        verify(view.bottomRow > view.topRow)
        for (let r = view.topRow; r <= view.bottomRow; ++r)
            compare(view.cell_item(0, r).text, "Anna Nowak", "row " + r)

        const path = backend.dir + "/anna.csv"
        report_into(path)
        tryVerify(() => backend.opened().includes(path), slow)
        compare(backend.questions()[0][1], "AnnaNowak_250201_250228")
        verify(backend.text_of(path).startsWith("Pracownik: Anna Nowak "), backend.text_of(path))
    }

    // What the preview shows at one moment: the worker's name, the picker,
    // and the rows of the global and of the table's model, each as its count
    // and the names it holds.
    function shown_now(what) {
        const names_of = (count, cell) => {
            const names = []
            for (let r = 0; r < count; ++r) {
                const name = cell(r)
                if (!names.includes(name))
                    names.push(name)
            }
            return names
        }
        const rows = ReportsData.report_rows
        const table = child(page, "preview_table").model
        return { what: what, name: ReportsData.report_worker_name, picker: child(page, "worker_combo").displayText,
                 rows: rows.row_count, row_names: names_of(rows.row_count, (r) => rows.cell(r, 0)),
                 table: table.row_count, table_names: names_of(table.row_count, (r) => table.cell(r, 0)) }
    }
    // Records shown_now() at every change of the rows, of the table's model,
    // and at every frame the window draws, until the returned function stops it.
    function watch_preview(seen) {
        const table = child(page, "preview_table").model
        const note = (what) => () => seen.push(shown_now(what))
        const watchers = [
            [ReportsData.report_rows_changed, note("rows")],
            [table.modelReset, note("table reset")],
            [table.rowsInserted, note("table rows in")],
            [table.rowsRemoved, note("table rows out")],
            [table.dataChanged, note("table cells")],
            [table.layoutChanged, note("table order")],
            [test_case.Window.window.afterAnimating, note("frame")],
        ]
        for (const [signal, f] of watchers)
            signal.connect(f)
        return () => {
            for (const [signal, f] of watchers)
                signal.disconnect(f)
        }
    }
    // What the user was told, but that the register was held by another program.
    function notices_but_the_lock() {
        return backend.notices().filter((n) => !n.startsWith("Baza danych jest zablokowana przez inny program."))
    }

    // Another program changed tlg.db and holds it while the worker reads it
    // again, so the answer to a pick is held back (M49): from the pick until
    // that answer lands the preview shows no row or the new worker's, never
    // the earlier worker's under the new name, and "Generuj raport" in the gap
    // writes the new worker's report. Asked again for the worker, period and
    // device type it shows, the preview keeps its rows until the answer.
    function test_8_rows_never_stand_under_a_choice_they_do_not_answer() {
        preview("Piotr Zieliński", 60)
        settle()
        snapshots.clear()
        verify(backend.hold_register())
        // the worker has taken the command that makes it read the register again
        tryVerify(() => snapshots.count > 0, slow)
        const seen = []
        let stop = watch_preview(seen)
        pick(child(page, "worker_combo"), "Anna Nowak")
        seen.push(shown_now("picked"))
        waitForRendering(page)
        compare(ReportsData.report_rows.row_count, 0)
        const path = backend.dir + "/w_przerwie.csv"
        report_into(path)
        compare(backend.questions().length, 1)
        compare(backend.questions()[0][1], "AnnaNowak_250201_250228")
        waitForRendering(page)
        compare(ReportsData.report_rows.row_count, 0, "the answer is held back")
        compare(backend.opened(), [])
        backend.release_register()
        tryVerify(() => ReportsData.report_rows.row_count === 60 && ReportsData.report_rows.cell(0, 0) === "Anna Nowak",
                  slow)
        tryVerify(() => backend.opened().includes(path), slow)
        settle()
        stop()
        verify(seen.some((s) => s.what === "frame" && s.table === 0), "an empty table was drawn")
        verify(seen.some((s) => s.what === "frame" && s.table === 60), "the new rows were drawn")
        for (const s of seen) {
            compare(s.name, "Anna Nowak", JSON.stringify(s))
            compare(s.picker, "Anna Nowak", JSON.stringify(s))
            verify(s.row_names.length === 0 || JSON.stringify(s.row_names) === "[\"Anna Nowak\"]", JSON.stringify(s))
            verify(s.table_names.length === 0 || JSON.stringify(s.table_names) === "[\"Anna Nowak\"]",
                   JSON.stringify(s))
            compare(s.table, s.rows, JSON.stringify(s))
        }
        verify(backend.text_of(path).startsWith("Pracownik: Anna Nowak Okres: 01.02.2025 - 28.02.2025\n"),
               backend.text_of(path))

        // the same worker, period and device type asked for again: the rows stand until the answer replaces them
        seen.length = 0
        snapshots.clear()
        verify(backend.hold_register())
        tryVerify(() => snapshots.count > 0, slow)
        const standing = ReportsData.report_rows
        stop = watch_preview(seen)
        pick(child(page, "worker_combo"), "Anna Nowak")
        mouseClick(child(page, "previous_month_button"))
        pick(child(page, "device_combo"), "720")
        waitForRendering(page)
        verify(ReportsData.report_rows === standing, "the same rows model")
        backend.release_register()
        tryVerify(() => ReportsData.report_rows !== standing, slow)
        settle()
        stop()
        verify(seen.some((s) => s.what === "frame"))
        for (const s of seen) {
            compare(s.rows, 60, JSON.stringify(s))
            compare(s.table, 60, JSON.stringify(s))
            compare(s.row_names, ["Anna Nowak"], JSON.stringify(s))
            compare(s.table_names, ["Anna Nowak"], JSON.stringify(s))
        }
        compare(ReportsData.report_worker_name, "Anna Nowak")
        compare(notices_but_the_lock(), [])
    }

    // The page as entering it leaves it, no device type chosen (M46): each of
    // the three actions says so at once, asks for no file and writes none;
    // with 710 or 720 picked each writes its report again.
    function test_7_no_device_type_chosen_is_said_at_once() {
        preview("Jan Kowalski", 60)
        page.destroy()
        ReportsData.report_device_type = 0
        page = page_component.createObject(test_case, { width: 800, height: 700 })
        waitForRendering(page)
        compare(child(page, "device_combo").displayText, "")
        const before = backend.files_in(backend.dir)
        const actions = [
            ["Generuj raport", () => report_into(backend.dir + "/bez_typu.xlsx")],
            ["Generuj wspólny raport", () => {
                backend.answer_save(backend.dir + "/bez_typu_wspolny.xlsx")
                mouseClick(child(open_dialog_with(["Jan Kowalski", "Anna Nowak"]).contentItem, "joint_button"))
                tryCompare(page, "multi_dialog", null)
            }],
            ["Generuj osobne raporty", () => {
                backend.answer_folder(backend.dir)
                mouseClick(child(open_dialog_with(["Jan Kowalski", "Anna Nowak"]).contentItem, "separate_button"))
                tryCompare(page, "multi_dialog", null)
            }],
        ]
        for (const [name, act] of actions) {
            backend.clear()
            act()
            compare(backend.notices(), ["Nie wybrano typu urządzenia."], name)
            compare(backend.questions(), [], name)
        }
        wait_for_notices(1)
        compare(backend.opened(), [])
        compare(backend.files_in(backend.dir), before)

        // 710: the readings here are all of a 720 recorder, so its report
        // holds no day, as before; 720: the 20 working days
        const days = { "710": 0, "720": 20 }
        for (const type of ["710", "720"]) {
            pick(child(page, "device_combo"), type)
            compare(ReportsData.report_device_type, Number(type))
            backend.clear()
            const single = backend.dir + "/typ_" + type + ".csv"
            report_into(single)
            tryVerify(() => backend.opened().includes(single), slow)
            compare(backend.text_of(single).split("\n").length, 2 + days[type] + 1, backend.text_of(single))

            const joint = backend.dir + "/wspolny_" + type + ".xlsx"
            backend.answer_save(joint)
            mouseClick(child(open_dialog_with(["Jan Kowalski", "Anna Nowak"]).contentItem, "joint_button"))
            tryCompare(page, "multi_dialog", null)
            tryVerify(() => backend.opened().includes(joint), slow)

            const folder = backend.dir + "/osobne_" + type
            verify(backend.make_folder(folder))
            backend.answer_folder(folder)
            mouseClick(child(open_dialog_with(["Jan Kowalski", "Anna Nowak"]).contentItem, "separate_button"))
            tryCompare(page, "multi_dialog", null)
            tryVerify(() => backend.opened().length === 4, slow)
            compare(backend.files_in(folder), ["AnnaNowak_250201_250228.xlsx", "JanKowalski_250201_250228.xlsx"])
            compare(backend.notices(), [], type)
        }
    }

    function test_5_nobody_ticked_is_said_at_once() {
        for (const button of ["joint_button", "separate_button"]) {
            backend.clear()
            backend.answer_save(backend.dir + "/nikt.xlsx")
            backend.answer_folder(backend.dir)
            const dialog = open_dialog_with([])
            mouseClick(child(dialog.contentItem, button))
            tryCompare(page, "multi_dialog", null)
            // said before any file dialog
            compare(backend.notices(), ["Nie wybrano żadnego pracownika."], button)
            compare(backend.questions(), [], button)
            wait_for_notices(1)
            compare(backend.opened(), [])
        }
    }
}
