// The database worker with 100,000 events, 1,000 workers and 2,000 cards:
// one loop iteration (command, reload, snapshot) and storing a 100,000-record
// download, each beside the sqlite3 shell running the same SQL.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_register.h"
#include "common/time_text.h"
#include "db/db_worker.h"
#include "db/loaders.h"
#include "db/schema.h"
#include "db/workers_csv.h"
#include "shell_timing.h"

#include "counting_sink.h"

namespace {

namespace fs = std::filesystem;
// Card i goes to worker i % 1000, so a worker has two cards, and 100,000 events over 2,000 cards
// make 50 for a card. download_rows() also uses `events` as the offset that puts its records after
// these.
constexpr int workers = 1000, cards = 2000, events = 100000;

fs::path bench_dir()
{
    // Emptied once per process, at the first call; files made here then last for the later
    // benchmarks, which is what lets the make_ functions reuse them.
    static const fs::path dir = fresh_bench_dir("tlg-bench-db");
    return dir;
}

using bench::token_of;

std::string moment(int i)
{
    using namespace std::chrono;
    // One event every 317 s. Event 99,999 still falls in the 367 days from the start of 2024;
    // moment(100000), the first of a download, is 2025-01-01T21:33:20Z.
    const sys_seconds t = sys_days { 2024y / 1 / 1 } + seconds(static_cast<long long>(i) * 317);
    return tlg::utc_timestamp(t);
}

// A database with the register and `events` downloaded events.
fs::path make_database(const char *name, int event_count)
{
    const auto path = bench_dir() / name;
    // The name alone decides: for a file already made, `event_count` is ignored. Give each count
    // its own name, as loop.db (100,000) and base.db (none) have.
    if (fs::exists(path))
        return path;
    // new_database() leaves a transaction open, so the inserts below share one commit; without the
    // COMMIT at the end they would be rolled back on closing.
    auto db = bench::new_database(path);
    // The first recorder of a new file, which the events below name as device 1. The save
    // benchmarks find it by this same MAC.
    db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:FF', 'Hala', 720)");
    bench::add_workers(*db, workers);
    bench::add_cards(*db, cards, workers);
    SQLite::Statement e(*db,
        "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source, "
        "device_id) VALUES (?1, ?2, 'RFID', ?3, 'USB', 1)");
    static const char *markers[] = { "Start", "Break", "Start", "Stop" };
    for (int i = 0; i < event_count; ++i) {
        e.reset();
        // Ids count from 1: event 0 goes to card 1, event 1999 to card 2000, event 2000 to card 1
        // again.
        e.bind(1, i % cards + 1);
        e.bind(2, moment(i));
        e.bind(3, markers[i % 4]);
        e.exec();
    }
    db->exec("COMMIT");
    return path;
}

// A Refresh through the real worker that another program's change made
// necessary: before each one (not timed) a second connection turns one
// event's marker, as another program on tlg.db would. Timed: the Refresh's own
// snapshot, the reload and the loop head's snapshot.
void BM_LoopIteration(benchmark::State &state)
{
    const auto path = make_database("loop.db", events);
    auto other = db::open_connection(path.string()).value();
    // Flipping between two values makes every execution a real change, however often the
    // repetitions reuse loop.db.
    SQLite::Statement change(*other,
        "UPDATE events SET event_marker = CASE event_marker WHEN 'Start' THEN 'Stop' ELSE 'Start' END WHERE id = 1");
    auto sink = std::make_shared<CountingSink>();
    auto [tx, thread] = db::start_db_thread({ path.string(), sink, nullptr }).value();
    // The two snapshots a worker posts on starting must be in before the loop, or they would be
    // taken for the first Refresh's.
    sink->wait_snapshots(2);
    long expected = 2;
    bool changed = true;
    for (auto _ : state) {
        state.PauseTiming();
        try {
            change.reset();
            // exec() gives the number of rows changed, so anything but 1 means event 1 was not
            // there to turn. A throw, as from a locked file, ends the run the same way.
            changed = change.exec() == 1;
        } catch (const std::exception &) {
            changed = false;
        }
        if (!changed) {
            state.SkipWithError("the other connection did not change the register");
            break;
        }
        state.ResumeTiming();
        (void)tx.send(db::Refresh {});
        // The sink's count is never set back, so the target grows: 4 after the first Refresh, 12
        // after the fifth.
        expected += 2;
        sink->wait_snapshots(expected);
    }
    // The sender goes first: the worker ends when no more commands can come, and join() would
    // otherwise wait for it forever.
    tx.reset();
    thread.join();
    // wait_snapshots() is content with more than it asked for, so a surplus shows only here. With
    // the worker joined, the count can be read without the mutex.
    if (changed && sink->snapshots != expected)
        state.SkipWithError("a Refresh did not bring its own snapshot and the loop head's");
}
// Beside the shell's three queries, each as the median of its repetitions.
BENCHMARK(BM_LoopIteration)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The three queries of the reload alone, in process.
void BM_ReloadQueries(benchmark::State &state)
{
    auto db = db::open_connection(make_database("loop.db", events).string()).value();
    for (auto _ : state) {
        // The records are also freed within the iteration, so the time includes that.
        auto r = db::load_records(*db);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReloadQueries)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same three queries in the sqlite3 shell, its output thrown away.
void BM_ShellReloadQueries(benchmark::State &state)
{
    const auto path = make_database("loop.db", events);
    const auto sql = bench_dir() / "reload.sql";
    bench::write_reload_sql(sql);
    for (auto _ : state)
        bench::time_in_shell(state, path, sql);
}
// Manual time, because time_in_shell() sets each iteration's figure itself, with the shell's start
// already taken off.
BENCHMARK(BM_ShellReloadQueries)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

std::vector<tlg::DeviceEventRow> download_rows()
{
    std::vector<tlg::DeviceEventRow> rows;
    rows.reserve(events);
    // Tokens run over 2,050 cards, 50 more than the register holds, so storing must also deal with
    // unknown cards. Each record has its own moment, so no two are alike.
    for (int i = 0; i < events; ++i)
        rows.push_back({ moment(events + i), i % 2 ? "Stop" : "Start", "RFID", token_of(i % (cards + 50)) });
    return rows;
}

// Storing a 100,000-record download into the populated database (all records new).
void BM_SaveDeviceEvents(benchmark::State &state)
{
    const auto rows = download_rows();
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = bench_dir() / "save.db";
        // Every run needs a copy without events: on the file of the run before, the same records
        // would already be stored.
        fs::copy_file(make_database("base.db", 0), path, fs::copy_options::overwrite_existing);
        auto sink = std::make_shared<CountingSink>();
        auto [tx, thread] = db::start_db_thread({ path.string(), sink, nullptr }).value();
        sink->wait_snapshots(2);
        state.ResumeTiming();
        (void)tx.send(db::SaveDeviceEvents { 720, rows, "AA:BB:CC:DD:EE:FF" });
        // Timed up to the events_stored post, without waiting for a snapshot after it.
        sink->wait_stored(1);
        state.PauseTiming();
        tx.reset();
        thread.join();
        // The library stops the timer itself when the loop ends, so each iteration must leave it
        // running.
        state.ResumeTiming();
    }
}
// Real time, since the work is done on the worker's thread while this one mostly waits.
BENCHMARK(BM_SaveDeviceEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same records as BM_SaveDeviceEvents, written as plain SQL: for each, its card unless known,
// then the event, with card and recorder looked up by token and MAC.
void BM_ShellSaveInOneTransaction(benchmark::State &state)
{
    const auto rows = download_rows();
    const auto sql = bench_dir() / "save.sql";
    {
        // The inner block closes the stream, so the whole script is on disk before the shell reads
        // it.
        std::ofstream out(sql);
        // Without one transaction around them, the shell would commit each of the 200,000 inserts
        // separately.
        out << "BEGIN;\n";
        for (const auto &r : rows)
            out << "INSERT OR IGNORE INTO cards (token) VALUES ('" << r.token << "');\n"
                << "INSERT OR IGNORE INTO events (card_id, occurred_at, event_type, event_marker, event_source, "
                   "device_id) VALUES ((SELECT id FROM cards WHERE token = '"
                << r.token << "'), '" << r.occurred_at << "', '" << r.kind << "', '" << r.action
                << "', 'USB', (SELECT id FROM devices WHERE mac = 'AA:BB:CC:DD:EE:FF'));\n";
        out << "COMMIT;\n";
    }
    for (auto _ : state) {
        const auto path = bench_dir() / "save-shell.db";
        fs::copy_file(make_database("base.db", 0), path, fs::copy_options::overwrite_existing);
        bench::time_in_shell(state, path, sql);
    }
}
BENCHMARK(BM_ShellSaveInOneTransaction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The worker file with 10,000 workers and 20,000 cards: export, then import into
// a database that already holds the register (the import replaces it).
fs::path make_register(const char *name)
{
    const auto path = bench_dir() / name;
    if (fs::exists(path))
        return path;
    auto db = bench::new_database(path);
    SQLite::Statement w(*db, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1,?2,?3,?4)");
    SQLite::Statement c(*db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    for (int i = 0; i < 10000; ++i) {
        w.reset();
        w.bind(1, fmt::format("Imię{}", i));
        w.bind(2, fmt::format("Nazwisko,{}", i)); // one word, quoted in the file for its comma
        w.bind(3, "Magazynier");
        w.bind(4, "Logistyka");
        w.exec();
        // Worker i gets cards 2i and 2i + 1: i = 3 has tokens 000A000006 and 000A000007, both with
        // worker_id 4.
        for (int k = 0; k < 2; ++k) {
            c.reset();
            c.bind(1, token_of(i * 2 + k));
            c.bind(2, i + 1);
            c.exec();
        }
    }
    db->exec("COMMIT");
    return path;
}

void run_file_command(benchmark::State &state, db::DbCommand command, const fs::path &database)
{
    // The check accepts whatever the sink holds, so no run is cut short by it.
    time_command_on_copy(state, command, database, bench_dir() / "files.db", [](CountingSink &) { return true; });
}

void BM_ExportWorkersCsv(benchmark::State &state)
{
    run_file_command(
        state, db::ExportWorkersCsv { (bench_dir() / "employees.csv").string() }, make_register("register.db"));
}
BENCHMARK(BM_ExportWorkersCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ImportWorkersCsv(benchmark::State &state)
{
    // A file of its own, not the one BM_ExportWorkersCsv writes, so that this benchmark can run
    // alone through a filter.
    const auto csv = bench_dir() / "employees-in.csv";
    if (!fs::exists(csv)) {
        auto db = db::open_connection(make_register("register.db").string()).value();
        // Binary keeps the line ends as workers_csv_text() gives them; the temporary stream closes
        // with the statement, before the import opens the file.
        std::ofstream(csv, std::ios::binary) << db::workers_csv_text(db::load_records(*db).value().workers);
    }
    run_file_command(state, db::ImportWorkers { csv.string() }, make_register("register.db"));
}
BENCHMARK(BM_ImportWorkersCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

// Outside the unnamed namespace, because the program's main must be a global function.
BENCHMARK_MAIN();
