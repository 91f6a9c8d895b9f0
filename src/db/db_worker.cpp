#include "db/db_worker.h"

#include <cstdio>

#include <fmt/format.h>

#include "common/logging.h"
#include "db/schema.h"
#include "db/worker_state.h"

namespace db {

CommandResult WorkerState::publish_snapshot()
{
    if (!events->snapshot(Snapshot { names, workers, cards, event_records }))
        return ui_gone();
    return {};
}

CommandResult WorkerState::reload_records()
{
    auto records = load_records(db());
    if (!records)
        return abandon(records.error());
    workers = std::move(records->workers);
    cards = std::move(records->cards);
    event_records = std::move(records->events);
    return {};
}

CommandResult WorkerState::reload_names()
{
    auto loaded = load_worker_names(db());
    if (!loaded)
        return abandon(loaded.error());
    names = std::move(*loaded);
    return {};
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

void print_diagnostic(const std::string &text)
{
    if (!text.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Loop head: names, token map and the three lists, replaced whole.
tl::expected<void, std::string> reload_all(WorkerState &s)
{
    auto names = load_worker_names(s.db());
    if (!names)
        return tl::unexpected(names.error());
    auto tokens = load_tokens_by_worker_name(s.db());
    if (!tokens)
        return tl::unexpected(tokens.error());
    auto records = load_records(s.db());
    if (!records)
        return tl::unexpected(records.error());
    s.names = std::move(*names);
    s.tokens_by_worker_name = std::move(*tokens);
    s.workers = std::move(records->workers);
    s.cards = std::move(records->cards);
    s.event_records = std::move(records->events);
    return {};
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

} // namespace

tl::expected<void, std::string> db_thread(tlg::Receiver<DbCommand> receiver, DbWorkerConfig config)
{
    const auto log = tlg::logging::get(tlg::logging::db);
    WorkerState s;
    s.events = config.events;
    s.reports = config.reports;
    s.file_read = config.file_read;

    auto connection = open_connection(config.path);
    if (!connection) {
        const auto text = fmt::format("Failed to open database: {}", connection.error());
        print_diagnostic(text);
        return tl::unexpected(text);
    }
    s.connection = std::move(*connection);
    if (auto schema = create_schema(s.db()); !schema) {
        print_diagnostic(schema.error());
        return tl::unexpected(schema.error());
    }

    auto records = load_records(s.db());
    if (!records) {
        print_diagnostic(records.error());
        return tl::unexpected(records.error());
    }
    s.workers = std::move(records->workers);
    s.cards = std::move(records->cards);
    s.event_records = std::move(records->events);
    auto names = load_worker_names(s.db());
    if (!names) {
        print_diagnostic(names.error());
        return tl::unexpected(names.error());
    }
    s.names = std::move(*names);
    if (!s.publish_snapshot())
        return tl::unexpected(std::string("UI closed"));
    auto devices = load_devices(s.db());
    if (!devices)
        return tl::unexpected(devices.error());
    (void)s.events->devices(std::move(*devices));

    while (true) {
        if (auto reloaded = reload_all(s); !reloaded) {
            print_diagnostic(reloaded.error());
            return tl::unexpected(reloaded.error());
        }
        if (!s.publish_snapshot())
            return tl::unexpected(std::string("UI closed"));

        auto command = receiver.recv();
        if (!command) {
            log->error("DB worker error: {}", command.error());
            return {};
        }
        auto result = dispatch(s, *command);
        if (!result) {
            if (result.error().fatal)
                return tl::unexpected(std::string("UI closed"));
            print_diagnostic(result.error().diagnostic);
        }
    }
}

tl::expected<std::pair<DbSender, std::thread>, std::string> start_db_thread(DbWorkerConfig config)
{
    auto [tx, rx] = tlg::channel<DbCommand>();
    try {
        std::thread thread([rx = std::move(rx), config = std::move(config)]() mutable {
            (void)db_thread(std::move(rx), std::move(config));
        });
        return std::pair<DbSender, std::thread>(std::move(tx), std::move(thread));
    } catch (const std::system_error &) {
        return tl::unexpected(std::string("failed to spawn thread"));
    }
}

} // namespace db
