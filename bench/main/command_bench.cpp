// One command of the user through the real database worker and the shell's
// sink, on an office of 50 workers with a year (100,000) or three years
// (300,000) of events: timed from the command sent to the last snapshot it
// brings, the event table the sink builds on the worker's thread included.
// Then what the user waits for: the same commands sent to the real main
// window's worker, timed until the window shows their result (every snapshot
// applied on the UI thread, the tables it replaced freed, the next frame
// drawn), and that UI thread's part of one snapshot. Beside them, the sqlite3
// shell running the loop head's three reload queries on the same files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <ctime>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_register.h"
#include "common/channel.h"
#include "common/text.h"
#include "common/time_text.h"
#include "db/db_worker.h"
#include "db/loaders.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "main_window.h"
#include "page.h"
#include "shell_timing.h"
#include "shell_window.h"
#include "table_model.h"
#include "window_data.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int worker_count = 50;
constexpr const char *first_names[]
    = { "Anna", "Piotr", "Katarzyna", "Tomasz", "Magdalena", "Paweł", "Agnieszka", "Michał", "Joanna", "Krzysztof" };
constexpr const char *last_names[]
    = { "Nowak", "Wójcik", "Kowalczyk", "Woźniak", "Mazur", "Krawczyk", "Kaczmarek", "Zając", "Król", "Wieczorek" };
constexpr const char *positions[] = { "Magazynier", "Operator wózka", "Kierowca", "Specjalista ds. kadr" };
constexpr const char *departments[] = { "Logistyka", "Logistyka", "Transport", "Biuro" };
constexpr const char *markers[] = { "Start", "Break", "Start", "Stop" };

// No two workers share a name: the first name's index gives the last name's parity.
std::string first_name(int w)
{
    return first_names[w % 10];
}
std::string last_name(int w)
{
    return last_names[w / 10 * 2 + w % 2];
}
std::string shown_name(int w)
{
    return tlg::display_name(first_name(w), last_name(w));
}

struct CardSpec {
    std::string token;
    int worker = 0;
};

// One card each, a second one for every third worker. Card 0 (worker 0's
// only card) and card 2 (worker 1's second) get exactly 100 events each.
constexpr std::size_t renamed_card = 0, deleted_card = 2;
constexpr int renamed_worker = 0, tokens_worker = 1, adding_worker = 5;

const std::vector<CardSpec> &cards()
{
    static const std::vector<CardSpec> list = [] {
        std::vector<CardSpec> c;
        for (int w = 0; w < worker_count; ++w) {
            c.push_back({ bench::token_of(2 * w), w });
            if (w % 3 == 1)
                c.push_back({ bench::token_of(2 * w + 1), w });
        }
        return c;
    }();
    return list;
}

const std::vector<std::size_t> &other_cards()
{
    static const std::vector<std::size_t> list = [] {
        std::vector<std::size_t> o;
        for (std::size_t i = 0; i < cards().size(); ++i)
            if (i != renamed_card && i != deleted_card)
                o.push_back(i);
        return o;
    }();
    return list;
}

