// The reports page's preview with 100,000 events in tlg.db: a year's preview
// for one worker computed by the real database worker while the UI thread
// keeps turning (its longest stall is reported), then what the UI thread does
// with the result: building the table model from the entries and the next
// frame, in which the table fills the cells it shows; and a header click that
// sorts the rows, with its frame. A frame with nothing changed is measured
// too: it is the part of those figures that any frame costs.
//
// The register: 20 workers with a card each, four readings on every working
// day from 2020 on, 100,000 events in all; the preview is 2023 for one worker
// (780 rows). "dense" is the extreme: all 100,000 events one worker's, in one
// year (75,000 rows).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/db_worker.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/table_order.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "page_bench.h"
#include "report/report_engine_impl.h"
#include "reports_data.h"
#include "table_model.h"
#include "text_list_model.h"
#include "ui_globals.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

namespace {

constexpr int total_events = 100000;
const tlg::Date year_from { 1, 1, 2023 };
const tlg::Date year_to { 31, 12, 2023 };

std::string day_text(std::chrono::sys_days d)
{
    const std::chrono::year_month_day ymd(d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()));
    return text;
}

// `workers` workers; every working day from `first` each of them reads in
// `per_day` times (Start, Break, Start, Stop, ...) until `total_events` exist.
void build_register(const std::string &path, int workers, std::chrono::sys_days first, int per_day)
{
    auto opened = db::open_connection(path);
    if (!opened || !db::create_schema(**opened)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    SQLite::Database &db = **opened;
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Brama', 720)");
    SQLite::Transaction tx(db);
    SQLite::Statement worker(db,
        "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, 'Operator', 'Produkcja')");
    SQLite::Statement card(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    for (int w = 1; w <= workers; ++w) {
        worker.bind(1, "Imię" + std::to_string(w));
        worker.bind(2, "Nazwisko" + std::to_string(w));
        worker.exec();
        worker.reset();
        card.bind(1, "04A1B2" + std::to_string(1000 + w));
        card.bind(2, w);
        card.exec();
        card.reset();
    }
    static const char *markers[] = { "Start", "Break", "Start", "Stop" };
    SQLite::Statement event(db,
        "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
        "event_marker, event_source) VALUES (?1, ?1, 1, ?2, 'RFID', ?3, 'USB')");
    int made = 0;
    for (std::chrono::sys_days d = first; made < total_events; d += std::chrono::days(1)) {
        const std::chrono::weekday wd(d);
        if (wd == std::chrono::Saturday || wd == std::chrono::Sunday)
            continue;
        const std::string day = day_text(d);
        for (int w = 1; w <= workers && made < total_events; ++w) {
            for (int r = 0; r < per_day && made < total_events; ++r, ++made) {
                // 06:00, 08:00, 10:20, 12:00 on a normal day; every 150 s from 06:00 when dense.
                const int second_of_day = 6 * 3600 + (per_day > 4 ? r * 150 : r * 7200 + (r == 2 ? 1200 : 0));
                char at[32];
                std::snprintf(at, sizeof at, "%sT%02d:%02d:%02dZ", day.c_str(), second_of_day / 3600,
                    second_of_day / 60 % 60, second_of_day % 60);
                event.bind(1, w);
                event.bind(2, at);
                event.bind(3, markers[r % 4]);
                event.exec();
                event.reset();
            }
        }
    }
    tx.commit();
}

// One register, its year's preview entries for worker 1, and a set of globals.
struct Register {
    QTemporaryDir dir;
    std::string path;
    std::vector<report::ReportEntry> entries;
    explicit Register(bool dense)
    {
        using namespace std::chrono;
        path = dir.filePath(QStringLiteral("tlg.db")).toStdString();
        if (dense)
            build_register(path, 1, sys_days(year(2023) / January / 2), 384);
        else
            build_register(path, 20, sys_days(year(2020) / January / 1), 4);
        auto connection = db::open_connection(path);
        auto computed = report::make_report_engine()->worker_report_data(
            **connection, "Imię1 Nazwisko1", 720, year_from, year_to);
        if (!computed) {
            std::fprintf(stderr, "preview failed: %s\n", computed.error().c_str());
            std::exit(1);
        }
        entries = std::move(*computed);
    }
};

Register &the_register(bool dense)
{
    static Register *normal = nullptr;
    static Register *crowded = nullptr;
    Register *&r = dense ? crowded : normal;
    if (r == nullptr)
        r = new Register(dense);
    return *r;
}

// The reports page in a window, on its globals.
struct ReportsPage {
    UiGlobals globals;
    shell::Ui ui = shell::ui_of(globals);
    bench::PageInWindow window { "qrc:/Pages/Reports/ReportsPage.qml" };
    QQuickItem *view = nullptr;

    bool open()
    {
        // One frame, so the page is laid out and the table has its size.
        if (!window.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(window.error()));
            return false;
        }
        view = window.page()->findChild<QQuickItem *>(QStringLiteral("table_view"));
        return view != nullptr;
    }
    // The next frame: the table lays out, fills the cells it shows, and the window is drawn.
    void frame() { window.frame(); }
    // The text the table shows at (row, column); empty when the cell is not there.
    QString shown(int row, int column) const
    {
        QVariant cell;
        QMetaObject::invokeMethod(
            view, "cell_item", Q_RETURN_ARG(QVariant, cell), Q_ARG(QVariant, column), Q_ARG(QVariant, row));
        const auto *item = cell.value<QQuickItem *>();
        return item ? item->property("text").toString() : QString();
    }
    // A measure means nothing unless the table shows the rows it was given.
    bool shows_model() const
    {
        const TableModel *rows = ui.reports->report_rows();
        return shown(0, 1) == rows->cell(0, 1) && shown(20, 2) == rows->cell(20, 2);
    }
};

void BM_preview_on_database_worker(benchmark::State &state)
{
    Register &r = the_register(state.range(0) != 0);
    UiGlobals globals;
    auto alive = std::make_shared<int>(0);
    auto gate = std::make_shared<shell::UiGate>();
    auto started = db::start_db_thread(db::DbWorkerConfig { r.path,
        std::make_shared<shell::DbSink>(gate, shell::weak_ui(globals, alive), nullptr), report::make_report_engine() });
    if (!started) {
        state.SkipWithError(started.error().c_str());
        return;
    }
    shell::DbTx tx = std::move(started->first);
    std::thread worker = std::move(started->second);
    ReportsData *reports = globals.reports_data();

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last_tick = 0;
    qint64 longest_stall = 0;
    bool computing = false;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (computing)
            longest_stall = std::max(longest_stall, now - last_tick);
        last_tick = now;
    });
    QObject::connect(reports, &ReportsData::report_rows_changed, &loop, [&] {
        // The stall that the posted result itself causes is the fill, measured apart.
        computing = false;
        loop.quit();
    });
    // The worker posts a snapshot of the whole register at start and after
    // every command; each is waited for outside the measured time. Each
    // replaces the events table's rows (lists that stay the same are kept).
    int snapshots = 0;
    QObject::connect(globals.events_data(), &EventsData::events_changed, &loop, [&] {
        ++snapshots;
        loop.quit();
    });
    auto wait_for_snapshot = [&](int count) {
        while (snapshots < count)
            loop.exec();
    };
    wait_for_snapshot(1);
    ticker.start();
    clock.start();
    // The same measure with nothing to do: how long this machine leaves the thread unscheduled.
    computing = true;
    last_tick = clock.nsecsElapsed();
    QTimer::singleShot(1000, &loop, [&] {
        computing = false;
        loop.quit();
    });
    loop.exec();
    const qint64 idle_stall = longest_stall;
    longest_stall = 0;
    for (auto _ : state) {
        const int before = snapshots;
        last_tick = clock.nsecsElapsed();
        computing = true;
        (void)tx.send(db::GenerateReportTable { "Imię1 Nazwisko1", year_from, year_to, 720 });
        while (computing)
            loop.exec();
        state.PauseTiming();
        wait_for_snapshot(before + 1);
        state.ResumeTiming();
    }
    ticker.stop();
    state.counters["rows"] = reports->report_rows()->row_count();
    state.counters["ui_longest_stall_ms"] = static_cast<double>(longest_stall) / 1e6;
    state.counters["idle_longest_stall_ms"] = static_cast<double>(idle_stall) / 1e6;
    tx.reset();
    worker.join();
    gate->close();
}
BENCHMARK(BM_preview_on_database_worker)
    ->ArgName("dense")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The posted result on the UI thread: rows from the entries, the model
