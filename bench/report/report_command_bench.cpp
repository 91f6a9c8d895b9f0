// Report and download commands through the real database worker, the real
// report engine and the shell's sink, on an office of 50 workers with four
// readings a working day (100,000 or 300,000 events): timed from the command
// sent to the loop head's snapshot after its answer. Beside them, the sqlite3
// shell running the events query and storing the same download on the same files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_register.h"
#include "common/time_text.h"
#include "db/db_worker.h"
#include "db/download_store.h"
#include "db/loaders.h"
#include "main/db_results.h"
#include "main/ui_gate.h"
#include "report/report_engine_impl.h"
#include "shell_timing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int worker_count = 50;
constexpr const char *mac = "AA:BB:CC:DD:EE:01"; // the MX72A of bench::add_recorders
constexpr int memory_records = 131'072, new_records = 512;

fs::path bench_dir()
{
    static const fs::path dir = [] {
        const auto d = fs::temp_directory_path() / "tlg-bench-report-command";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Worker w carries card w; the first ten carry a second card (60 and up) they moved to.
int card_of(int worker, int day)
{
    return worker < 10 && day % 2 ? worker_count + worker : worker;
}

// Working day d's four readings of worker w, from a Monday on.
struct Reading {
    std::string occurred_at, marker;
    int card = 0;
};

Reading reading(int worker, int day, int k, std::chrono::sys_days first_monday)
{
    using namespace std::chrono;
    static const char *markers[] = { "Start", "Break", "Start", "Stop" };
    static const int minutes[] = { 7 * 60, 11 * 60, 11 * 60 + 30, 15 * 60 };
    const sys_days date = first_monday + days(day / 5 * 7 + day % 5);
    const auto at
        = sys_seconds(date) + std::chrono::minutes(minutes[k] + (worker * 7 + day) % 23) + seconds(worker % 60);
    return { tlg::utc_timestamp(at), markers[k], card_of(worker, day) };
}

// The Monday that makes `n` readings end in the last days of 2025.
std::chrono::sys_days first_monday_for(int n)
{
    using namespace std::chrono;
    const int working_days = (n + 4 * worker_count - 1) / (4 * worker_count);
    const sys_days last_monday = sys_days { 2025y / 12 / 29 };
    return last_monday - days((working_days - 1) / 5 * 7 + 7);
}

// Reading i of the register: day by day, each worker's four in turn.
Reading reading_of(int i, int n)
{
    const int per_day = 4 * worker_count;
    return reading(i % per_day / 4, i / per_day, i % 4, first_monday_for(n));
}

// The register of `n` events, made once: downloaded from the MX72A, every 89th deleted by the
// user, every 97th entered by hand without a card (with its worker).
fs::path register_file(int n)
{
    const auto path = bench_dir() / fmt::format("register-{}.db", n);
    if (fs::exists(path))
        return path;
    const auto making = bench_dir() / fmt::format("register-{}.db.part", n);
    {
        auto db = bench::new_database(making);
        bench::add_recorders(*db);
        bench::add_workers(*db, worker_count);
        bench::add_cards(*db, worker_count + 10, worker_count);
        SQLite::Statement e(*db,
            "INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, event_source, device_id) "
            "VALUES (?1, ?2, ?3, 'RFID', ?4, ?5, ?6)");
        for (int i = 0; i < n; ++i) {
            const auto r = reading_of(i, n);
            const bool by_hand = i % 97 == 5;
            e.reset();
            if (by_hand) {
                e.bind(1);
                e.bind(2, r.card % worker_count + 1);
            } else {
                e.bind(1, r.card + 1);
                e.bind(2);
            }
            e.bind(3, r.occurred_at);
            e.bind(4, r.marker);
            e.bind(5, by_hand ? "APP" : i % 89 == 0 ? "DELETED" : "USB");
            if (by_hand)
                e.bind(6);
            else
                e.bind(6, 1);
            e.exec();
        }
        db->exec("COMMIT");
    }
    fs::rename(making, path);
    return path;
}

// The recorder's full memory: the register's last readings it gave (deleted ones included),
// then `new_records` it took since, in the order it took them.
std::vector<tlg::DeviceEventRow> full_memory(int n)
{
    std::vector<tlg::DeviceEventRow> rows;
    for (int i = n - 1; i >= 0 && static_cast<int>(rows.size()) < memory_records - new_records; --i) {
        if (i % 97 == 5)
            continue;
        const auto r = reading_of(i, n);
        rows.push_back({ r.occurred_at, r.marker, "RFID", bench::token_of(r.card) });
    }
    std::reverse(rows.begin(), rows.end());
    const auto after = std::chrono::sys_days { std::chrono::year { 2026 } / 1 / 5 };
    for (int i = 0; i < new_records; ++i) {
        const auto r = reading(i / 4 % worker_count, i / (4 * worker_count), i % 4, after);
        rows.push_back({ r.occurred_at, r.marker, "RFID", bench::token_of(r.card) });
    }
    return rows;
}

std::string worker_name(int w)
{
    return fmt::format("Imię{} Nazwisko{}", w, w);
}

// The shell's sink, counting what it posted once it has returned.
class CountingShellSink final : public db::DbEvents {
public:
    CountingShellSink()
        : gate_(std::make_shared<shell::UiGate>())
        , sink_(
              gate_, [] { return std::optional<shell::Ui>(); }, nullptr)
    {
    }
    bool snapshot(const db::Snapshot &s) override { return count(sink_.snapshot(s), snapshots_); }
    bool devices(std::vector<db::DeviceEntry> d) override { return sink_.devices(std::move(d)); }
    bool worker_tokens(std::vector<std::string> t, std::uint64_t request) override
    {
        return sink_.worker_tokens(std::move(t), request);
    }
    bool report_table(std::vector<report::ReportEntry> entries, std::string name, std::uint64_t request) override
    {
        const auto size = entries.size();
        const bool posted = sink_.report_table(std::move(entries), std::move(name), request);
        {
            std::lock_guard lock(mutex_);
            last_table_size_ = size;
        }
        return count(posted, tables_);
    }
    bool events_stored() override { return count(sink_.events_stored(), stored_); }
    bool user_error(std::string text) override
    {
        {
            std::lock_guard lock(mutex_);
            error_ = text;
        }
        return sink_.user_error(std::move(text));
    }

    struct Counts {
        long snapshots = 0, tables = 0, stored = 0;
    };
    Counts counts()
    {
        std::lock_guard lock(mutex_);
        return { snapshots_, tables_, stored_ };
    }
    // When the n-th snapshot was counted; nothing after a minute without it.
    std::optional<Clock::time_point> wait_snapshots(long n)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return snapshots_ >= n; }))
            return std::nullopt;
        return last_;
    }
    std::optional<std::string> error()
    {
        std::lock_guard lock(mutex_);
        return error_;
    }
    std::size_t last_table_size()
    {
        std::lock_guard lock(mutex_);
        return last_table_size_;
    }

