// The tokens page with 10,000 cards: the shell's filter handler (run on
// every keystroke in the filter field) and its sort handler (run on a header
// click), alone and with the page shown, whose table then lays out the new
// rows and is drawn; and the snapshot that refills the tables.

#include <QtQml/QQmlExtensionPlugin>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "db/records.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "page_bench.h"
#include "table_model.h"
#include "tokens_data.h"
#include "ui_globals.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

namespace {

constexpr int register_size = 10000;

// Cards in the database's order (by id), two of three with a worker.
db::Snapshot make_register(int count)
{
    static const char *first[] = { "Jan", "Anna", "Piotr", "Łukasz", "Zofia", "Marek", "Ewa", "Tomasz" };
    static const char *last[] = { "Kowalski", "Nowak", "Wiśniewska", "Zieliński", "Wójcik", "Kamiński" };
    db::Snapshot s;
    for (int w = 0; w < count / 2; ++w)
        s.names.push_back(std::string(first[w % 8]) + std::to_string(w) + " " + last[(w / 8) % 6]);
    for (int i = 0; i < count; ++i) {
        db::Card c;
        c.id = i + 1;
        // Scattered numbers, so neither column comes sorted.
        char token[11];
        std::snprintf(token, sizeof token, "%010llX",
            static_cast<unsigned long long>((static_cast<std::uint64_t>(i) * 2654435761u) % 0xFFFFFFFFFFull));
        c.token = token;
        if (i % 3 != 2) {
            c.worker_id = i / 2 + 1;
            c.worker_name = s.names[static_cast<std::size_t>(i / 2) % s.names.size()];
        }
        s.cards.push_back(std::move(c));
    }
    return s;
}

// One set of globals holding the register, as after the start-up snapshot.
struct Register {
    UiGlobals globals;
    shell::Ui ui = shell::ui_of(globals);
    db::Snapshot snapshot = make_register(register_size);
    Register() { shell::apply_snapshot(ui, snapshot); }
};

void BM_filter_tokens(benchmark::State &state, const char *text)
{
    Register &r = bench::held<Register>();
    bench::filter_runs(
        state, text, [&](const QString &t) { shell::on_filter_tokens(r.ui, t); },
        [&] { return r.ui.tokens->visible_tokens(); });
}
BENCHMARK_CAPTURE(BM_filter_tokens, empty, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_tokens, one_digit, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_tokens, token_part, "3f2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_tokens, polish_letters, "łukasz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_filter_tokens, no_match, "xyzzy")->Unit(benchmark::kMillisecond);

// Column 0 the token, 1 the worker; each run flips the direction.
void BM_sort_tokens(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    bench::sort_runs(state, r.ui, shell::Table::tokens, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_sort_tokens)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_sort_with_filter(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    r.ui.tokens->set_token_filter(QStringLiteral("a"));
    bench::sort_runs(state, r.ui, shell::Table::tokens, 1);
    r.ui.tokens->set_token_filter(QString());
    shell::on_filter_tokens(r.ui, QString());
}
BENCHMARK(BM_sort_with_filter)->Unit(benchmark::kMillisecond);

void BM_snapshot_to_tables(benchmark::State &state)
{
    Register &r = bench::held<Register>();
    for (auto _ : state)
        shell::apply_snapshot(r.ui, r.snapshot);
}
BENCHMARK(BM_snapshot_to_tables)->Unit(benchmark::kMillisecond);

// What a keystroke or a header click costs until the next frame is ready:
// the handler, then the table laying out its new rows and the frame drawn
// and copied out. For comparison: the same with nothing changed, and with
// only the current row moved, and with the table scrolled by a page (every
// row drawn anew, none replaced).
void BM_with_page_shown(benchmark::State &state, int what)
{
    Register &r = bench::held<Register>();
    // The page in a window, drawn once before the runs.
    bench::PageInWindow shown("qrc:/Pages/Tokens/TokensPage.qml");
    if (!shown.open()) {
        state.SkipWithError(qPrintable(shown.error()));
        return;
    }
    QObject *view = shown.page()->findChild<QObject *>(QStringLiteral("table_view"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (what == 1)
            shell::on_filter_tokens(r.ui, flip ? QStringLiteral("a") : QString());
        else if (what == 2)
            shell::on_sort(r.ui, shell::Table::tokens, 1, flip);
        else if (what == 3)
            r.ui.tokens->set_selected_token_index(flip ? 1 : 2);
        else if (what == 4)
            view->setProperty("contentY", flip ? 2000 : 0);
        shown.frame();
    }
    shell::on_filter_tokens(r.ui, QString());
}
BENCHMARK_CAPTURE(BM_with_page_shown, nothing_changed, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_with_page_shown, current_row_moved, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_with_page_shown, table_scrolled, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_with_page_shown, filter_then_draw, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_with_page_shown, sort_then_draw, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
