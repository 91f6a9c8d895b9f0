#pragma once
// What the database worker posts, counted, so a benchmark can wait for the
// step it times (a snapshot, stored events) and see whether the user was told
// of a failure.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db_command.h"
#include "db/db_events.h"
#include "db/db_worker.h"

class CountingSink : public db::DbEvents {
public:
    bool snapshot(const db::Snapshot &s) override
    {
        benchmark::DoNotOptimize(&s.events);
        count(snapshots);
        return true;
    }
    bool devices(std::vector<db::DeviceEntry>) override { return true; }
    bool worker_tokens(std::vector<std::string>, std::uint64_t) override { return true; }
    bool report_table(std::vector<report::ReportEntry>, std::string, std::uint64_t) override { return true; }
    bool events_stored() override
    {
        count(stored);
        return true;
    }
    bool user_error(std::string text) override
    {
        std::lock_guard lock(mutex);
        errors.push_back(std::move(text));
        return true;
    }
    void wait_snapshots(long n) { wait_for(snapshots, n); }
    void wait_stored(long n) { wait_for(stored, n); }

    std::mutex mutex;
    std::condition_variable changed;
    long snapshots = 0, stored = 0;
    std::vector<std::string> errors;

private:
    void count(long &counter)
    {
        {
            std::lock_guard lock(mutex);
            ++counter;
        }
        changed.notify_all();
    }
    void wait_for(const long &counter, long n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return counter >= n; });
    }
};

// A folder of the benchmark's own under the temporary folder, emptied.
inline std::filesystem::path fresh_bench_dir(const char *name)
{
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Each run starts a worker on a fresh copy of `database` at `copy` (not
// timed) and times `command` up to the loop head's snapshot after it. Then,
// with the worker stopped, `after` looks at what it posted (not timed);
// false ends the runs.
template <typename After>
void time_command_on_copy(benchmark::State &state, const db::DbCommand &command, const std::filesystem::path &database,
    const std::filesystem::path &copy, After after)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(database, copy, std::filesystem::copy_options::overwrite_existing);
        auto sink = std::make_shared<CountingSink>();
        auto [tx, thread] = db::start_db_thread({ copy.string(), sink, nullptr }).value();
        sink->wait_snapshots(2);
        state.ResumeTiming();
        (void)tx.send(command);
        sink->wait_snapshots(3);
        state.PauseTiming();
        tx.reset();
        thread.join();
        if (!after(*sink))
            break;
        state.ResumeTiming();
    }
}
