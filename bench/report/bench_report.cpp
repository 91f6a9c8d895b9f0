// Report generation over a database of 100,000 events (one worker's month and
// year in each format), and the typesetting of a 400-row table against drawing
// the same table straight onto a QPdfWriter.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "db/loaders.h"
#include "db/schema.h"
#include "report/report_data.h"
#include "report/report_engine_impl.h"
#include "report/report_writer.h"
#include "report/typeset/compile.h"

namespace {

using namespace std::chrono_literals;

// The database, its directory and the report engine that the database cases share. The constructor
// fills the register once; the destructor removes the directory with everything the cases wrote
// into it.
struct Fixture {
    std::filesystem::path dir;
    std::unique_ptr<SQLite::Database> db;
    std::shared_ptr<db::ReportEngine> engine;

    Fixture()
    {
        // The process id keeps two runs at the same time from sharing one database file.
        dir = std::filesystem::temp_directory_path() / fmt::format("tlg-bench-report-{}", ::getpid());
        std::filesystem::create_directories(dir);
        db = std::move(*db::open_connection((dir / "tlg.db").string()));
        (void)db::create_schema(*db);
        // One transaction around all the inserts; otherwise SQLite would commit each of the
        // 100,000 events on its own.
        SQLite::Transaction tx(*db);
        db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('00:11:22:33:44:55', '', 720)");
        SQLite::Statement w(*db, "INSERT INTO workers (first_name, last_name) VALUES (?1, ?2)");
        SQLite::Statement c(*db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
        SQLite::Statement e(*db,
            "INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, "
            "event_source) VALUES (?1, 1, ?2, 'RFID', ?3, 'USB')");
        // 100 workers, 250 working days of four readings each: 100,000 events.
        const char *markers[] = { "Start", "Break", "Start", "Stop" };
        const char *times[] = { "08:00:00", "12:00:00", "12:30:00", "16:00:00" };
        // The loop number doubles as worker id and card id in the binds below, which relies on the
        // new database numbering its rows from 1.
        for (int i = 1; i <= 100; ++i) {
            w.bind(1, fmt::format("Imie{}", i));
            w.bind(2, fmt::format("Nazwisko{}", i));
            w.exec();
            w.reset();
            // Eight hexadecimal digits, so worker 50 has the card "00000032".
            c.bind(1, fmt::format("{:08X}", i));
            c.bind(2, i);
            c.exec();
            c.reset();
            auto day = std::chrono::sys_days { std::chrono::year { 2025 } / 1 / 1 };
            // ++d runs before the step is chosen, so the jump of three days comes on reaching d =
            // 4: 1, 2, 3, 4 January, then 7 January. Five days of readings take seven calendar
            // days, and the 250th falls on 16 December, still inside the year reported on.
            for (int d = 0; d < 250; ++d, day += std::chrono::days { d % 5 == 4 ? 3 : 1 }) {
                const std::chrono::year_month_day ymd { day };
                for (int k = 0; k < 4; ++k) {
                    e.bind(1, i);
                    e.bind(2,
                        fmt::format("{:04}-{:02}-{:02}T{}Z", static_cast<int>(ymd.year()),
                            static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), times[k]));
                    e.bind(3, markers[k]);
                    e.exec();
                    // A stepped statement must be reset before its parameters can be bound again.
                    e.reset();
                }
            }
        }
        tx.commit();
        report::EngineOptions options;
        // Does nothing, so a path handed to the opener starts no program during the runs.
        options.opener = [](const std::string &) {};
        options.typesetting.root_dir = dir.string();
        engine = report::make_report_engine(options);
    }
    ~Fixture()
    {
        // The connection is closed first, so that the database file is no longer in use when its
        // directory is deleted.
        db.reset();
        // Taking an error code keeps remove_all from throwing out of the destructor over a file it
        // cannot delete.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture &fixture()
{
    // Built by the first case that asks, and each case asks before its timed loop, so filling the
    // database counts in no figure. Being static, it is destroyed at normal exit, which cleans up
    // the directory.
    static Fixture f;
    return f;
}

// Times the whole way to a file: each run reads the entries from the database and then writes them
// out. The extension in the path differs between the cases; the period is May or the whole of
// 2025.
void BM_Report(benchmark::State &state, const char *ext, bool year)
{
    auto &f = fixture();
    const tlg::Date from = year ? tlg::Date { 1, 1, 2025 } : tlg::Date { 1, 5, 2025 };
    const tlg::Date to = year ? tlg::Date { 31, 12, 2025 } : tlg::Date { 31, 5, 2025 };
    db::ReportOptions options;
    // The same path in every run, so files do not pile up.
    options.path = (f.dir / fmt::format("raport.{}", ext)).string();
    options.company_name = "Firma Sp. z o.o.";
    options.company_addr = "ul. Długa 5, 00-001 Warszawa";
    std::size_t entries = 0;
    for (auto _ : state) {
        auto list = f.engine->worker_report_data(*f.db, "Imie50 Nazwisko50", 720, from, to);
        if (!list) {
            state.SkipWithError(list.error().c_str());
            return;
        }
        entries = list->size();
        auto written = f.engine->report_file_writer("Imie50 Nazwisko50", *list, options, from, to);
        if (!written) {
            state.SkipWithError(written.error().c_str());
            return;
        }
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK_CAPTURE(BM_Report, csv_month, "csv", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, csv_year, "csv", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, xlsx_month, "xlsx", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, xlsx_year, "xlsx", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, pdf_month, "pdf", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, pdf_year, "pdf", true)->Unit(benchmark::kMillisecond);

// Only the file writing of the reports above, from entries computed once.
void BM_Writer(benchmark::State &state, const char *ext, bool year)
{
    auto &f = fixture();
    const tlg::Date from = year ? tlg::Date { 1, 1, 2025 } : tlg::Date { 1, 5, 2025 };
    const tlg::Date to = year ? tlg::Date { 31, 12, 2025 } : tlg::Date { 31, 5, 2025 };
    // Computed ahead of the loop, which leaves only report_file_writer() in the measured time.
    auto list = f.engine->worker_report_data(*f.db, "Imie50 Nazwisko50", 720, from, to);
    db::ReportOptions options;
    options.path = (f.dir / fmt::format("zapis.{}", ext)).string();
    for (auto _ : state)
        if (!f.engine->report_file_writer("Imie50 Nazwisko50", *list, options, from, to))
            state.SkipWithError("write failed");
}
BENCHMARK_CAPTURE(BM_Writer, csv_month, "csv", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, csv_year, "csv", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, xlsx_month, "xlsx", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, xlsx_year, "xlsx", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, pdf_month, "pdf", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Writer, pdf_year, "pdf", true)->Unit(benchmark::kMillisecond);

// The events query of every report in the sqlite3 shell, printing its rows to /dev/null:
// the yardstick of the computations below (the shell's own start is taken off).
void BM_ShellEventsQuery(benchmark::State &state)
{
    auto &f = fixture();
    const auto db = (f.dir / "tlg.db").string();
    const auto sql = f.dir / "events.sql";
    // Fed to the shell from a file, so the query's own quotes need no escaping on the command
    // line. The temporary stream is closed at the end of this statement, before the shell reads
    // the file.
    std::ofstream(sql) << db::events_query << ";\n";
    // Gives the seconds a command took, or -1 when it failed; a steady clock never yields a
    // negative span, so the two cannot be confused.
    auto run = [](const std::string &cmd) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        // Measured anew in every run, next to the query it is subtracted from, so both see the
        // machine in a similar state.
        const double start_only = run(fmt::format("sqlite3 '{}' 'select 1' > /dev/null", db));
        const double total = run(fmt::format("sqlite3 '{}' < '{}' > /dev/null", db, sql.string()));
        if (start_only < 0 || total < 0) {
            state.SkipWithError("the sqlite3 shell failed");
            return;
        }
        // Only this difference counts as the run's time: 250 ms in all with a start of 20 ms is
        // reported as 230 ms.
        state.SetIterationTime(total - start_only);
    }
}
// UseManualTime makes the library take the time set in the loop instead of its own clock.
BENCHMARK(BM_ShellEventsQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Only the computation of one worker's year: goal at most 1.5 times the shell's query.
void BM_WorkerReportData(benchmark::State &state)
{
    auto &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.engine->worker_report_data(*f.db, "Imie50 Nazwisko50", 720, { 1, 1, 2025 }, { 31, 12, 2025 }));
}
BENCHMARK(BM_WorkerReportData)->Unit(benchmark::kMillisecond);

// The computation of a joint report, or of separate reports, for 60 workers' year: one pass
// over the events for all of them, not one read each; goal at most half the shell's query
// (one worker reads only its own rows, so it no longer stands for a whole read).
void BM_SixtyWorkersReportData(benchmark::State &state)
{
    auto &f = fixture();
    // These have to match the fixture's first and last names joined by a space, as in "Imie7
    // Nazwisko7".
    std::vector<std::string> names;
    for (int i = 1; i <= 60; ++i)
        names.push_back(fmt::format("Imie{} Nazwisko{}", i, i));
    std::size_t entries = 0;
    for (auto _ : state) {
        std::vector<report::ReportEntry> all;
        // The results arrive through the callback, one list per call. It takes the list by value,
        // so moving the entries out touches only its own copy; a failed list adds nothing and
        // shows as a lower "entries" counter.
        f.engine->workers_report_data(
            *f.db, names, 720, { 1, 1, 2025 }, { 31, 12, 2025 },
            [&](const std::string &, auto list) {
                if (list)
                    all.insert(all.end(), std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
            },
            nullptr);
        entries = all.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_SixtyWorkersReportData)->Unit(benchmark::kMillisecond);

// Gives n consecutive days from 1 January 2024, each from 08:00 to 16:00 with 7 h 30 min of work
// and a 30 min break. Both 400-row tables, typeset and drawn, are made from it, so they are
// compared on the same data.
std::vector<report::DaySummary> table_days(int n)
{
    std::vector<report::DaySummary> days;
    auto t = std::chrono::sys_days { std::chrono::year { 2024 } / 1 / 1 };
    for (int i = 0; i < n; ++i, t += std::chrono::days { 1 }) {
        const report::DateTime start { t.time_since_epoch() + 8h };
        // Filled by position, so the values depend on the order of the fields in DaySummary.
        days.push_back({ report::day_key(start), 7h + 30min, 30min, 0s, start, start + 8h });
    }
    return days;
}

void BM_Typeset400Rows(benchmark::State &state)
{
    report::ReportRequest r;
    r.worker_name = "Jan Kowalski";
    r.from = { 1, 1, 2024 };
    // The last of the 400 days: 2024 has 366, and the remaining 34 end on 3 February 2025.
    r.to = { 3, 2, 2025 };
    // Made once; the loop starts from finished markup, so producing it is not timed.
    const auto markup = report::pdf_report_markup(r, table_days(400));
    report::TypesettingOptions options;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto env = typeset::make_environment(markup, options);
        auto doc = typeset::compile(*env);
        auto pdf = typeset::export_pdf(*doc);
        bytes = pdf->size();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
// Medians of repetitions: the goal pairs the two, and one run of each swings with the machine.
BENCHMARK(BM_Typeset400Rows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The three steps of the above on their own: environment (font book), compile (parse and layout), export.
void BM_Typeset400Steps(benchmark::State &state)
{
    report::ReportRequest r;
    r.worker_name = "Jan Kowalski";
    r.from = { 1, 1, 2024 };
    r.to = { 3, 2, 2025 };
    const auto markup = report::pdf_report_markup(r, table_days(400));
    report::TypesettingOptions options;
    // Prepared for every case, so that compiling has an environment and exporting has a document
    // without either being timed.
    auto env = typeset::make_environment(markup, options);
    auto doc = typeset::compile(*env);
    for (auto _ : state) {
        // The argument picks the step: 0 the environment, 1 the compilation, 2 the export.
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(typeset::make_environment(markup, options));
        else if (state.range(0) == 1)
            benchmark::DoNotOptimize(typeset::compile(*env));
        else
            benchmark::DoNotOptimize(typeset::export_pdf(*doc));
    }
}
BENCHMARK(BM_Typeset400Steps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same 400 rows with their three header rows drawn by hand: fixed columns, one text per cell.
void BM_Direct400Rows(benchmark::State &state)
{
    // Made outside the loop, as the markup is for the typeset table.
    const auto days = table_days(400);
    std::size_t bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        // The PDF goes to memory, so no disk access enters the comparison.
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so every coordinate and width below is in
        // points.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the origin is the corner of the sheet, and the offsets below are the
        // only margins.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        QPainter p(&writer);
        QFont font("Liberation Serif");
        font.setPointSizeF(11);
        p.setFont(font);
        // The space from 56.69 to 785.2 holds 30 rows of 23.7. Three are headers, so a page takes
        // 27 days and the 400 days need 15 pages.
        const double left = 14.17, top = 56.69, bottom = 841.89 - 56.69, row_h = 23.7;
        const double widths[] = { 75, 60, 60, 60, 60, 60, 60, 132 };
        // Text per cell, one horizontal line per row edge and the column lines once per page.
        double page_top = top;
        // Draws the texts and the line under the row, but not the one above: that is the previous
        // row's line, or for a page's first row the line drawn by columns().
        auto row = [&](double y, const std::array<QString, 8> &cells) {
            double x = left;
            for (int c = 0; c < 8; ++c) {
                const QRectF cell(x, y, widths[c], row_h);
                // Eight points are kept free on either side, which leaves 44 for text in a column
                // of 60.
                p.drawText(
                    cell.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, cells[static_cast<std::size_t>(c)]);
                x += widths[c];
            }
            p.drawLine(QLineF(left, y + row_h, x, y + row_h));
        };
        // Draws the page's top line and its column lines down to y_end. It runs after the rows,
        // because only then is it known how far down the page they reach.
        auto columns = [&](double y_end) {
            double x = left;
            p.drawLine(QLineF(left, page_top, left + 587, page_top));
            // Eight columns have nine edges; the check inside keeps the last pass from reading
            // past the end of widths.
            for (int c = 0; c <= 8; ++c) {
                p.drawLine(QLineF(x, page_top, x, y_end));
                if (c < 8)
                    x += widths[c];
            }
        };
        // Cells without an initialiser are empty strings, so row() can read eight from each
        // header.
        const std::array<QString, 8> head1 { "RAPORT CZASU PRACY" },
            head2 { "Pracownik:", "Jan Kowalski", "", "", "", "Okres:", "PN 01-01-2024–PN 03-02-2025" },
            head3 { "Dzień", "Początek", "Koniec", "Praca", "Przerwa", "Zdalnie", "Suma", "Uwagi" };
        double y = top;
        // Moves y on by three rows, so the caller carries on right below the headers.
        auto headers = [&] {
            for (const auto *h : { &head1, &head2, &head3 }) {
                row(y, *h);
                y += row_h;
            }
        };
        headers();
        for (const auto &d : days) {
            // Tested before drawing, so a row is never split. The column lines must come before
            // newPage(), since afterwards the painter draws on the new sheet.
            if (y + row_h > bottom) {
                columns(y);
                writer.newPage();
                y = top;
                headers();
            }
            // Both times are dereferenced unchecked, which relies on table_days() setting them for
            // every day. The durations are the same each day, so they stand as fixed texts.
            row(y,
                { QString::fromStdString(d.day), QString::fromStdString(report::format_time_hhmmss(*d.first_start)),
                    QString::fromStdString(report::format_time_hhmmss(*d.last_end)), "07:30:00", "00:30:00", "00:00:00",
                    "07:45:00", "" });
            y += row_h;
        }
        // The loop closes a page only when another follows, so the last one gets its lines here.
        columns(y);
        // Ending the painter completes the PDF; the size read before that would miss its closing
        // part.
        p.end();
        bytes = static_cast<std::size_t>(out.size());
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
// Repeated like the typeset case, so that medians can be set against medians.
BENCHMARK(BM_Direct400Rows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which loads the platform plugin; Qt's fonts need
    // that object even though no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