// Event i of a register of `n`: events stored in time order, a year per 100,000, ending with 2025.
std::size_t card_of(int i, int n)
{
    const int period = n / 100;
    if (i % period == 0)
        return renamed_card;
    if (i % period == period / 2)
        return deleted_card;
    return other_cards()[static_cast<std::size_t>(i) % other_cards().size()];
}
bool by_hand(int i)
{
    return i % 397 == 11;
}
std::chrono::sys_seconds moment_of(int i, int n)
{
    using namespace std::chrono;
    const sys_days end { 2026y / 1 / 1 };
    const sys_days start { year(2026 - n / 100'000) / 1 / 1 };
    const long long span = duration_cast<seconds>(end - start).count();
    return sys_seconds(start) + seconds(static_cast<long long>(i) * span / n);
}

fs::path bench_dir()
{
    static const fs::path dir = [] {
        const auto d = fs::temp_directory_path() / "tlg-bench-command";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The register of `n` events, made once: readings downloaded from a recorder
// of model 720 ("USB"), a few entered by hand ("APP", with their worker).
fs::path register_file(int n)
{
    const auto path = bench_dir() / fmt::format("register-{}.db", n);
    if (fs::exists(path))
        return path;
    const auto making = bench_dir() / fmt::format("register-{}.db.part", n);
    {
        auto db = bench::new_database(making);
        db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Hala', 720)");
        SQLite::Statement w(
            *db, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, ?3, ?4)");
        for (int i = 0; i < worker_count; ++i) {
            w.reset();
            w.bind(1, first_name(i));
            w.bind(2, last_name(i));
            w.bind(3, positions[i % 4]);
            w.bind(4, departments[i % 4]);
            w.exec();
        }
        SQLite::Statement c(*db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
        for (const auto &card : cards()) {
            c.reset();
            c.bind(1, card.token);
            c.bind(2, card.worker + 1);
            c.exec();
        }
        SQLite::Statement e(*db,
            "INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, event_source, device_id) "
            "VALUES (?1, ?2, ?3, 'RFID', ?4, ?5, ?6)");
        for (int i = 0; i < n; ++i) {
            const std::size_t card = card_of(i, n);
            e.reset();
            e.bind(1, static_cast<std::int64_t>(card + 1));
            if (by_hand(i))
                e.bind(2, cards()[card].worker + 1);
            else
                e.bind(2);
            e.bind(3, tlg::utc_timestamp(moment_of(i, n)));
            e.bind(4, markers[i % 4]);
            e.bind(5, by_hand(i) ? "APP" : "USB");
            if (by_hand(i))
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

// Downloaded readings of the other cards, far apart: the k-th one a run
// deletes (odd) or corrects (even). Event i has the id i + 1.
int target_event(int k, int n, int parity)
{
    int i = (1000 + k * 7919) % (n - 1000);
    i += (i % 2 != parity);
    while (by_hand(i) || card_of(i, n) == renamed_card || card_of(i, n) == deleted_card)
        i += 2;
    return i;
}

// This thread's CPU time, in seconds.
double thread_cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The shell's sink, counting what it posted once it has returned: a snapshot
// counts when DbSink has built its event table. Without a window the posted
// closures find none, and the main thread drops them between timed commands;
// with one, each snapshot's closure applies it there, and a closure posted
// right after it tells the UI thread's CPU time that took.
class ShellSink final : public db::DbEvents {
public:
    explicit ShellSink(shell::UiRef window = nullptr)
        : gate_(std::make_shared<shell::UiGate>())
        , window_(std::move(window))
        , sink_(
              gate_,
              [this]() -> std::optional<shell::Ui> {
                  apply_started_ = thread_cpu_seconds();
                  return window_ ? window_() : std::nullopt;
              },
              nullptr)
    {
    }
    bool snapshot(const db::Snapshot &s) override
    {
        bool posted = sink_.snapshot(s);
        if (window_)
            posted &= gate_->post([this] { applied(); });
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            ++snapshots_;
            last_snapshot_ = now;
            refused_ |= !posted;
        }
        changed_.notify_all();
        return posted;
    }
    bool devices(std::vector<db::DeviceEntry> devices) override { return sink_.devices(std::move(devices)); }
    bool worker_tokens(std::vector<std::string> tokens, std::uint64_t request) override
    {
        {
            std::lock_guard lock(mutex_);
            tokens_.push_back(tokens);
            snapshots_before_tokens_.push_back(snapshots_);
        }
        changed_.notify_all();
        return sink_.worker_tokens(std::move(tokens), request);
    }
    bool report_table(std::vector<report::ReportEntry> entries, std::string worker_name, std::uint64_t request) override
    {
        return sink_.report_table(std::move(entries), std::move(worker_name), request);
    }
    bool events_stored() override { return sink_.events_stored(); }
    bool user_error(std::string text) override
    {
        {
            std::lock_guard lock(mutex_);
            errors_.push_back(text);
        }
        return sink_.user_error(std::move(text));
    }

    // When the n-th snapshot was counted; nothing after a minute without it.
    std::optional<Clock::time_point> wait_snapshots(long n)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return snapshots_ >= n; }))
            return std::nullopt;
        return last_snapshot_;
    }
    // The snapshots counted before the n-th list of tokens; nothing after a minute without it.
    std::optional<long> wait_tokens(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return tokens_.size() >= n; }))
            return std::nullopt;
        return snapshots_before_tokens_[n - 1];
    }
    long snapshots()
    {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }
    // What went wrong on the way, if anything: a message to the user or a refused post.
    std::optional<std::string> fault()
    {
        std::lock_guard lock(mutex_);
        if (!errors_.empty())
            return errors_.front();
        if (refused_)
            return std::string("the sink refused a snapshot");
        return std::nullopt;
    }
    std::vector<std::vector<std::string>> tokens()
    {
        std::lock_guard lock(mutex_);
        return tokens_;
    }

    // On the UI thread: the snapshots applied in the window, the CPU time of
    // each since take_applying() was last asked, and what runs after each.
    long applied_count() const { return applied_; }
    std::vector<double> take_applying() { return std::exchange(applying_, {}); }
    std::function<void()> after_applied;

private:
    void applied()
    {
        applying_.push_back(thread_cpu_seconds() - apply_started_);
        ++applied_;
        if (after_applied)
            after_applied();
    }

    std::shared_ptr<shell::UiGate> gate_;
    shell::UiRef window_;
    double apply_started_ = 0; // UI thread only, as the two below
    long applied_ = 0;
    std::vector<double> applying_;
    shell::DbSink sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    long snapshots_ = 0;
    Clock::time_point last_snapshot_ {};
    bool refused_ = false;
    std::vector<std::string> errors_;
    std::vector<std::vector<std::string>> tokens_;
    std::vector<long> snapshots_before_tokens_;
};