private:
    bool count(bool posted, long &counter)
    {
        {
            std::lock_guard lock(mutex_);
            ++counter;
            last_ = Clock::now();
            if (!posted)
                error_ = "the sink refused a post";
        }
        changed_.notify_all();
        return posted;
    }
    std::shared_ptr<shell::UiGate> gate_;
    shell::DbSink sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long snapshots_ = 0, tables_ = 0, stored_ = 0;
    Clock::time_point last_ {};
    std::size_t last_table_size_ = 0;
    std::optional<std::string> error_;
};

// A worker on a fresh copy of a register, with the report engine, as the program starts on it.
class Session {
public:
    explicit Session(const fs::path &original)
    {
        fs::copy_file(original, copy_, fs::copy_options::overwrite_existing);
        // On disk before the worker starts: a command's commit would otherwise wait for the copy.
        if (const int fd = ::open(copy_.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        report::EngineOptions options;
        options.opener = [](const std::string &) {}; // no viewer is started
        auto started = db::start_db_thread({ copy_.string(), sink_, report::make_report_engine(options) });
        if (!started) {
            fault_ = started.error();
            return;
        }
        tx_ = std::move(started->first);
        thread_ = std::move(started->second);
        expected_ = 2; // the first load's snapshot and the loop head's
        if (!sink_->wait_snapshots(expected_))
            fault_ = "the worker did not start on the register";
        QCoreApplication::sendPostedEvents();
    }
    ~Session()
    {
        tx_.reset();
        if (thread_.joinable())
            thread_.join();
        QCoreApplication::sendPostedEvents();
        fs::remove(copy_);
    }

    // Sends `command` and waits for the `brings` snapshots it brings; the seconds from sending to
    // the last of them, or nothing when it did not bring them or told the user of a fault.
    std::optional<double> time(db::DbCommand command, int brings)
    {
        if (fault_)
            return std::nullopt;
        expected_ += brings;
        const auto sent = Clock::now();
        (void)tx_->send(std::move(command));
        const auto last = sink_->wait_snapshots(expected_);
        QCoreApplication::sendPostedEvents();
        if (!last)
            fault_ = "a command did not bring its snapshots";
        else if (auto error = sink_->error())
            fault_ = *error;
        if (fault_)
            return std::nullopt;
        return std::chrono::duration<double>(*last - sent).count();
    }
    const std::optional<std::string> &fault() const { return fault_; }
    CountingShellSink &sink() { return *sink_; }
    const fs::path &file() const { return copy_; }

private:
    static inline int made_ = 0;
    const fs::path copy_ = bench_dir() / fmt::format("work-{}.db", made_++);
    std::shared_ptr<CountingShellSink> sink_ = std::make_shared<CountingShellSink>();
    std::optional<db::DbSender> tx_;
    std::thread thread_;
    long expected_ = 0;
    std::optional<std::string> fault_;
};

// The reports page's preview of one worker's November 2025, device type 720.
void BM_PreviewMonth(benchmark::State &state)
{
    Session worker(register_file(static_cast<int>(state.range(0))));
    long tables = 0;
    for (auto _ : state) {
        const auto seconds
            = worker.time(db::GenerateReportTable { worker_name(7), { 1, 11, 2025 }, { 30, 11, 2025 }, 720 }, 1);
        if (!seconds || worker.sink().counts().tables != ++tables) {
            state.SkipWithError(worker.fault().value_or("the preview was not posted").c_str());
            return;
        }
        state.SetIterationTime(*seconds);
    }
    state.counters["entries"] = static_cast<double>(worker.sink().last_table_size());
}
BENCHMARK(BM_PreviewMonth)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A joint report of every worker for 2025, written as CSV.
void BM_JointYear(benchmark::State &state)
{
    Session worker(register_file(static_cast<int>(state.range(0))));
    db::GenerateJointReport joint;
    for (int w = 0; w < worker_count; ++w)
        joint.worker_names.push_back(worker_name(w));
    joint.date_from = { 1, 1, 2025 };
    joint.date_to = { 31, 12, 2025 };
    joint.device_type = 720;
    joint.options.path = (bench_dir() / "joint.csv").string();
    for (auto _ : state) {
        fs::remove(joint.options.path);
        const auto seconds = worker.time(joint, 1);
        if (!seconds || !fs::exists(joint.options.path)) {
            state.SkipWithError(worker.fault().value_or("the joint report was not written").c_str());
            return;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_JointYear)
    ->Arg(100'000)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The joint report's parts alone, in process on the same register: the workers' entries read from
// the file, then the file written, then the entries taken from the worker's lists.
void BM_JointYearParts(benchmark::State &state)
{
    auto db = db::open_connection(register_file(100'000).string()).value();
    const auto listed = db::load_events(*db).value();
    report::EngineOptions options;
    options.opener = [](const std::string &) {};
    auto engine = report::make_report_engine(options);
    std::vector<std::string> names;
    for (int w = 0; w < worker_count; ++w)
        names.push_back(worker_name(w));
    db::ReportOptions file;
    file.path = (bench_dir() / "joint-parts.csv").string();
    std::vector<report::ReportEntry> all;
    engine->workers_report_data(
        *db, names, 720, { 1, 1, 2025 }, { 31, 12, 2025 },
        [&](const std::string &, auto r) {
            if (r)
                all.insert(all.end(), r->begin(), r->end());
        },
        nullptr);
    for (auto _ : state) {
        if (state.range(0) != 1) {
            std::size_t n = 0;
            engine->workers_report_data(
                *db, names, 720, { 1, 1, 2025 }, { 31, 12, 2025 },
                [&](const std::string &, auto r) { n += r ? r->size() : 0; }, state.range(0) == 2 ? &listed : nullptr);
            benchmark::DoNotOptimize(n);
        } else {
            benchmark::DoNotOptimize(engine->report_file_writer("", all, file, { 1, 1, 2025 }, { 31, 12, 2025 }));
        }
    }
    state.counters["entries"] = static_cast<double>(all.size());
}
BENCHMARK(BM_JointYearParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The recorder's full memory downloaded again into a fresh copy each time, to the stored
// notice and the loop head's snapshot after it.
void BM_Redownload(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto rows = full_memory(n);
    for (auto _ : state) {
        Session worker(register_file(n));
        // The command's own snapshot and the loop head's.
        const auto seconds = worker.time(db::SaveDeviceEvents { 720, rows, mac }, 2);
        if (!seconds || worker.sink().counts().stored != 1) {
            state.SkipWithError(worker.fault().value_or("the download was not stored").c_str());
            return;
        }
        state.SetIterationTime(*seconds);
        SQLite::Database check(worker.file().string());
        if (check.execAndGet("SELECT count(*) FROM events").getInt64() != n + new_records) {
            state.SkipWithError("the download did not store exactly its new records");
            return;
        }
    }
}
BENCHMARK(BM_Redownload)
    ->Arg(300'000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Finding the held records of the full memory alone, in process on the same register.
void BM_HeldRecords(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto rows = full_memory(n);
    auto db = db::open_connection(register_file(n).string()).value();
    std::vector<char> held(rows.size());
    for (auto _ : state)
        db::mark_held_records(*db, rows, 0, held);
    state.counters["held"] = static_cast<double>(std::count(held.begin(), held.end(), 1));
}
BENCHMARK(BM_HeldRecords)->Arg(300'000)->Unit(benchmark::kMillisecond);

// The report engine's events query in the sqlite3 shell, its output thrown away.
void BM_ShellEventsQuery(benchmark::State &state)
{
    const auto path = register_file(static_cast<int>(state.range(0)));
    const auto sql = bench_dir() / "events.sql";
    std::ofstream(sql) << db::events_query << ";\n";
    for (auto _ : state) {
        if (!bench::time_in_shell(state, path, sql))
            return;
    }
}
BENCHMARK(BM_ShellEventsQuery)
    ->Arg(100'000)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The shell storing the same full memory in one transaction, each record's card create and
// insert-or-ignore, on a fresh copy each time.
void BM_ShellStore(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto sql = bench_dir() / "store.sql";
    {
        std::ofstream out(sql);
        out << "BEGIN;\n";
        for (const auto &r : full_memory(n))
            out << "INSERT OR IGNORE INTO cards (token) VALUES ('" << r.token << "');\n"
                << "INSERT OR IGNORE INTO events (card_id, occurred_at, event_type, event_marker, event_source, "
                   "device_id) VALUES ((SELECT id FROM cards WHERE token = '"
                << r.token << "'), '" << r.occurred_at << "', '" << r.kind << "', '" << r.action
                << "', 'USB', (SELECT id FROM devices WHERE mac = '" << mac << "'));\n";
        out << "COMMIT;\n";
    }
    const auto copy = bench_dir() / "store-shell.db";
    for (auto _ : state) {
        fs::copy_file(register_file(n), copy, fs::copy_options::overwrite_existing);
        if (!bench::time_in_shell(state, copy, sql))
            return;
    }
    fs::remove(copy);
}
BENCHMARK(BM_ShellStore)
    ->Arg(300'000)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