// replaced, the next frame. Every other preview is half as long, as when
// another worker or period is chosen.
void BM_fill_preview(benchmark::State &state)
{
    Register &r = the_register(state.range(0) != 0);
    ReportsPage p;
    if (!p.open()) {
        state.SkipWithError("the page cannot be created");
        return;
    }
    const std::vector<report::ReportEntry> half(r.entries.begin(), r.entries.begin() + r.entries.size() / 2);
    bool whole = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The replaced rows go as the event loop would let them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<report::ReportEntry> entries = whole ? r.entries : half;
        whole = !whole;
        state.ResumeTiming();
        shell::apply_report_table(
            p.ui, std::move(entries), "Imię1 Nazwisko1", p.ui.reports->preview_requests().newest());
        p.frame();
    }
    state.counters["rows"] = static_cast<double>(r.entries.size());
    if (!p.shows_model())
        state.SkipWithError("the table does not show the rows");
}
BENCHMARK(BM_fill_preview)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Drawing the page with its preview when nothing changed.
void BM_frame_alone(benchmark::State &state)
{
    Register &r = the_register(false);
    ReportsPage p;
    if (!p.open()) {
        state.SkipWithError("the page cannot be created");
        return;
    }
    shell::apply_report_table(p.ui, std::vector<report::ReportEntry>(r.entries), "Imię1 Nazwisko1",
        p.ui.reports->preview_requests().newest());
    p.frame();
    for (auto _ : state)
        p.frame();
    if (!p.shows_model())
        state.SkipWithError("the table does not show the rows");
}
BENCHMARK(BM_frame_alone)->Unit(benchmark::kMillisecond);

// A header click: the shell's sort handler replaces the rows, the table fills again.
void BM_sort_preview(benchmark::State &state)
{
    Register &r = the_register(state.range(1) != 0);
    ReportsPage p;
    if (!p.open()) {
        state.SkipWithError("the page cannot be created");
        return;
    }
    shell::apply_report_table(p.ui, std::vector<report::ReportEntry>(r.entries), "Imię1 Nazwisko1",
        p.ui.reports->preview_requests().newest());
    p.frame();
    const int column = static_cast<int>(state.range(0));
    bool ascending = false;
    for (auto _ : state) {
        shell::on_sort(p.ui, shell::Table::report, column, ascending);
        p.frame();
        ascending = !ascending;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = p.ui.reports->report_rows()->row_count();
    if (!p.shows_model())
        state.SkipWithError("the table does not show the sorted rows");
}
BENCHMARK(BM_sort_preview)
    ->ArgNames({ "column", "dense" })
    ->ArgsProduct({ { 1, 2, 3, 4 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
