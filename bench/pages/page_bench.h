#pragma once
// What the page benchmarks share: the run on the offscreen platform in the
// Fusion style, a register held once for every case, a page's QML in a
// window of its own, and the loops of the shell's filter and sort handlers.

#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <memory>

#include "main/handlers.h"
#include "main/table_order.h"
#include "main/ui_ref.h"

namespace bench {

// Runs the benchmarks named on the command line; main() of each page's benchmark.
int run(int argc, char **argv);

// The one `T` every case shares: made at the first use, never freed, so its
// making counts in no case's time.
template <typename T> T &held()
{
    static T *t = new T;
    return *t;
}

// A page's QML (qrc:/Pages/...) in a window, 800 by 880 in a window of 1000.
class PageInWindow {
public:
    explicit PageInWindow(const char *url);

    // Loads the page's QML; false (with error()) when it cannot be made.
    bool ready();
    QString error() const;
    // A new instance of the page, placed in the window; ready() first.
    std::unique_ptr<QObject> create();
    // The page made once and drawn; false (with error()) when it cannot be made.
    bool open();
    QObject *page() const { return page_.get(); }
    // The next frame: the page lays out, fills what it shows and is drawn.
    void frame() { window_.grabWindow(); }

private:
    QQmlEngine engine_;
    QQuickWindow window_;
    QUrl url_;
    std::unique_ptr<QQmlComponent> component_;
    std::unique_ptr<QObject> page_;
};

// A keystroke in a filter field: `filter(text)` each run; afterwards the
// rows `visible()` shows are counted and the filter is emptied.
template <typename Filter, typename Visible>
void filter_runs(benchmark::State &state, const char *text, Filter filter, Visible visible)
{
    const QString typed = QString::fromUtf8(text);
    for (auto _ : state) {
        filter(typed);
        benchmark::DoNotOptimize(visible());
    }
    state.counters["shown"] = visible()->row_count();
    filter(QString());
}

// A header click: the shell's sort handler on `column`, each run the other way.
inline void sort_runs(benchmark::State &state, const shell::Ui &ui, shell::Table table, int column)
{
    bool ascending = true;
    for (auto _ : state) {
        shell::on_sort(ui, table, column, ascending);
        ascending = !ascending;
    }
}

} // namespace bench