// The posted closures run on this thread, outside any timed part; with no
// window they only free what they carry.
void drop_posted()
{
    QCoreApplication::sendPostedEvents();
}

// What a command that changes nothing brings: the loop head's snapshot.
constexpr int unchanged_brings = 1;

// A worker on a fresh copy of a register, as the program starts on it. What
// went wrong, if anything, is its fault(); it then takes no more commands.
class Session {
public:
    // `prepare` changes the copy before the worker starts; `window` is where
    // the snapshots are shown, if anywhere.
    explicit Session(const fs::path &original, const std::function<void(SQLite::Database &)> &prepare = nullptr,
        QQuickWindow *window = nullptr, shell::UiRef ui = nullptr)
        : window_(window)
        , sink_(std::make_shared<ShellSink>(std::move(ui)))
    {
        fs::copy_file(original, copy_, fs::copy_options::overwrite_existing);
        if (prepare) {
            auto db = db::open_connection(copy_.string()).value();
            prepare(*db);
        }
        // On disk before the worker starts: else the command's first commit waits
        // for the whole copy to be written, which is not the command's cost.
        if (const int fd = ::open(copy_.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        const auto starting = Clock::now();
        auto started = db::start_db_thread({ copy_.string(), sink_, nullptr });
        if (!started) {
            fault_ = started.error();
            return;
        }
        tx_ = std::move(started->first);
        thread_ = std::move(started->second);
        // The first load's snapshot and the loop head's.
        expected_ = 2;
        if (!sink_->wait_snapshots(expected_))
            fault_ = "the worker did not start on the register";
        drop_posted();
        draw();
        first_load_ = std::chrono::duration<double>(Clock::now() - starting).count();
    }
    ~Session()
    {
        (void)stop();
        fs::remove(copy_);
    }

    const std::optional<std::string> &fault() const { return fault_; }
    const fs::path &file() const { return copy_; }
    // Timed commands sent so far.
    int commands() const { return commands_; }
    // Seconds from the worker's start until its first load was shown (drawn,
    // with a window) or, without one, posted.
    double first_load() const { return first_load_; }

    // Sends `command` and waits for the `brings` snapshots it brings; the
    // seconds from sending to the last of them.
    std::optional<double> time(db::DbCommand command, int brings)
    {
        if (fault_)
            return std::nullopt;
        expected_ += brings;
        const auto sent = Clock::now();
        (void)tx_->send(std::move(command));
        const auto last = sink_->wait_snapshots(expected_);
        if (!last) {
            fault_ = "a command did not bring its snapshots";
            return std::nullopt;
        }
        drop_posted();
        ++commands_;
        return std::chrono::duration<double>(*last - sent).count();
    }

    // What the user waits for in the window: from `command` sent until each
    // of the `brings` snapshots is applied, the tables they replaced freed
    // and the next frame drawn, in seconds; and the UI thread's part of one
    // snapshot, in its CPU time (on a machine shared with other work its
    // wall time also holds the time it waited for a core): the longest
    // application, the deletions and the frame.
    struct InWindow {
        double whole = 0, ui_thread = 0;
        double applying = 0, freeing = 0, drawing = 0; // ui_thread's parts
    };
    std::optional<InWindow> time_in_window(db::DbCommand command, int brings)
    {
        if (fault_ || !window_)
            return std::nullopt;
        expected_ += brings;
        const long target = sink_->applied_count() + brings;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        sink_->after_applied = [&] {
            if (sink_->applied_count() >= target)
                loop.quit();
        };
        (void)sink_->take_applying();
        const auto sent = Clock::now();
        (void)tx_->send(std::move(command));
        limit.start(std::chrono::minutes(1));
        loop.exec();
        sink_->after_applied = nullptr;
        if (sink_->applied_count() < target) {
            fault_ = "a command's snapshots did not reach the window";
            return std::nullopt;
        }
        const double cpu = thread_cpu_seconds();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double freed = thread_cpu_seconds();
        benchmark::DoNotOptimize(window_->grabWindow());
        const double drawn = thread_cpu_seconds();
        const auto shown = Clock::now();
        ++commands_;
        const auto applying = sink_->take_applying();
        const double longest = *std::max_element(applying.begin(), applying.end());
        return InWindow { std::chrono::duration<double>(shown - sent).count(), longest + drawn - cpu, longest,
            freed - cpu, drawn - freed };
    }

    // Whether the commands so far brought exactly the snapshots counted and
    // told the user of nothing: a command that changes nothing, sent after
    // them, is answered only after all of theirs.
    bool settled()
    {
        if (fault_)
            return false;
        const std::size_t answers = sink_->tokens().size();
        (void)tx_->send(db::LoadWorkerTokens { "Sonda Pomiarowa" });
        ++probes_;
        const auto before = sink_->wait_tokens(answers + 1);
        if (!before || !sink_->wait_snapshots(expected_ + unchanged_brings))
            fault_ = "the worker did not answer";
        else if (*before != expected_)
            fault_ = fmt::format("the commands brought {} snapshots, not {}", *before, expected_);
        expected_ += unchanged_brings;
        drop_posted();
        draw();
        return check_sink();
    }

    // Stops the worker; whether it brought exactly the snapshots counted and
    // told the user of nothing.
    bool stop()
    {
        if (!thread_.joinable())
            return !fault_;
        tx_.reset();
        thread_.join();
        drop_posted();
        if (!fault_ && sink_->snapshots() != expected_)
            fault_ = fmt::format("the commands brought {} snapshots, not {}", sink_->snapshots(), expected_);
        return check_sink();
    }

    // What the worker posted for each LoadWorkerTokens, and how many of them settled() sent.
    std::vector<std::vector<std::string>> tokens() { return sink_->tokens(); }
    int probes() const { return probes_; }

private:
    bool check_sink()
    {
        if (!fault_)
            fault_ = sink_->fault();
        return !fault_;
    }
    // In the window: what the last snapshot replaced freed, the next frame drawn.
    void draw()
    {
        if (!window_)
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(window_->grabWindow());
    }

    static inline int made_ = 0;
    const fs::path copy_ = bench_dir() / fmt::format("work-{}.db", made_++);
    QQuickWindow *window_ = nullptr;
    std::shared_ptr<ShellSink> sink_;
    std::optional<db::DbSender> tx_;
    std::thread thread_;
    long expected_ = 0;
    double first_load_ = 0;
    int commands_ = 0, probes_ = 0;
    std::optional<std::string> fault_;
};

// A number from a register file, read while its worker waits for a command or after it stopped.
long long count_in(const fs::path &file, const std::string &sql)
{
    auto db = db::open_read_only(file.string()).value();
    SQLite::Statement q(*db, sql);
    return q.executeStep() ? q.getColumn(0).getInt64() : -1;
}

// Whether `sql`, with each of the run's target events in place of {0}, counts `expected` in the copy.
bool each_target_counts(Session &worker, int runs, int n, int parity, const char *sql, long long expected)
{
    for (int k = 0; k < runs; ++k)
        if (count_in(worker.file(), fmt::format(fmt::runtime(sql), target_event(k, n, parity) + 1)) != expected)
            return false;
    return true;
}

// The k-th command of a run in a register of n events, the snapshots it
// brings (a change brings the one its handler posts and the loop head's, a
// command that changes nothing only the loop head's), and whether the
// copy and the posts show that the run's `runs` commands did what they say.
struct Case {
    int brings = 2;
    std::function<db::DbCommand(int k, int n)> command;
    std::function<bool(Session &worker, int runs, int n)> done;
    bool fresh_copy_each_run = false; // for a change the next command cannot make again
    std::function<void(SQLite::Database &copy, int n)> prepare = nullptr; // before the worker starts
    // Another program's change of the worker's file before the k-th command, not timed.
    std::function<void(const fs::path &copy, int k)> meanwhile = nullptr;
};

// More than the commands any case runs on one copy.
constexpr int most_commands = 64;

const std::string renamed_last_name = "Nowak-Wiśniewska";

Case delete_event()
{
    return { 2, [](int k, int n) -> db::DbCommand { return db::DeleteEvent { target_event(k, n, 1) + 1 }; },
        [](Session &worker, int runs, int n) {
            return each_target_counts(
                worker, runs, n, 1, "SELECT count(*) FROM events WHERE id = {0} AND event_source = 'DELETED'", 1);
        } };
}

// A deleted reading restored, its correction (a minute later) dropped with it.
Case restore_event()
{
    return { 2, [](int k, int n) -> db::DbCommand { return db::DeleteEvent { target_event(k, n, 1) + 1 }; },
        [](Session &worker, int runs, int n) {
            return each_target_counts(worker, runs, n, 1,
                "SELECT (SELECT count(*) FROM events WHERE id = {0} AND event_source = 'USB') - "
                "(SELECT count(*) FROM events WHERE based_on_event_id = {0})",
                1);
        },
        false,
        [](SQLite::Database &copy, int n) {
            SQLite::Statement retire(copy, "UPDATE events SET event_source = 'DELETED' WHERE id = ?1");
            SQLite::Statement correct(copy,
                "INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, event_source, "
                "based_on_event_id) SELECT e.card_id, c.worker_id, ?2, e.event_type, e.event_marker, 'APP', e.id "
                "FROM events e JOIN cards c ON c.id = e.card_id WHERE e.id = ?1");
            copy.exec("BEGIN");
            for (int k = 0; k < most_commands; ++k) {
                const int i = target_event(k, n, 1);
                retire.reset();
                retire.bind(1, i + 1);
                retire.exec();
                correct.reset();
                correct.bind(1, i + 1);
                correct.bind(2, tlg::utc_timestamp(moment_of(i, n) + std::chrono::minutes(1)));
                correct.exec();
            }
            copy.exec("COMMIT");
        } };
}

// A reading corrected by a minute, as the dialog gives it.
Case edit_event()
{
    return { 2,
        [](int k, int n) -> db::DbCommand {
            const int i = target_event(k, n, 0);
            const auto &card = cards()[card_of(i, n)];
            const auto minute = std::chrono::floor<std::chrono::minutes>(moment_of(i, n)) + std::chrono::minutes(1);
            return db::EditEvent { i + 1, shown_name(card.worker), card.token, "RFID", tlg::utc_timestamp(minute),
                markers[i % 4] };
        },
        [](Session &worker, int runs, int n) {
            return each_target_counts(worker, runs, n, 0,
                "SELECT count(*) FROM events WHERE (id = {0} AND event_source = 'DELETED') OR "
                "(based_on_event_id = {0} AND event_source = 'APP')",
                2);
        } };
}

// A reading entered by hand, a minute after the one before.
Case add_event()
{
    return { 2,
        [](int k, int) -> db::DbCommand {
            const auto &card = cards()[other_cards()[adding_worker]];
            const auto at = std::chrono::sys_days { std::chrono::December / 30 / 2025 } + std::chrono::hours(7)
                + std::chrono::minutes(k);
            return db::AddEvent { std::string("Start"), shown_name(card.worker), card.token, "RFID",
                tlg::utc_timestamp(at) };
        },
        [](Session &worker, int runs, int n) {
            const std::string by_hand_sql = "SELECT count(*) FROM events WHERE event_source = 'APP'";
            return count_in(worker.file(), by_hand_sql) == count_in(register_file(n), by_hand_sql) + runs;
        } };
}

// The worker with 100 events renamed, and back, in turns.
Case edit_worker()
{
    return { 2,
        [](int k, int) -> db::DbCommand {
            const std::string name = shown_name(renamed_worker);
            const std::string renamed = tlg::display_name(first_name(renamed_worker), renamed_last_name);
            const std::string position = positions[renamed_worker % 4], department = departments[renamed_worker % 4];
            const bool back = k % 2 == 1;
            return db::EditWorker { back ? renamed : name, position, department, back ? name : renamed, position,
                department };
        },
        [](Session &worker, int runs, int) {
            return count_in(worker.file(),
                       fmt::format("SELECT count(*) FROM workers WHERE id = {} AND last_name = '{}'",
                           renamed_worker + 1, runs % 2 == 1 ? renamed_last_name : last_name(renamed_worker)))
                == 1;
        } };
}

// The card with 100 events, which go with it.
Case delete_card()
{
    return { 2, [](int, int) -> db::DbCommand { return db::DeleteCard { cards()[deleted_card].token }; },
        [](Session &worker, int, int) {
            return count_in(worker.file(),
                       fmt::format("SELECT (SELECT count(*) FROM cards WHERE id = {0}) + (SELECT count(*) FROM "
                                   "events WHERE card_id = {0})",
                           deleted_card + 1))
                == 0;
        },
        true };
}

// The worker with one card of 100 events, which go with it.
Case delete_worker()
{
    return { 2,
        [](int, int) -> db::DbCommand {
            return db::DeleteWorker { shown_name(renamed_worker), positions[renamed_worker % 4],
                departments[renamed_worker % 4] };
        },
        [](Session &worker, int, int) {
            return count_in(worker.file(),
                       fmt::format("SELECT (SELECT count(*) FROM workers WHERE id = {0}) + (SELECT count(*) FROM "
                                   "cards WHERE worker_id = {0}) + (SELECT count(*) FROM events WHERE card_id = {1} "
                                   "OR worker_id = {0})",
                           renamed_worker + 1, renamed_card + 1))
                == 0;
        },
        true };
}

// The tokens of a worker with two cards, for the add-event dialog: nothing changes.
Case load_worker_tokens()
{
    return { 1, [](int, int) -> db::DbCommand { return db::LoadWorkerTokens { shown_name(tokens_worker) }; },
        [](Session &worker, int runs, int) {
            std::vector<std::string> expected;
            for (const auto &card : cards())
                if (card.worker == tokens_worker)
                    expected.push_back(card.token);
            std::sort(expected.begin(), expected.end());
            auto lists = worker.tokens();
            if (static_cast<int>(lists.size()) != runs + worker.probes())
                return false;
            return std::count_if(lists.begin(), lists.end(), [&](std::vector<std::string> &tokens) {
                std::sort(tokens.begin(), tokens.end());
                return tokens == expected;
            }) == runs;
        } };
}

// Another program changes a worker's position; then the window asks for its
// tables again, as its page timer does, and the worker reads the whole file
// anew: the handler's snapshot of the lists it had, and the loop head's of the file.
constexpr int changed_worker = 7;
Case whole_reload()
{
    Case c { 2, [](int, int) -> db::DbCommand { return db::Refresh {}; },
        [](Session &worker, int runs, int) {
            return count_in(worker.file(),
                       fmt::format("SELECT count(*) FROM workers WHERE id = {} AND position = 'Zmiana {}'",
                           changed_worker + 1, runs - 1))
                == 1;
        } };
    c.meanwhile = [](const fs::path &copy, int k) {
        auto db = db::open_connection(copy.string()).value();
        SQLite::Statement q(*db, "UPDATE workers SET position = ?1 WHERE id = ?2");
        q.bind(1, fmt::format("Zmiana {}", k));
        q.bind(2, changed_worker + 1);
        q.exec();
    };
    return c;
}

// The real main window with the shell's handlers, the events page shown
// over the whole period with every kind of event; its commands go nowhere,
// the database workers each case starts post their snapshots to it.
struct Window : bench::ShellWindow {
    Window()
    {
        choose_page(Page::Events);
        auto *page = window->window()->findChild<QQuickItem *>(QStringLiteral("events_page"));
        if (page) {
            QMetaObject::invokeMethod(page, "apply_reset_filters");
            QMetaObject::invokeMethod(page, "select_event_kind_filter", Q_ARG(QVariant, QStringLiteral("Wszystkie")));
        }
        drop_posted();
        while (db_rx->try_recv()) { }
    }
};

Window &main_window()
{
    static Window *w = new Window;
    return *w;
}

// The worker that serves the repetitions of one case; the next case starts its own.
std::unique_ptr<Session> shared_session;
std::tuple<Case (*)(), int, bool> shared_case {};

// Stops the worker of an earlier case, so that no two workers run at once.
void end_other_cases(Case (*make)(), int n, bool in_window = false)
{
    if (shared_case != std::tuple(make, n, in_window))
        shared_session.reset();
}

std::unique_ptr<Session> new_session(const Case &c, int n, const fs::path &original, bool in_window)
{
    std::function<void(SQLite::Database &)> prepare;
    if (c.prepare)
        prepare = [&c, n](SQLite::Database &copy) { c.prepare(copy, n); };
    if (!in_window)
        return std::make_unique<Session>(original, prepare);
    Window &w = main_window();
    return std::make_unique<Session>(original, prepare, w.quick(), shell::weak_ui(w.window.get()));
}

Session &session_for(Case (*make)(), const Case &c, int n, const fs::path &original, bool in_window = false)
{
    end_other_cases(make, n, in_window);
    if (!shared_session) {
        shared_session = new_session(c, n, original, in_window);
        shared_case = { make, n, in_window };
    }
    return *shared_session;
}

// Each timed run is one command. A change that the next one does not undo
// runs on a fresh copy of the register each time; the others share one worker
// per case, each repetition ending with a check that every command brought
// the snapshots counted. Copies, starts and checks are not timed.
void BM_Command(benchmark::State &state, Case (*make)())
{
    const Case c = make();
    const int n = static_cast<int>(state.range(0));
    const fs::path original = register_file(n);
    const auto fail = [&](Session &worker) {
        state.SkipWithError(worker.fault().value_or("the commands did not do what they say").c_str());
    };
    if (c.fresh_copy_each_run) {
        end_other_cases(make, n);
        for (auto _ : state) {
            const auto worker = new_session(c, n, original, false);
            const auto seconds = worker->time(c.command(0, n), c.brings);
            if (!seconds || !worker->stop() || !c.done(*worker, 1, n)) {
                fail(*worker);
                break;
            }
            state.SetIterationTime(*seconds);
        }
        return;
    }
    Session &worker = session_for(make, c, n, original);
    for (auto _ : state) {
        const auto seconds = worker.time(c.command(worker.commands(), n), c.brings);
        if (!seconds)
            break;
        state.SetIterationTime(*seconds);
    }
    if (!worker.settled() || !c.done(worker, worker.commands(), n)) {
        fail(worker);
        shared_session.reset();
    }
}

// The same repetitions for every command, so the figures are medians alike.
#define TLG_COMMAND(name, make)                                                                                        \
    BENCHMARK_CAPTURE(BM_Command, name, make)                                                                          \
        ->Arg(100'000)                                                                                                 \
        ->Arg(300'000)                                                                                                 \
        ->Iterations(2)                                                                                                \
        ->Repetitions(11)                                                                                              \
        ->ReportAggregatesOnly(true)                                                                                   \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)

TLG_COMMAND(DeleteEvent, delete_event);
TLG_COMMAND(EditEvent, edit_event);
TLG_COMMAND(AddEvent, add_event);
TLG_COMMAND(EditWorker, edit_worker);
TLG_COMMAND(DeleteCard, delete_card);
TLG_COMMAND(LoadWorkerTokens, load_worker_tokens);
TLG_COMMAND(RestoreEvent, restore_event);
TLG_COMMAND(DeleteWorker, delete_worker);

// What differs between the window's events and the worker's file, if anything.
std::optional<std::string> window_shows_register(Session &worker)
{
    const int rows = main_window().rows();
    if (rows == static_cast<int>(count_in(worker.file(), "SELECT count(*) FROM events")))
        return std::nullopt;
    return fmt::format("the window shows {} events, not the register's", rows);
}

// The commands a worker can take again and again, sent from the window: each
// timed run one command until the window shows its result, each repetition
// ending with the check that the commands brought their snapshots and did
// what they say and that the window shows every event.
void in_window(benchmark::State &state, Case (*make)(), bool ui_thread)
{
    const Case c = make();
    const int n = static_cast<int>(state.range(0));
    const fs::path original = register_file(n);
    Session &worker = session_for(make, c, n, original, true);
    double applying = 0, freeing = 0, drawing = 0;
    for (auto _ : state) {
        if (c.meanwhile)
            c.meanwhile(worker.file(), worker.commands());
        const auto figures = worker.time_in_window(c.command(worker.commands(), n), c.brings);
        if (!figures)
            break;
        state.SetIterationTime(ui_thread ? figures->ui_thread : figures->whole);
        applying += figures->applying;
        freeing += figures->freeing;
        drawing += figures->drawing;
    }
    // The UI thread's parts, each a mean in ms of its CPU time.
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["apply_ms"] = applying * 1000 / runs;
    state.counters["free_ms"] = freeing * 1000 / runs;
    state.counters["frame_ms"] = drawing * 1000 / runs;
    const auto shown = window_shows_register(worker);
    if (!worker.settled() || !c.done(worker, worker.commands(), n)) {
        state.SkipWithError(worker.fault().value_or("the commands did not do what they say").c_str());
        shared_session.reset();
    } else if (shown) {
        state.SkipWithError(shown->c_str());
        shared_session.reset();
    }
}
// From the command sent until the window shows its result.
void BM_CommandToWindow(benchmark::State &state, Case (*make)())
{
    in_window(state, make, false);
}
// The UI thread's part of one snapshot of the command: applied, what it replaced freed, the frame.
void BM_SnapshotOnUiThread(benchmark::State &state, Case (*make)())
{
    in_window(state, make, true);
}

#define TLG_IN_WINDOW(bench, name, make)                                                                               \
    BENCHMARK_CAPTURE(bench, name, make)                                                                               \
        ->Arg(100'000)                                                                                                 \
        ->Arg(300'000)                                                                                                 \
        ->Iterations(2)                                                                                                \
        ->Repetitions(11)                                                                                              \
        ->ReportAggregatesOnly(true)                                                                                   \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)

