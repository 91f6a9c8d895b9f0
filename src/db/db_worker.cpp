#include "db/db_worker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <variant>

#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/side_threads.h"
#include "db/schema.h"
#include "db/worker_state.h"

namespace db {

CommandResult WorkerState::publish_snapshot()
{
    return publish_snapshot(followed.lists());
}

CommandResult WorkerState::publish_snapshot(const Snapshot &own)
{
    if (!events->snapshot(own))
        return ui_gone();
    return {};
}

CommandResult WorkerState::reload_records()
{
    if (auto done = refresh_lists(); !done)
        return abandon(done.error());
    return {};
}

CommandResult WorkerState::reload_names(Snapshot &own)
{
    auto loaded = load_worker_names(db());
    if (!loaded)
        return abandon(loaded.error());
    own.names = std::move(*loaded);
    return {};
}

CommandResult WorkerState::publish_reloaded_records()
{
    const auto names_before = names;
    if (auto r = reload_records(); !r)
        return r;
    // Mostly nobody else changed the workers meanwhile: the followed lists are the snapshot.
    if (names_before == names)
        return publish_snapshot();
    Snapshot own { names_before, workers, cards, event_records, followed.lists().whole_reads };
    return publish_snapshot(own);
}

CommandResult WorkerState::publish_devices()
{
    auto devices = load_devices(db());
    if (!devices)
        return abandon();
    if (!events->devices(std::move(*devices)))
        return ui_gone();
    return {};
}

namespace {

// Why the worker ended when the window no longer takes its closures.
constexpr const char *ui_closed = "UI closed";

void print_diagnostic(const std::string &text)
{
    if (!text.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
}

CommandResult dispatch(WorkerState &s, DbCommand &command)
{
    return std::visit(
        [&](auto &cmd) -> CommandResult {
            using T = std::decay_t<decltype(cmd)>;
            if constexpr (std::is_same_v<T, Refresh>)
                return s.publish_snapshot();
            else
                return handle(s, cmd);
        },
        command);
}

using Clock = std::chrono::steady_clock;

// A lock held by another program is waited for as the library's busy time-out
// would; giving up is noted, so that the command can be reported as not done.
struct LockWait {
    std::chrono::milliseconds limit;
    Clock::time_point since {};
    bool gave_up = false;
};

int wait_for_lock(void *data, int attempt)
{
    auto &wait = *static_cast<LockWait *>(data);
    const auto now = Clock::now();
    if (attempt == 0)
        wait.since = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.since);
    if (waited >= wait.limit) {
        wait.gave_up = true;
        return 0;
    }
    static constexpr int delays[] = { 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 };
    const auto delay = std::chrono::milliseconds(attempt < 12 ? delays[attempt] : 100);
    std::this_thread::sleep_for(std::min(delay, wait.limit - waited));
    return 1;
}

bool failed_on_lock(SQLite::Database &db, const LockWait &wait)
{
    return wait.gave_up || is_lock_code(sqlite3_extended_errcode(db.getHandle()));
}

// Holds back the messages of the command being served: a command stopped by
// another program's lock says that, once, instead of its own texts. Otherwise
// they are posted once the loop head has read the register again, so that a
// register that can no longer be read is told only by the message that the
// worker cannot go on.
class HeldMessages final : public DbEvents {
public:
    explicit HeldMessages(std::shared_ptr<DbEvents> window)
        : window_(std::move(window))
    {
    }
    bool snapshot(const Snapshot &snapshot) override { return window_->snapshot(snapshot); }
    bool devices(std::vector<DeviceEntry> devices) override { return window_->devices(std::move(devices)); }
    bool worker_tokens(std::vector<std::string> tokens, std::uint64_t request) override
    {
        return window_->worker_tokens(std::move(tokens), request);
    }
    bool report_table(std::vector<report::ReportEntry> entries, std::string worker_name, std::uint64_t request) override
    {
        return window_->report_table(std::move(entries), std::move(worker_name), request);
    }
    bool events_stored() override { return window_->events_stored(); }
    bool user_error(std::string text) override
    {
        held_.push_back(std::move(text));
        return true;
    }
    // Keeps only `text` of what the command said.
    void replace(std::string text)
    {
        held_.clear();
        held_.push_back(std::move(text));
    }
    void drop() { held_.clear(); }
    // Posts the held messages.
    bool release()
    {
        auto held = std::move(held_);
        held_.clear();
        for (auto &text : held)
            if (!window_->user_error(std::move(text)))
                return false;
        return true;
    }
    // Posts the held messages, then `text`: they came first.
    bool tell_now(std::string text) { return release() && window_->user_error(std::move(text)); }

private:
    std::shared_ptr<DbEvents> window_;
    std::vector<std::string> held_;
};

// What the user asked for, as the message about a locked database names it.
template <typename T> constexpr const char *action_name_of()
{
    if constexpr (std::is_same_v<T, AddWorker>)
        return "dodanie pracownika";
    else if constexpr (std::is_same_v<T, EditWorker>)
        return "zmiana danych pracownika";
    else if constexpr (std::is_same_v<T, DeleteWorker>)
        return "usunięcie pracownika";
    else if constexpr (std::is_same_v<T, AddEvent>)
        return "dodanie zdarzenia";
    else if constexpr (std::is_same_v<T, AddCard>)
        return "dodanie karty";
    else if constexpr (std::is_same_v<T, AssignCard>)
        return "przypisanie karty";
    else if constexpr (std::is_same_v<T, EditEvent>)
        return "poprawienie zdarzenia";
    else if constexpr (std::is_same_v<T, DeleteCard>)
        return "usunięcie karty";
    else if constexpr (std::is_same_v<T, SaveDeviceEvents>)
        return "zapisanie pobranych zdarzeń";
    else if constexpr (std::is_same_v<T, DeleteEvent>)
        return "usunięcie zdarzenia";
    else if constexpr (std::is_same_v<T, GenerateReportTable>)
        return "przygotowanie podglądu raportu";
    else if constexpr (std::is_same_v<T, GenerateReport> || std::is_same_v<T, GenerateJointReport>)
        return "wygenerowanie raportu";
    else if constexpr (std::is_same_v<T, ExportDatabase>)
        return "zapisanie kopii bazy danych";
    else if constexpr (std::is_same_v<T, RestoreDatabase>)
        return "przywrócenie bazy danych";
    else if constexpr (std::is_same_v<T, ExportWorkersCsv>)
        return "eksport pracowników";
    else if constexpr (std::is_same_v<T, ImportWorkers>)
        return "import pracowników";
    else if constexpr (std::is_same_v<T, AddDevice>)
        return "dodanie rejestratora";
    else if constexpr (std::is_same_v<T, DeleteDevice>)
        return "usunięcie rejestratora";
    else if constexpr (std::is_same_v<T, RenameDevice>)
        return "zmiana nazwy rejestratora";
    else
        return nullptr;
}

const char *action_name(const DbCommand &command)
{
    return std::visit([](const auto &cmd) { return action_name_of<std::decay_t<decltype(cmd)>>(); }, command);
}

// Runs `step` until it gets past a lock that another program holds on tlg.db;
// the user is told once, and commands sent meanwhile wait in the queue. Any
// other failure is returned as it is.
template <typename Step, typename Tell>
tl::expected<void, std::string> while_locked(WorkerState &s, LockWait &wait, Tell tell, Step step)
{
    bool told = false;
    while (true) {
        wait.gave_up = false;
        auto done = step();
        if (done || !failed_on_lock(s.db(), wait))
            return done;
        if (!told) {
            told = true;
            tlg::logging::get(tlg::logging::db)
                ->warn("DB: the database is locked by another program, waiting for it: {}", done.error());
            if (!tell("Baza danych jest zablokowana przez inny program. Program czeka, aż zostanie "
                      "zwolniona; polecenia wydane w tym czasie zostaną wykonane później."))
                return tl::unexpected(std::string(ui_closed));
        }
        std::this_thread::sleep_for(std::min(wait.limit, std::chrono::milliseconds(500)));
    }
}

} // namespace

tl::expected<void, std::string> db_thread(tlg::Receiver<DbCommand> receiver, DbWorkerConfig config)
{
    const auto log = tlg::logging::get(tlg::logging::db);
    LockWait lock { config.busy_timeout };
    auto messages = std::make_shared<HeldMessages>(config.events);
    // A lock notice comes after whatever the last command said.
    const auto tell = [&](std::string text) { return messages->tell_now(std::move(text)); };
    WorkerState s;
    s.events = messages;
    s.reports = config.reports;
    s.file_read = config.file_read;

    auto connection = open_connection(config.path);
    if (!connection) {
        const auto text = fmt::format("Failed to open database: {}", connection.error());
        print_diagnostic(text);
        return tl::unexpected(text);
    }
    s.connection = std::move(*connection);
    sqlite3_busy_handler(s.db().getHandle(), wait_for_lock, &lock);
    s.followed.watch(s.db());
    if (auto schema = while_locked(s, lock, tell, [&] { return create_schema(s.db()); }); !schema) {
        print_diagnostic(schema.error());
        return tl::unexpected(schema.error());
    }

    auto first_load = while_locked(s, lock, tell, [&] { return s.refresh_lists(); });
    if (!first_load) {
        print_diagnostic(first_load.error());
        return tl::unexpected(first_load.error());
    }
    if (!s.publish_snapshot())
        return tl::unexpected(std::string(ui_closed));
    std::vector<DeviceEntry> devices;
    auto devices_loaded = while_locked(s, lock, tell, [&]() -> tl::expected<void, std::string> {
        auto loaded = load_devices(s.db());
        if (!loaded)
            return tl::unexpected(loaded.error());
        devices = std::move(*loaded);
        return {};
    });
    if (!devices_loaded)
        return tl::unexpected(devices_loaded.error());
    (void)s.events->devices(std::move(devices));

    while (true) {
        if (auto reloaded = while_locked(s, lock, tell, [&] { return s.refresh_lists(); }); !reloaded) {
            // The last command's messages go with it: one fault, one message.
            messages->drop();
            print_diagnostic(reloaded.error());
            return tl::unexpected(reloaded.error());
        }
        if (!messages->release())
            return tl::unexpected(std::string(ui_closed));
        if (!s.publish_snapshot())
            return tl::unexpected(std::string(ui_closed));

        auto command = receiver.recv();
        if (!command) {
            log->error("DB worker error: {}", command.error());
            return {};
        }
        lock.gave_up = false;
        s.change_stored = false;
        auto result = dispatch(s, *command);
        if (!result && result.error().fatal)
            return tl::unexpected(std::string(ui_closed));
        std::optional<std::string> instead; // said in place of the command's own messages
        // A command whose change is stored says so itself; the loop head waits for the lock to show it.
        const bool locked = !s.change_stored && (lock.gave_up || (!result && failed_on_lock(s.db(), lock)));
        if (locked) {
            log->error("DB: a command was not carried out, the database is locked by another program{}",
                result ? std::string() : ": " + result.error().diagnostic);
            const char *name = action_name(*command);
            instead = fmt::format("Nie wykonano polecenia{}{}. Baza danych jest zablokowana przez inny program. "
                                  "Spróbuj ponownie za chwilę.",
                name ? ": " : "", name ? name : "");
        } else if (!s.change_stored && !result && result.error().database_error) {
            // A full disk, an I/O error, a read-only or damaged file: said once, instead of the command's own texts.
            log->error("DB: a command was not carried out: {}", *result.error().database_error);
            const char *name = action_name(*command);
            instead = fmt::format("Nie wykonano polecenia{}{}. Błąd bazy danych: {}.", name ? ": " : "",
                name ? name : "", *result.error().database_error);
        }
        if (instead)
            messages->replace(std::move(*instead));
        // Told at once, as the loop head may wait long for the lock. Anything else waits for
        // the loop head, which may find that the register can no longer be read.
        if (locked && !messages->release())
            return tl::unexpected(std::string(ui_closed));
        if (!result)
            print_diagnostic(result.error().diagnostic);
    }
}

tl::expected<std::pair<DbSender, std::thread>, std::string> start_db_thread(DbWorkerConfig config)
{
    auto [tx, rx] = tlg::channel<DbCommand>();
    try {
        std::thread thread([rx = std::move(rx), config = std::move(config)]() mutable {
            tlg::name_this_thread("tlg-db");
            const auto window = config.events;
            const auto ended = db_thread(std::move(rx), std::move(config));
            // A worker that cannot go on (a file that cannot be opened or read) says so
            // once: every later command would otherwise be lost without a word.
            if (!ended && ended.error() != ui_closed)
                (void)window->user_error(fmt::format("Nie można korzystać z bazy danych. Błąd bazy danych: {}. "
                                                     "Polecenia nie będą wykonywane; zamknij program i sprawdź "
                                                     "plik bazy danych.",
                    ended.error()));
        });
        return std::pair<DbSender, std::thread>(std::move(tx), std::move(thread));
    } catch (const std::system_error &) {
        return tl::unexpected(std::string("failed to spawn thread"));
    }
}

} // namespace db
