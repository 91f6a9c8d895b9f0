#include "db/loaders.h"

#include <algorithm>
#include <unordered_map>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/text.h"

namespace db {
namespace {

// A required value that is NULL or of another kind fails the whole load.
struct ColumnError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::int64_t req_int(SQLite::Statement &q, int i)
{
    const auto c = q.getColumn(i);
    if (c.getType() != SQLITE_INTEGER)
        throw ColumnError(fmt::format(
            "Invalid column type {} at index {}, name \"{}\"", c.isNull() ? "Null" : "non-integer", i, c.getName()));
    return c.getInt64();
}

std::string req_text(SQLite::Statement &q, int i)
{
    const auto c = q.getColumn(i);
    if (c.getType() != SQLITE_TEXT)
        throw ColumnError(fmt::format(
            "Invalid column type {} at index {}, name \"{}\"", c.isNull() ? "Null" : "non-text", i, c.getName()));
    return c.getString();
}

std::optional<std::int64_t> opt_int(SQLite::Statement &q, int i)
{
    const auto c = q.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    if (c.getType() != SQLITE_INTEGER)
        throw ColumnError(fmt::format("Invalid column type non-integer at index {}, name \"{}\"", i, c.getName()));
    return c.getInt64();
}

std::optional<std::string> opt_text(SQLite::Statement &q, int i)
{
    const auto c = q.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    if (c.getType() != SQLITE_TEXT)
        throw ColumnError(fmt::format("Invalid column type non-text at index {}, name \"{}\"", i, c.getName()));
    return c.getString();
}

template <typename F> auto guarded(F &&body) -> tl::expected<decltype(body()), std::string>
{
    try {
        return body();
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
}

std::vector<Worker> load_workers(SQLite::Database &connection)
{
    SQLite::Statement q(connection,
        "SELECT w.id, w.first_name, w.last_name, w.position, w.department, c.token "
        "FROM workers w LEFT JOIN cards c ON w.id = c.worker_id");
    std::vector<Worker> workers;
    std::unordered_map<std::int64_t, std::size_t> by_id;
    while (q.executeStep()) {
        const std::int64_t id = req_int(q, 0);
        auto found = by_id.find(id);
        if (found != by_id.end()) {
            auto token = opt_text(q, 5);
            auto &tokens = workers[found->second].temp_tokens;
            if (token && std::find(tokens.begin(), tokens.end(), *token) == tokens.end())
                tokens.push_back(std::move(*token));
            continue;
        }
        Worker w;
        if (auto token = opt_text(q, 5))
            w.temp_tokens.push_back(std::move(*token));
        w.id = id;
        w.first_name = req_text(q, 1);
        w.last_name = req_text(q, 2);
        w.position = req_text(q, 3);
        w.department = req_text(q, 4);
        by_id.emplace(id, workers.size());
        workers.push_back(std::move(w));
    }
    return workers;
}

std::vector<Card> load_cards(SQLite::Database &connection)
{
    SQLite::Statement q(connection,
        "SELECT c.id, c.token, c.worker_id, w.first_name, w.last_name "
        "FROM cards c LEFT JOIN workers w ON c.worker_id = w.id");
    std::vector<Card> cards;
    while (q.executeStep()) {
        Card c;
        c.id = req_int(q, 0);
        c.token = req_text(q, 1);
        c.worker_id = opt_int(q, 2);
        auto first = opt_text(q, 3);
        auto last = opt_text(q, 4);
        if (first && last)
            c.worker_name = tlg::display_name(*first, *last);
        cards.push_back(std::move(c));
    }
    return cards;
}

// An event without a card takes its worker from events.worker_id (hand-entered
// events), so it shows a worker and reaches reports; otherwise the card's worker.
constexpr const char *events_query
    = "SELECT e.id, e.card_id, CASE WHEN e.card_id IS NULL THEN e.worker_id ELSE c.worker_id END, e.occurred_at, "
      "e.event_type, e.event_marker, e.event_source, w.first_name, w.last_name, c.token, d.model_number "
      "FROM events e LEFT JOIN cards c ON e.card_id = c.id "
      "LEFT JOIN workers w ON w.id = CASE WHEN e.card_id IS NULL THEN e.worker_id ELSE c.worker_id END "
      "LEFT JOIN devices d ON e.device_id = d.id ORDER BY occurred_at DESC";

std::vector<EventRecord> load_event_rows(SQLite::Database &connection)
{
    SQLite::Statement q(connection, events_query);
    std::vector<EventRecord> events;
    while (q.executeStep()) {
        EventRecord e;
        e.id = req_int(q, 0);
        e.card_id = opt_int(q, 1);
        e.worker_id = opt_int(q, 2);
        e.occurred_at = req_text(q, 3);
        e.event_type = req_text(q, 4);
        e.event_marker = req_text(q, 5);
        e.event_source = opt_text(q, 6).value_or(std::string());
        auto first = opt_text(q, 7);
        auto last = opt_text(q, 8);
        if (first && last)
            e.worker_name = tlg::display_name(*first, *last);
        e.token = opt_text(q, 9).value_or(std::string());
        e.model_number = static_cast<std::int32_t>(opt_int(q, 10).value_or(-1));
        events.push_back(std::move(e));
    }
    return events;
}

} // namespace

tl::expected<std::vector<std::string>, std::string> load_worker_names(SQLite::Database &connection)
{
    return guarded([&] {
        SQLite::Statement q(connection, "SELECT first_name, last_name FROM workers");
        std::vector<std::string> names;
        while (q.executeStep())
            names.push_back(tlg::display_name(req_text(q, 0), req_text(q, 1)));
        return names;
    });
}

tl::expected<Records, std::string> load_records(SQLite::Database &connection)
{
    return guarded([&] {
        Records r;
        r.workers = load_workers(connection);
        r.cards = load_cards(connection);
        r.events = load_event_rows(connection);
        return r;
    });
}

tl::expected<std::vector<EventRecord>, std::string> load_events(SQLite::Database &connection)
{
    return guarded([&] { return load_event_rows(connection); });
}

tl::expected<std::vector<DeviceEntry>, std::string> load_devices(SQLite::Database &connection)
{
    std::vector<DeviceEntry> devices;
    std::unique_ptr<SQLite::Statement> q;
    try {
        q = std::make_unique<SQLite::Statement>(connection, "select mac, alias, model_number from devices");
    } catch (const std::exception &e) {
        return tl::unexpected(std::string(e.what()));
    }
    const auto log = tlg::logging::get(tlg::logging::db);
    while (true) {
        try {
            if (!q->executeStep())
                break;
        } catch (const std::exception &e) {
            // A failing step keeps what was read so far.
            log->info("{}", e.what());
            break;
        }
        try {
            DeviceEntry d;
            d.mac = req_text(*q, 0);
            d.alias = opt_text(*q, 1).value_or(std::string());
            d.model_number = static_cast<std::int32_t>(req_int(*q, 2));
            log->info("Device {}", d.mac);
            devices.push_back(std::move(d));
        } catch (const std::exception &e) {
            return tl::unexpected(std::string(e.what()));
        }
    }
    return devices;
}

tl::expected<TokensByName, std::string> load_tokens_by_worker_name(SQLite::Database &connection)
{
    return guarded([&] {
        SQLite::Statement q(connection,
            "SELECT w.id, w.first_name, w.last_name, c.token FROM workers w "
            "LEFT JOIN cards c ON w.id = c.worker_id");
        TokensByName map;
        while (q.executeStep()) {
            auto token = opt_text(q, 3);
            if (!token)
                continue;
            map[tlg::display_name(req_text(q, 1), req_text(q, 2))].push_back(std::move(*token));
        }
        return map;
    });
}

} // namespace db