TLG_IN_WINDOW(BM_CommandToWindow, DeleteEvent, delete_event);
TLG_IN_WINDOW(BM_SnapshotOnUiThread, DeleteEvent, delete_event);
TLG_IN_WINDOW(BM_CommandToWindow, EditEvent, edit_event);
TLG_IN_WINDOW(BM_SnapshotOnUiThread, EditEvent, edit_event);
TLG_IN_WINDOW(BM_CommandToWindow, EditWorker, edit_worker);
TLG_IN_WINDOW(BM_SnapshotOnUiThread, EditWorker, edit_worker);

// Fewer runs: each reads the whole register.
TLG_IN_WINDOW(BM_CommandToWindow, WholeReload, whole_reload)->Iterations(1)->Repetitions(7);

// From the worker's start on a register until the window shows its first
// load, drawn (the file's copy and the worker's stop not timed).
void BM_FirstLoadToWindow(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const fs::path original = register_file(n);
    shared_session.reset();
    Window &w = main_window();
    for (auto _ : state) {
        Session worker(original, nullptr, w.quick(), shell::weak_ui(w.window.get()));
        const auto shown = window_shows_register(worker);
        if (worker.fault() || !worker.stop() || shown) {
            state.SkipWithError(worker.fault().value_or(shown.value_or("")).c_str());
            break;
        }
        state.SetIterationTime(worker.first_load());
    }
}
BENCHMARK(BM_FirstLoadToWindow)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The loop head's three reload queries in the sqlite3 shell, its output thrown away.
void BM_ShellReloadQueries(benchmark::State &state)
{
    const auto path = register_file(static_cast<int>(state.range(0)));
    const auto sql = bench_dir() / "reload.sql";
    bench::write_reload_sql(sql);
    for (auto _ : state) {
        if (!bench::time_in_shell(state, path, sql))
            return;
    }
}
BENCHMARK(BM_ShellReloadQueries)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Iterations(3)
    ->Repetitions(5)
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
    shared_session.reset();
    benchmark::Shutdown();
    return 0;
}
