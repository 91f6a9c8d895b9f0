// A snapshot of 100,000 events applied on the UI thread: event rows built and
// filtered by the default period (the current month), plus the other tables.

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "events_data.h"
#include "main/date_presets.h"
#include "main/db_results.h"
#include "main/ui_ref.h"
#include "table_model.h"
#include "ui_globals.h"

namespace {

// Builds the same data for the same arguments, so runs can be compared. `workers` must be above
// zero when there are events, because the loop takes `i % workers`.
db::Snapshot make_snapshot(int events, int workers)
{
    db::Snapshot s;
    for (int w = 0; w < workers; ++w) {
        s.names.push_back(fmt::format("Imię{} Nazwisko{}", w, w));
        s.workers.push_back({ w + 1, fmt::format("Imię{}", w), fmt::format("Nazwisko{}", w), "Kierowca", "Łódź",
            { fmt::format("04A1B2{:04X}", w) } });
        // The owner's name is the entry pushed at the top of this pass, so `names` has to be
        // filled first. Worker, card and name share index w, with w + 1 as the id, and the event
        // loop relies on that.
        s.cards.push_back({ w + 1, fmt::format("04A1B2{:04X}", w), w + 1, s.names.back() });
    }
    static const char *markers[] = { "Start", "Break", "Stop", "Remote" };
    // Two years of readings, newest first as the loader gives them.
    for (int i = events - 1; i >= 0; --i) {
        // Spreads the indexes evenly over days 0 to 729. With 100,000 events, i = 70,000 gives day
        // 511, which becomes month 6, year 2024 and dom 8. The product i * 730 is an int, which
        // limits `events` to about 2.9 million.
        const int day = i * 730 / events;
        // Taking dom modulo 28 keeps it within 1 to 28, a day that exists in every month, February
        // included.
        const int month = day / 30 % 12 + 1, year = 2023 + day / 365, dom = day % 28 + 1;
        db::EventRecord e;
        e.id = i + 1;
        e.card_id = i % workers + 1;
        e.worker_id = e.card_id;
        e.occurred_at = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:00Z", year, month, dom, 6 + i % 12, i % 60);
        e.event_type = i % 97 == 0 ? "PowerON" : "RFID";
        e.event_marker = markers[i % 4];
        e.event_source = i % 50 == 0 ? "APP" : "USB";
        e.worker_name = s.names[static_cast<std::size_t>(i % workers)];
        e.token = s.cards[static_cast<std::size_t>(i % workers)].token;
        e.model_number = i % 3 == 0 ? 710 : 720;
        s.events.push_back(std::move(e));
    }
    return s;
}

void set_default_period(const shell::Ui &ui)
{
    // A fixed day instead of today's date, so the rows that pass do not depend on when the
    // benchmark runs. June 2024 lies inside the generated years: days 510 to 539, or 4,109 of
    // 100,000 events.
    const auto month = shell::current_month(tlg::Date { 15, 6, 2024 });
    ui.events->set_filter_date_from(DateValue::from(month.first));
    ui.events->set_filter_date_to(DateValue::from(month.second));
    ui.events->set_filter_worker_name("wszyscy");
    ui.events->set_filter_device_type(0);
    ui.events->set_filter_event_kind_index(0);
}

void BM_ApplySnapshot(benchmark::State &state)
{
    UiGlobals globals;
    const shell::Ui ui = shell::ui_of(globals);
    set_default_period(ui);
    // Built before the timed loop, so the cost of generating events stays out of the figure.
    const db::Snapshot snapshot = make_snapshot(static_cast<int>(state.range(0)), 200);
    for (auto _ : state) {
        shell::apply_snapshot(ui, snapshot);
        benchmark::DoNotOptimize(ui.events->events());
    }
    state.counters["shown"] = ui.events->events()->row_count();
    // Counts events fed in, not rows left after filtering; the "shown" counter gives those.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplySnapshot)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_BuildEventRows(benchmark::State &state)
{
    const db::Snapshot snapshot = make_snapshot(static_cast<int>(state.range(0)), 200);
    const auto month = shell::current_month(tlg::Date { 15, 6, 2024 });
    const shell::EventFilters filters { month.first, month.second, "wszyscy", 0, 0 };
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::build_event_rows(snapshot.events, filters));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildEventRows)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_BuildEventRowsWholeRange(benchmark::State &state)
{
    const db::Snapshot snapshot = make_snapshot(static_cast<int>(state.range(0)), 200);
    // These bounds enclose both generated years, so no event is dropped for its date, unlike in
    // the one-month case.
    const shell::EventFilters filters { { 1, 1, 2000 }, { 31, 12, 2099 }, "wszyscy", 0, 2 };
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::build_event_rows(snapshot.events, filters));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildEventRowsWholeRange)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication constructor, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argv here, leaving the rest for the benchmark library to
    // parse.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
