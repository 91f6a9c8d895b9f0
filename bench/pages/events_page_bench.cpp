// The events page with 100,000 events in tlg.db: the work the UI thread does
// in one turn when the page is chosen, when the database worker's snapshot
// lands, when the period becomes a whole year and when a filter changes.
// Each case ends with the window's next frame drawn, in the real main window.

#include <benchmark/benchmark.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <string>

#include "bench_register.h"
#include "common/channel.h"
#include "common/time_text.h"
#include "db/loaders.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/ui_ref.h"
#include "main_window.h"
#include "page.h"
#include "page_bench.h"
#include "shell_window.h"
#include "table_model.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

namespace fs = std::filesystem;
constexpr int worker_count = 200, card_count = 400, event_count = 100'000;

// tlg.db as an office would have it after two years (100,000 events) or six
// (300,000), ending with 2025: recorders of both models, readings of every
// kind, some deleted, some entered by hand.
fs::path make_database(int events = event_count)
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("tlg-bench-events-page-{}", events);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "tlg.db";
    auto db = bench::new_database(path);
    bench::add_recorders(*db);
    bench::add_workers(*db, worker_count);
    bench::add_cards(*db, card_count, worker_count);
    const auto years_before = std::chrono::years(events / event_count * 2 - 2);
    bench::add_office_events(*db, events, card_count, std::chrono::year_month_day(bench::office_start) - years_before);
    db->exec("COMMIT");
    return path;
}

// The snapshot the database worker posts, read from that file the way it reads it.
db::Snapshot load_snapshot(const fs::path &path)
{
    auto db = db::open_connection(path.string()).value();
    auto records = db::load_records(*db).value();
    return db::Snapshot { db::load_worker_names(*db).value(), std::move(records.workers), std::move(records.cards),
        std::move(records.events) };
}

// The real main window with the shell's handlers; the database worker's
// part is the snapshot above, applied when a test says it lands.
struct Office : bench::ShellWindow {
    db::Snapshot snapshot = load_snapshot(make_database());

    Office()
    {
        choose_page(Page::Events);
        land_snapshot();
        frame();
    }
    // What the worker posts: its snapshot without the event records, and the
    // table of its events, made on its own thread.
    struct Posted {
        db::Snapshot snapshot;
        shell::SnapshotEvents events;
    };
    Posted post()
    {
        return Posted { db::Snapshot { snapshot.names, snapshot.workers, snapshot.cards, {} },
            shell::snapshot_events(snapshot) };
    }
    // The posted snapshot applied as its closure does it.
    void land(const Posted &posted)
    {
        shell::apply_snapshot(ui, posted.snapshot, posted.events);
        while (db_rx->try_recv()) { }
    }
    void land_snapshot() { land(post()); }
    void frame() { benchmark::DoNotOptimize(window->window()->grabWindow()); }
    QQuickItem *page() const { return window->window()->findChild<QQuickItem *>(QStringLiteral("events_page")); }
};

Office &office()
{
    static Office *o = new Office;
    return *o;
}

