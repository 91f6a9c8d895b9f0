// What the program holds with an empty register, 100,000 and 300,000 events: the
// real window, the shell's handlers and the real database worker on tlg.db,
// the events page shown over the whole period and drawn, snapshots landing
// again while it is shown. Each register runs in a process of its own, so
// that the resident size and its peak are that register's alone.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench_register.h"
#include "common/time_text.h"
#include "db/db_worker.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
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

// The program on `path`, the events page shown over the whole period; the
// sizes once a few more snapshots have landed. Runs in the child process.
bool run_program(const fs::path &path, int events, std::pair<double, double> &sizes)
{
    int argc = 1;
    char name[] = "tlg_memory_bench";
    char *argv[] = { name, nullptr };
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    std::unique_ptr<MainWindow> window = std::move(*MainWindow::create());
    const shell::Ui ui = shell::ui_of(*window);
    auto gate = std::make_shared<shell::UiGate>();
    const shell::UiRef ref = shell::weak_ui(window.get());
    auto started = db::start_db_thread(
        db::DbWorkerConfig { path.string(), std::make_shared<shell::DbSink>(gate, ref, nullptr), nullptr });
    if (!started)
        return false;
    db::DbSender db_tx = std::move(started->first);
    std::thread db_thread = std::move(started->second);
    auto [usb_tx, usb_rx] = tlg::channel<usb::UsbCommand>();
    shell::HandlerServices services { ref, nullptr,
        [] {
            return tlg::Date { 15, 6, 2025 };
        },
        nullptr, fs::temp_directory_path().string().c_str() };
    shell::register_other_handlers(ui, services, db_tx, usb_tx);
    window->window()->resize(1200, 900);
    window->window()->show();

    // Every snapshot that lands replaces the events table's rows.
    int tables = 0;
    QObject::connect(ui.events, &EventsData::events_changed, [&] { ++tables; });
    bool ok = pump_until([&] { return tables > 0; });
    // A click on "Zdarzenia", then on "Wszystkie" beside the period.
    ui.window->set_current_page(Page::Events);
    ui.window->page_changed(Page::Events);
    QQuickItem *page = window->window()->findChild<QQuickItem *>(QStringLiteral("events_page"));
    ok = ok && page && QMetaObject::invokeMethod(page, "apply_reset_filters")
        && QMetaObject::invokeMethod(page, "select_event_kind_filter", Q_ARG(QVariant, QStringLiteral("Wszystkie")));
    for (int i = 0; ok && i < 4; ++i) {
        const int before = tables;
        ui.events->refresh_events();
        ok = pump_until([&] { return tables > before; });
        (void)window->window()->grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (ok && events > 0 && ui.events->events()->row_count() != events)
        ok = false;
    sizes = resident_mb();

    db_tx.reset();
    window.reset();
    db_thread.join();
    gate->close();
    return ok;
}

void BM_memory(benchmark::State &state, int events)
{
    const fs::path path = make_database(events);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        // No thread runs in this process yet, so the child may go on as a whole program.
        const pid_t child = fork();
        if (child == 0) {
            close(pipe_ends[0]);
            std::pair<double, double> sizes {};
            const bool ok = run_program(path, events, sizes);
            const double out[3] = { ok ? 1.0 : 0.0, sizes.first, sizes.second };
            const bool written = write(pipe_ends[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
            _exit(written ? 0 : 1);
        }
        close(pipe_ends[1]);
        double in[3] = {};
        const bool read_all = read(pipe_ends[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!read_all || in[0] != 1.0) {
            state.SkipWithError("the program did not show the register");
            return;
        }
        state.counters["rss_mb"] = in[1];
        state.counters["peak_mb"] = in[2];
    }
    fs::remove_all(path.parent_path());
}
BENCHMARK_CAPTURE(BM_memory, empty, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memory, events_100k, 100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_memory, events_300k, 300'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
