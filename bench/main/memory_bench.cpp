// What the program holds with an empty register, 100,000 and 300,000 events: the
// real window, the shell's handlers and the real database worker on tlg.db,
// the events page shown over the whole period and drawn, snapshots landing
// again while it is shown; and what it holds after whole reloads of 300,000
// events (another program changed a row), with what the allocator keeps free
// then and the peak, and how many of the list's chunks each reload wrote over
// in place. Each register runs in a process of its own, so that the resident size
// and its peak are that register's alone.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "bench_register.h"
#include "common/time_text.h"
#include "db/db_worker.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/memory_return.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "main_window.h"
#include "page.h"
#include "settings_data.h"
#include "table_model.h"
#include "window_data.h"

namespace {

namespace fs = std::filesystem;
constexpr int worker_count = 200, card_count = 400;

// tlg.db after `events` readings (one every 631 s), of both recorder models.
fs::path make_database(int events)
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("tlg-bench-memory-{}", events);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "tlg.db";
    auto db = bench::new_database(path);
    if (events > 0) {
        bench::add_recorders(*db);
        bench::add_workers(*db, worker_count);
        bench::add_cards(*db, card_count, worker_count);
        bench::add_office_events(*db, events, card_count);
    }
    db->exec("COMMIT");
    return path;
}

// VmRSS and VmHWM of this process, in MB.
std::pair<double, double> resident_mb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double rss = 0, peak = 0;
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:" && status >> kb)
            rss = kb / 1024;
        else if (key == "VmHWM:" && status >> kb)
            peak = kb / 1024;
    }
    return { rss, peak };
}

// Runs the event loop until `done` holds; false after a minute without.
template <typename Done> bool pump_until(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The program on tlg.db at `path` in this process: the real window, the
// shell's handlers and the real database worker. Made in the child process.
class Program {
public:
    explicit Program(const fs::path &path)
        : app_(argc_, argv_)
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        window_ = std::move(*MainWindow::create());
        ui_ = shell::ui_of(*window_);
        auto started = db::start_db_thread(db::DbWorkerConfig {
            path.string(), std::make_shared<shell::DbSink>(gate_, shell::weak_ui(window_.get()), nullptr), nullptr });
        if (!started)
            return;
        db_tx_ = std::move(started->first);
        db_thread_ = std::move(started->second);
        shell::HandlerServices services { shell::weak_ui(window_.get()), nullptr,
            [] {
                return tlg::Date { 15, 6, 2025 };
            },
            nullptr, fs::temp_directory_path().string().c_str() };
        shell::register_other_handlers(ui_, services, db_tx_, usb_tx_);
        window_->window()->resize(1200, 900);
        window_->window()->show();
        // Every snapshot that lands replaces the events table's rows.
        QObject::connect(ui_.events, &EventsData::events_changed, [this] { ++tables_; });
    }
    ~Program()
    {
        db_tx_.reset();
        window_.reset();
        if (db_thread_.joinable())
            db_thread_.join();
        gate_->close();
    }

    // The first snapshot shown, then a click on "Zdarzenia" and on
    // "Wszystkie" beside the period.
    bool show_events_page()
    {
        if (!db_thread_.joinable() || !pump_until([&] { return tables_ > 0; }))
            return false;
        ui_.window->set_current_page(Page::Events);
        ui_.window->page_changed(Page::Events);
        QQuickItem *page = window_->window()->findChild<QQuickItem *>(QStringLiteral("events_page"));
        return page && QMetaObject::invokeMethod(page, "apply_reset_filters")
            && QMetaObject::invokeMethod(
                page, "select_event_kind_filter", Q_ARG(QVariant, QStringLiteral("Wszystkie")));
    }
    // The events page's refresh, until `snapshots` more have landed; then the
    // window drawn and the models it let go of deleted.
    bool refresh(int snapshots)
    {
        const int before = tables_;
        ui_.events->refresh_events();
        if (!pump_until([&] { return tables_ >= before + snapshots; }))
            return false;
        (void)window_->window()->grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }
    int rows() const { return ui_.events->events()->row_count(); }

private:
    int argc_ = 1;
    char name_[17] = "tlg_memory_bench";
    char *argv_[2] = { name_, nullptr };
    QGuiApplication app_;
    std::unique_ptr<MainWindow> window_;
    shell::Ui ui_;
    std::shared_ptr<shell::UiGate> gate_ = std::make_shared<shell::UiGate>();
    db::DbSender db_tx_;
    std::thread db_thread_;
    std::pair<tlg::Sender<usb::UsbCommand>, tlg::Receiver<usb::UsbCommand>> usb_ = tlg::channel<usb::UsbCommand>();
    tlg::Sender<usb::UsbCommand> &usb_tx_ = usb_.first;
    int tables_ = 0;
};