// The turns of the UI thread's event loop that one user step takes, timed
// one by one: the step's own handlers with what they set off at once, the
// database worker's snapshot landing, the replaced table's deletion, the next
// frame. An iteration counts as its longest turn, in the UI thread's own CPU
// time (on a machine shared with other work the wall time also holds the time
// the thread waited for a core); the counters give each turn's mean wall time
// and the longest turn's wall time.
class Turns {
public:
    explicit Turns(benchmark::State &state)
        : state_(state)
    {
    }
    ~Turns()
    {
        const double n = static_cast<double>(state_.iterations());
        for (const auto &[name, total] : totals_)
            state_.counters[name + "_ms"] = total * 1000 / n;
        state_.counters["longest_wall_ms"] = longest_wall_total_ * 1000 / n;
    }
    template <typename Step> void run(const std::string &name, Step step)
    {
        const double cpu0 = thread_cpu_seconds();
        const auto wall0 = std::chrono::steady_clock::now();
        step();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = thread_cpu_seconds() - cpu0;
        totals_[name] += wall;
        longest_cpu_ = std::max(longest_cpu_, cpu);
        longest_wall_ = std::max(longest_wall_, wall);
    }
    // The rows landing after a refresh, and what the event loop does next.
    void snapshot_turns(Office &o, const std::string &prefix = {})
    {
        const Office::Posted posted = o.post();
        run(prefix + "snapshot", [&] { o.land(posted); });
        run(prefix + "delete", [&] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
        run(prefix + "frame", [&] { o.frame(); });
    }
    void end_iteration()
    {
        state_.SetIterationTime(longest_cpu_);
        longest_wall_total_ += longest_wall_;
        longest_cpu_ = longest_wall_ = 0;
    }

private:
    static double thread_cpu_seconds()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    benchmark::State &state_;
    std::map<std::string, double> totals_;
    double longest_cpu_ = 0, longest_wall_ = 0, longest_wall_total_ = 0;
};

void accept_date(Office &o, const char *which, int day, int month, int year)
{
    QMetaObject::invokeMethod(o.page(), which, Q_ARG(QVariant, day), Q_ARG(QVariant, month), Q_ARG(QVariant, year));
}

// The events page showing every kind of event from 1 January of `first`
// to 31 December of `last`.
void show_every_kind(Office &o, int first, int last)
{
    o.choose_page(Page::Events);
    QMetaObject::invokeMethod(o.page(), "select_event_kind_filter", Q_ARG(QVariant, QStringLiteral("Wszystkie")));
    accept_date(o, "accept_start_date", 1, 1, first);
    accept_date(o, "accept_end_date", 31, 12, last);
}

// From the current month (June 2025), the period made the whole of 2025 in
// the two date pickers: the start date, its snapshot, the end date, its
// snapshot.
void whole_year_turns(Office &o, Turns &turns)
{
    turns.run("start_date", [&] { accept_date(o, "accept_start_date", 1, 1, 2025); });
    turns.snapshot_turns(o, "start_");
    turns.run("end_date", [&] { accept_date(o, "accept_end_date", 31, 12, 2025); });
    turns.snapshot_turns(o, "end_");
    turns.end_iteration();
}

// The first time on a page: the events page built anew (from the workers
// page, a click on "Zdarzenia" and its snapshot), so none of the year's rows
// has been built in it. Each repetition builds its own page; the figure is
// their median, so one repetition that waited for a core does not decide it.
void BM_whole_year_first_time(benchmark::State &state)
{
    Office &o = office();
    Turns turns(state);
    for (auto _ : state) {
        o.choose_page(Page::Workers);
        o.frame();
        o.choose_page(Page::Events);
        o.land_snapshot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        o.frame();
        whole_year_turns(o, turns);
    }
    state.counters["rows"] = o.rows();
}
// Registered first, so that its first repetition is also the first time
// since the program started.
BENCHMARK(BM_whole_year_first_time)
    ->Name("BM_whole_year_period/first_time")
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Again and again on the same page.
void BM_whole_year_again(benchmark::State &state)
{
    Office &o = office();
    o.choose_page(Page::Events);
    Turns turns(state);
    for (auto _ : state) {
        accept_date(o, "accept_start_date", 1, 6, 2025);
        accept_date(o, "accept_end_date", 30, 6, 2025);
        o.land_snapshot();
        o.frame();
        whole_year_turns(o, turns);
    }
    state.counters["rows"] = o.rows();
}
BENCHMARK(BM_whole_year_again)->Name("BM_whole_year_period/again")->UseManualTime()->Unit(benchmark::kMillisecond);

// With the whole of 2025 shown (all kinds), a snapshot of `events` lands:
// after a command, or another program's change seen at the next reload.
void BM_snapshot_lands(benchmark::State &state, int events)
{
    Office &o = office();
    // Another register's snapshot, read once, stands in for the office's own during the case.
    static std::map<int, db::Snapshot> others;
    if (events != event_count && !others.contains(events))
        others.emplace(events, load_snapshot(make_database(events)));
    if (events != event_count)
        std::swap(o.snapshot, others[events]);
    show_every_kind(o, 2025, 2025);
    o.land_snapshot();
    o.frame();
    Turns turns(state);
    for (auto _ : state) {
        turns.snapshot_turns(o);
        turns.end_iteration();
    }
    state.counters["rows"] = o.rows();
    if (events != event_count) {
        std::swap(o.snapshot, others[events]);
        o.land_snapshot();
        o.frame();
    }
}
BENCHMARK_CAPTURE(BM_snapshot_lands, whole_year, event_count)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_snapshot_lands, whole_year_300k, 300'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the event loop does between two steps: every event posted, the
// deletions asked for with them.
void posted_events()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From the workers page, a click on "Zdarzenia": the page is built with the
// rows it had, the shell resets the period to the current month and asks for
// a refresh; what the click posted runs before the page's first frame is
// drawn; then the snapshot lands. Each repetition is one switch from a
// workers page shown for a while; the figure is their median.
void choose_events_page_turns(Office &o, benchmark::State &state)
{
    Turns turns(state);
    for (auto _ : state) {
        o.choose_page(Page::Workers);
        o.frame();
        posted_events();
        o.frame();
        turns.run("click", [&] { o.choose_page(Page::Events); });
        turns.run("posted", [&] { posted_events(); });
        turns.run("frame", [&] { o.frame(); });
        turns.snapshot_turns(o);
        turns.end_iteration();
    }
    state.counters["rows"] = o.rows();
}
void BM_choose_events_page(benchmark::State &state)
{
    choose_events_page_turns(office(), state);
}
BENCHMARK(BM_choose_events_page)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same click in an office whose every name needs the shaping engine
// (its letters stored with combining marks, as files from some systems
// carry them): the name cells take the shaped path.
void BM_choose_events_page_shaped_names(benchmark::State &state)
{
    Office &o = office();
    const db::Snapshot plain = o.snapshot;
    const std::string mark = "Z\xCC\x87"; // "Ż" as a letter and a combining dot
    for (auto &w : o.snapshot.workers)
        w.first_name = mark + w.first_name;
    for (auto &n : o.snapshot.names)
        n = mark + n;
    db::EventList marked;
    for (auto e : o.snapshot.events) {
        if (!e.worker_name.empty())
            e.worker_name = mark + e.worker_name;
        marked.push_back(std::move(e));
    }
    o.snapshot.events = std::move(marked);
    o.choose_page(Page::Events);
    o.land_snapshot();
    o.frame();
    choose_events_page_turns(o, state);
    o.snapshot = plain;
    o.land_snapshot();
    o.frame();
}
BENCHMARK(BM_choose_events_page_shaped_names)
    ->Name("BM_choose_events_page/shaped_names")
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// With the whole of 2025 shown (all kinds), one filter picked: its handler,
// then the snapshot.
void BM_filter_change(benchmark::State &state, const char *handler, const char *value, const char *back)
{
    Office &o = office();
    show_every_kind(o, 2025, 2025);
    auto pick = [&](const char *text) {
        QMetaObject::invokeMethod(o.page(), handler, Q_ARG(QVariant, QString::fromUtf8(text)));
    };
    Turns turns(state);
    long shown = 0;
    for (auto _ : state) {
        pick(back);
        o.land_snapshot();
        o.frame();
        turns.run("pick", [&] { pick(value); });
        turns.snapshot_turns(o);
        shown = o.rows();
        turns.end_iteration();
    }
    state.counters["rows"] = static_cast<double>(shown);
    pick(back);
    o.land_snapshot();
}
BENCHMARK_CAPTURE(BM_filter_change, kind_work_time, "select_event_kind_filter", "Czasu Pracy", "Wszystkie")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_change, one_worker, "select_worker_filter", "Imię7 Nazwisko7", "wszyscy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_change, all_workers_again, "select_worker_filter", "wszyscy", "Imię7 Nazwisko7")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_change, device_type_710, "select_device_type_filter", "710", "Wszystkie")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The item named `name` among `root`'s visual descendants.
QQuickItem *item_named(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = item_named(child, name))
            return found;
    }
    return nullptr;
}

