#pragma once
// The sqlite3 shell beside our own code: the same SQL on the same file, timed
// as a whole process less the shell's own start on that file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <string>

#include "db/loaders.h"

namespace bench {

// Wall time of the shell running `sql` on `db`, minus that of starting it on
// the same file; nothing when either run fails.
inline std::optional<double> shell_seconds(const std::filesystem::path &db, const std::filesystem::path &sql)
{
    const auto run = [](const std::string &cmd) -> std::optional<double> {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const auto start_only = run(fmt::format("sqlite3 '{}' 'select 1' > /dev/null", db.string()));
    const auto total = run(fmt::format("sqlite3 '{}' < '{}' > /dev/null", db.string(), sql.string()));
    if (!start_only || !total)
        return std::nullopt;
    return *total - *start_only;
}

// One iteration's time: the shell's time of `sql` on `db`; false (the benchmark
// stopped with an error) when the shell failed.
inline bool time_in_shell(benchmark::State &state, const std::filesystem::path &db, const std::filesystem::path &sql)
{
    const auto seconds = shell_seconds(db, sql);
    if (!seconds) {
        state.SkipWithError("the sqlite3 shell failed");
        return false;
    }
    state.SetIterationTime(*seconds);
    return true;
}

// The database worker's three reload queries (workers, cards, events) into `sql`.
inline void write_reload_sql(const std::filesystem::path &sql)
{
    std::ofstream(sql) << "SELECT w.id, w.first_name, w.last_name, w.position, w.department, c.token FROM workers w "
                          "LEFT JOIN cards c ON w.id = c.worker_id;\n"
                          "SELECT c.id, c.token, c.worker_id, w.first_name, w.last_name FROM cards c LEFT JOIN "
                          "workers w ON c.worker_id = w.id;\n"
                       << db::events_query << ";\n";
}

} // namespace bench