// The events page shown over the whole period; the sizes once a few more
// snapshots have landed: resident size and its peak.
bool show_register(const fs::path &path, int events, std::vector<double> &sizes)
{
    Program program(path);
    bool ok = program.show_events_page();
    for (int i = 0; ok && i < 4; ++i)
        ok = program.refresh(1);
    if (ok && events > 0 && program.rows() != events)
        ok = false;
    const auto [rss, peak] = resident_mb();
    sizes = { rss, peak };
    return ok;
}

constexpr int whole_reloads = 20;

// The events page shown, then `whole_reloads` times another program changing
// one row and the page's refresh, which reads tlg.db whole and shows it. The
// resident size after the first and after the last; then what the allocator
// held free, as the resident size once this process asked it to give back
// what it could (and how long that took; mallinfo2's free chunks would also
// count the pages given back already); the peak; and the chunks of the
// list each reload wrote over in place rather than made anew.
bool reload_register(const fs::path &path, int events, std::vector<double> &sizes)
{
    Program program(path);
    if (!program.show_events_page())
        return false;
    const std::uint64_t reused = db::EventList::chunks_reused();
    SQLite::Database other(path.string(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(5000);
    double first = 0;
    for (int i = 0; i < whole_reloads; ++i) {
        other.exec(fmt::format("UPDATE events SET event_marker = '{}' WHERE id = 2", i % 2 ? "Break" : "Stop"));
        // The refresh's own snapshot, then the one of the whole reload, and
        // the memory given back after the frame that shows it.
        const int returned = shell::memory_returns();
        if (!program.refresh(2) || program.rows() != events
            || !pump_until([&] { return shell::memory_returns() > returned; }))
            return false;
        if (i == 0)
            first = resident_mb().first;
    }
    const auto [rss, peak] = resident_mb();
    double trim_ms = 0, trimmed = rss;
#ifdef __GLIBC__
    const auto start = std::chrono::steady_clock::now();
    malloc_trim(0);
    trim_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    trimmed = resident_mb().first;
#endif
    const double reused_per_reload = static_cast<double>(db::EventList::chunks_reused() - reused) / whole_reloads;
    sizes = { first, rss, trimmed, peak, trim_ms, reused_per_reload };
    return true;
}

using Measure = bool (*)(const fs::path &path, int events, std::vector<double> &sizes);

// Runs `measure` in a child process of its own and reports its figures as
// the counters `names`, in that order.
void run_in_child(benchmark::State &state, int events, Measure measure, std::vector<const char *> names)
{
    const fs::path path = make_database(events);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        constexpr std::size_t most = 8;
        // No thread runs in this process yet, so the child may go on as a whole program.
        const pid_t child = fork();
        if (child == 0) {
            close(pipe_ends[0]);
            std::vector<double> sizes;
            const bool ok = measure(path, events, sizes);
            double out[most + 1] = { ok ? 1.0 : 0.0 };
            std::copy_n(sizes.begin(), std::min(sizes.size(), most), out + 1);
            const bool written = write(pipe_ends[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
            _exit(written ? 0 : 1);
        }
        close(pipe_ends[1]);
        double in[most + 1] = {};
        const bool read_all = read(pipe_ends[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!read_all || in[0] != 1.0) {
            state.SkipWithError("the program did not show the register");
            return;
        }
        for (std::size_t i = 0; i < names.size() && i < most; ++i)
            state.counters[names[i]] = in[i + 1];
    }
    fs::remove_all(path.parent_path());
}

void BM_memory(benchmark::State &state, int events)
{
    run_in_child(state, events, show_register, { "rss_mb", "peak_mb" });
}
BENCHMARK_CAPTURE(BM_memory, empty, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memory, events_100k, 100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memory, events_300k, 300'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Memory given back after whole reloads: the resident size after 20 of
// them stays near the one after the first, and holds little the allocator
// keeps free; the peak stays near the first load's. The trial's time and the
// chunks reused are counters, not figures.
void BM_whole_reloads(benchmark::State &state, int events)
{
    run_in_child(state, events, reload_register,
        { "first_rss_mb", "rss_mb", "trimmed_rss_mb", "peak_mb", "trim_ms", "reused_chunks" });
}
BENCHMARK_CAPTURE(BM_whole_reloads, events_300k, 300'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