// Why the events table does not stand sorted by `column` that way with all
// its `rows` rows, its header marking it; empty when it does. Cells compare
// as the sort compares them: by their UTF-8 bytes, a date from its first
// digit on.
QString sort_fault(const Office &o, QQuickItem *header, int rows, int column, bool ascending)
{
    const TableModel *events = o.ui.events->events();
    if (events->row_count() != rows)
        return QStringLiteral("%1 rows after the sort, %2 before").arg(events->row_count()).arg(rows);
    const auto key = [&](int row) {
        QByteArray bytes = events->cell(row, column).toUtf8();
        if (column == 2) {
            const auto digit = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c >= '0' && c <= '9'; });
            bytes.remove(0, digit - bytes.cbegin());
        }
        return bytes;
    };
    QByteArray before = key(0);
    for (int r = 1; r < rows; ++r) {
        QByteArray now = key(r);
        if (ascending ? now < before : before < now)
            return QStringLiteral("rows %1 and %2 out of order: \"%3\", \"%4\"")
                .arg(r - 1)
                .arg(r)
                .arg(events->cell(r - 1, column), events->cell(r, column));
        before = std::move(now);
    }
    const QQuickItem *mark = item_named(header, QStringLiteral("header_mark_%1").arg(column));
    const QString shown = mark ? mark->property("text").toString() : QString();
    const QString wanted = ascending ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC");
    if (header->property("sort_column").toInt() != column || shown != wanted)
        return QStringLiteral("the header marks column %1 with \"%2\"")
            .arg(header->property("sort_column").toInt())
            .arg(shown);
    return {};
}

