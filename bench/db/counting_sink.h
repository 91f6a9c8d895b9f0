#pragma once
// What the database worker posts, counted, so a benchmark can wait for the
// step it times (a snapshot, stored events) and see whether the user was told
// of a failure.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "db/db_events.h"

class CountingSink : public db::DbEvents {
public:
    bool snapshot(db::Snapshot s) override
    {
        benchmark::DoNotOptimize(s.events.data());
        count(snapshots);
        return true;
    }
    bool devices(std::vector<db::DeviceEntry>) override { return true; }
    bool worker_tokens(std::vector<std::string>) override { return true; }
    bool report_table(std::vector<report::ReportEntry>, std::string) override { return true; }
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
