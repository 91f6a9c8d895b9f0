// The workers page with 5,000 workers: the shell's filter handler (run on
// every keystroke), its sort handler (run on a header click), the snapshot
// that refills the table, and opening the page with the rows in it.

#include <QtQml/QQmlExtensionPlugin>
#include <memory>

#include "db/records.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "page_bench.h"
#include "table_model.h"
#include "ui_globals.h"
#include "workers_data.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

namespace {

constexpr int register_size = 5000;

// Builds the same list at every call, with fields cycling at different rates so that their values
// mix. For i = 13 the result is id 14, "Marek13", "Nowak", "Spawacz", "Zarząd" and one temporary
// token, "04A1100039".
std::vector<db::Worker> make_workers(int count)
{
    static const char *first[] = { "Jan", "Anna", "Piotr", "Łukasz", "Zofia", "Marek", "Ewa", "Tomasz" };
    static const char *last[] = { "Kowalski", "Nowak", "Wiśniewska", "Zieliński", "Wójcik", "Kamiński" };
    static const char *positions[] = { "Kierowca", "Magazynier", "Księgowa", "Spawacz", "Operator wózka" };
    static const char *departments[] = { "Transport", "Magazyn", "Biuro", "Produkcja", "Zarząd" };
    std::vector<db::Worker> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        db::Worker w;
        w.id = i + 1;
        w.first_name = std::string(first[i % 8]) + std::to_string(i);
        w.last_name = last[(i / 8) % 6];
        w.position = positions[i % 5];
        w.department = departments[(i / 3) % 5];
        // Workers get 0, 1 or 2 tokens in turn; as t stays below 3, i * 3 + t never gives two of
        // them the same number.
        for (int t = 0; t < i % 3; ++t)
            w.temp_tokens.push_back("04A1" + std::to_string(100000 + i * 3 + t));
        out.push_back(std::move(w));
    }
    return out;
}

// One set of globals holding the register, as after the start-up snapshot.
struct Register {
    UiGlobals globals;
    // Built from globals, so it has to stay declared after it.
    shell::Ui ui = shell::ui_of(globals);
    Register()
    {
        db::Snapshot snapshot;
        snapshot.workers = make_workers(register_size);
        shell::apply_snapshot(ui, snapshot);
    }
};

void BM_filter_workers(benchmark::State &state, const char *text)
{
    // The register is shared with the other cases; filter_runs empties the filter at its end, so
    // the next case does not start from a narrowed table.
    Register &r = bench::held<Register>();
    bench::filter_runs(
        state, text, [&](const QString &t) { shell::on_filter_workers(r.ui, t); },
        [&] { return r.ui.workers->visible_workers(); });
}
BENCHMARK_CAPTURE(BM_filter_workers, empty, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_workers, one_letter, "k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_workers, name_part, "kow")->Unit(benchmark::kMillisecond);
// Letters outside ASCII, which filter_runs decodes as UTF-8 before the first run.
BENCHMARK_CAPTURE(BM_filter_workers, polish_letters, "wiśń")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_workers, no_match, "xyzzy")->Unit(benchmark::kMillisecond);

void BM_sort_workers(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    bench::sort_runs(state, r.ui, shell::Table::workers, static_cast<int>(state.range(0)));
}
// One case for each of the columns 0 to 3.
BENCHMARK(BM_sort_workers)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_sort_with_filter(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    // Set ahead of the timed loop, so the runs time the sort handler alone.
    r.ui.workers->set_worker_filter(QStringLiteral("kow"));
    bench::sort_runs(state, r.ui, shell::Table::workers, 0);
    r.ui.workers->set_worker_filter(QString());
}
BENCHMARK(BM_sort_with_filter)->Unit(benchmark::kMillisecond);

void BM_snapshot_to_table(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    // Made once before the loop, so that building 5,000 workers is not part of the figure.
    db::Snapshot snapshot;
    snapshot.workers = make_workers(register_size);
    for (auto _ : state)
        shell::apply_snapshot(r.ui, snapshot);
}
BENCHMARK(BM_snapshot_to_table)->Unit(benchmark::kMillisecond);

// Creating the page and drawing its first frame with the register loaded.
void BM_open_page(benchmark::State &state)
{
    (void)bench::held<Register>();
    bench::PageInWindow p("qrc:/Pages/Workers/WorkersPage.qml");
    // Loads the QML outside the timing, and has to come before create(), which uses the component
    // without checking it.
    if (!p.ready()) {
        state.SkipWithError(qPrintable(p.error()));
        return;
    }
    for (auto _ : state) {
        // Owned by the run: the page is destroyed at the end of each pass, so its destruction is
        // timed too and pages do not pile up in the window.
        std::unique_ptr<QObject> made = p.create();
        p.frame();
        benchmark::DoNotOptimize(made.get());
    }
}
BENCHMARK(BM_open_page)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
