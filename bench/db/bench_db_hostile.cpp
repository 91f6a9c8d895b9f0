// Imports and restores through the real database worker: the legacy worker data
// file of 8,000 lines, and the check that a copy to restore must pass.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "db/db_worker.h"
#include "db/schema.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_dir()
{
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / "tlg-bench-db-hostile";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

class Sink : public db::DbEvents {
public:
    bool snapshot(db::Snapshot s) override
    {
        benchmark::DoNotOptimize(s.events.data());
        {
            std::lock_guard lock(mutex);
            ++snapshots;
        }
        changed.notify_all();
        return true;
    }
    bool devices(std::vector<db::DeviceEntry>) override { return true; }
    bool worker_tokens(std::vector<std::string>) override { return true; }
    bool report_table(std::vector<report::ReportEntry>, std::string) override { return true; }
    bool events_stored() override { return true; }
    bool user_error(std::string text) override
    {
        std::lock_guard lock(mutex);
        errors.push_back(std::move(text));
        return true;
    }
    void wait_snapshots(long n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return snapshots >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    long snapshots = 0;
    std::vector<std::string> errors;
};

// Starts a worker on a fresh copy of `database`, times `command` up to the loop
// head's snapshot after it, and checks whether the user was told of a failure.
void run_command(benchmark::State &state, const db::DbCommand &command, const fs::path &database, bool expect_error)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = bench_dir() / "tlg.db";
        fs::remove(path);
        fs::copy_file(database, path);
        auto sink = std::make_shared<Sink>();
        auto [tx, thread] = db::start_db_thread({ path.string(), sink, nullptr }).value();
        sink->wait_snapshots(2);
        state.ResumeTiming();
        (void)tx.send(command);
        sink->wait_snapshots(3);
        state.PauseTiming();
        tx.reset();
        thread.join();
        if (sink->errors.empty() == expect_error)
            state.SkipWithError(sink->errors.empty() ? "no message" : sink->errors.front().c_str());
        state.ResumeTiming();
    }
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

} // namespace