// With every event shown (the whole range, all kinds), a click on a column's
// header: the sort handler and what it set off, what the click posted, the
// next frame. The view stands at the first rows
// or, after End, at the last row; each run sorts the other way. A run whose
// rows do not then stand in that order, marked so, fails the case.
void BM_sort_events(benchmark::State &state, int column, bool at_end)
{
    Office &o = office();
    show_every_kind(o, 2000, 2099);
    o.land_snapshot();
    posted_events();
    o.frame();
    auto *table = o.page()->findChild<QQuickItem *>(QStringLiteral("events_table"));
    auto *header = o.page()->findChild<QQuickItem *>(QStringLiteral("table_header"));
    if (!table || !header) {
        state.SkipWithError("the events table is not on the page");
        return;
    }
    if (at_end) {
        QMetaObject::invokeMethod(table, "choose", Q_ARG(QVariant, o.rows() - 1));
        posted_events();
        o.frame();
    }
    const int rows = o.rows();
    Turns turns(state);
    for (auto _ : state) {
        // The direction the click asks for, as the header decides it.
        const bool ascending
            = !(header->property("sort_column").toInt() == column && header->property("sort_ascending").toBool());
        turns.run("click", [&] { QMetaObject::invokeMethod(header, "toggle", Q_ARG(QVariant, column)); });
        turns.run("posted", [&] { posted_events(); });
        turns.run("frame", [&] { o.frame(); });
        turns.end_iteration();
        // A sort refused or one that left the rows as they stood is no sort.
        if (const QString fault = sort_fault(o, header, rows, column, ascending); !fault.isEmpty()) {
            state.SkipWithError(fault.toStdString().c_str());
            break;
        }
    }
    state.counters["rows"] = rows;
    // The next case starts from the stored order at the first rows.
    QMetaObject::invokeMethod(table, "choose", Q_ARG(QVariant, 0));
    o.land_snapshot();
    posted_events();
    o.frame();
}
BENCHMARK_CAPTURE(BM_sort_events, worker_top, 0, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_sort_events, worker_end, 0, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_sort_events, date_top, 2, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_sort_events, date_end, 2, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_sort_events, card_end, 1, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_sort_events, kind_end, 3, true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
