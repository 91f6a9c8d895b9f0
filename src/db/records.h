#pragma once
// The records in which the rest of the program sees the content of tlg.db.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace db {

struct Worker {
    std::int64_t id = 0;
    std::string first_name;
    std::string last_name;
    std::string position;
    std::string department;
    std::vector<std::string> temp_tokens;
    friend bool operator==(const Worker &, const Worker &) = default;
};

struct Card {
    std::int64_t id = 0;
    std::string token;
    std::optional<std::int64_t> worker_id;
    std::optional<std::string> worker_name;
    friend bool operator==(const Card &, const Card &) = default;
};

struct EventRecord {
    std::int64_t id = 0;
    std::optional<std::int64_t> card_id;
    // The worker of the event's card; for an event without a card, the worker it names directly.
    std::optional<std::int64_t> worker_id;
    std::string occurred_at;
    std::string event_type;
    std::string event_marker;
    std::string event_source; // empty when NULL
    std::string worker_name; // empty when there is no worker
    std::string token; // empty when there is no card
    std::int32_t model_number = -1; // -1 when the event has no recorder
    // The worker the row names itself (events.worker_id), which may differ from its card's: deleting
    // either worker deletes the event.
    std::optional<std::int64_t> named_worker_id;
    friend bool operator==(const EventRecord &, const EventRecord &) = default;
};

struct DeviceEntry {
    std::string alias;
    std::string mac;
    std::int32_t model_number = 0;
    std::int32_t connected = 0; // 0 when loaded; the devices page marks the connected recorder
    friend bool operator==(const DeviceEntry &, const DeviceEntry &) = default;
};

} // namespace db

#include "db/event_list.h"

namespace db {

// What the worker publishes after every command.
struct Snapshot {
    std::vector<std::string> names;
    std::vector<Worker> workers;
    std::vector<Card> cards;
    EventList events;
    // How many times the worker had read tlg.db whole when these lists were
    // made (a copy keeps it): a sink tells a whole reload by it, which lets go
    // of every event record and row made before. Not part of what they hold.
    std::uint64_t whole_reads = 0;
    friend bool operator==(const Snapshot &a, const Snapshot &b)
    {
        return a.names == b.names && a.workers == b.workers && a.cards == b.cards && a.events == b.events;
    }
};

} // namespace db
