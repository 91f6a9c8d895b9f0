// Imports and restores through the real database worker: the legacy worker data
// file, and restoring a copy with 100,000 events (the check alone, and the whole
// restore with its paced copy).

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_register.h"
#include "db/db_worker.h"
#include "db/schema.h"

#include "counting_sink.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_dir()
{
    static const fs::path dir = fresh_bench_dir("tlg-bench-db-hostile");
    return dir;
}

// Starts a worker on a fresh copy of `database`, times `command` up to the loop
// head's snapshot after it, and checks whether the user was told of a failure.
void run_command(benchmark::State &state, const db::DbCommand &command, const fs::path &database, bool expect_error)
{
    time_command_on_copy(state, command, database, bench_dir() / "tlg.db", [&](CountingSink &sink) {
        if (sink.errors.empty() != expect_error)
            return true;
        state.SkipWithError(sink.errors.empty() ? "no message" : sink.errors.front().c_str());
        return false;
    });
}

fs::path empty_database()
{
    const auto path = bench_dir() / "empty.db";
    if (!fs::exists(path)) {
        auto db = db::open_connection(path.string()).value();
        (void)db::create_schema(*db);
    }
    return path;
}

// Lines of the previous generation's worker data file (2,000 and 8,000: the time
// must grow with the line count, not with its square), added to an empty register.
void BM_ImportLegacyWorkers(benchmark::State &state)
{
    const auto file = bench_dir() / "workers.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Imie,Nazwisko,Karta\n";
        for (int i = 0; i < state.range(0); ++i)
            out << fmt::format("Imię{},Nazwisko{},{:010X}\n", i, i, 0xB000000 + i);
    }
    run_command(state, db::ImportWorkers { file.string() }, empty_database(), false);
}
BENCHMARK(BM_ImportLegacyWorkers)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A copy of a database with 1,000 workers, 2,000 cards and 100,000 events. With
// `flawed`, a second recorder lacks its model, which only the very last step of
// the check finds: the restore is refused after the whole check has run.
fs::path copy_with_events(bool flawed)
{
    const auto path = bench_dir() / (flawed ? "flawed-copy.db" : "copy.db");
    if (fs::exists(path))
        return path;
    auto db = bench::new_database(path);
    db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:FF', 'Hala', 720)");
    if (flawed)
        db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:00', 'Brama', NULL)");
    bench::add_workers(*db, 1000);
    bench::add_cards(*db, 2000, 1000);
    SQLite::Statement e(*db,
        "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source, device_id) "
        "VALUES (?1, ?2, 'RFID', ?3, 'USB', 1)");
    static const char *markers[] = { "Start", "Break", "Start", "Stop" };
    for (int i = 0; i < 100000; ++i) {
        e.reset();
        e.bind(1, i % 2000 + 1);
        e.bind(2,
            fmt::format("2024-{:02}-{:02}T{:02}:{:02}:{:02}Z", i / 20000 + 1, i / 800 % 25 + 1, i / 40 % 20, i % 60,
                i / 60 % 60));
        e.bind(3, markers[i % 4]);
        e.exec();
    }
    db->exec("COMMIT");
    return path;
}

void BM_RestoreCheck100kEvents(benchmark::State &state)
{
    run_command(state, db::RestoreDatabase { copy_with_events(true).string() }, empty_database(), true);
}
BENCHMARK(BM_RestoreCheck100kEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Restore100kEvents(benchmark::State &state)
{
    run_command(state, db::RestoreDatabase { copy_with_events(false).string() }, empty_database(), false);
}
BENCHMARK(BM_Restore100kEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
