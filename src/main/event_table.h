#pragma once
// The events table of each snapshot, made from the one before it: the parts
// of the event list's chunks that did not change are shared, not made again.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "main/table_rows.h"

namespace shell {

// Events by card id; events by the worker they are shown under and the one their row names.
using CardTotals = std::unordered_map<std::int64_t, int>;
using WorkerPairTotals = std::map<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, int>;

// Adds (or with `sign` -1 takes away) a part's tally.
void add_tally(const EventTable::Tally &tally, int sign, CardTotals &cards, WorkerPairTotals &workers);

// Keeps no chunk of the lists it is given, only their marks
// (EventList::chunk_made): the database worker's list is then the only holder
// of its chunks when a whole reload writes the file's rows over them.
class EventTableMaker {
public:
    // The table of `events`; it shares with the table made last the parts of
    // the chunks whose rows did not change since, and takes those of a chunk
    // that only lost rows from the part it had.
    std::shared_ptr<const EventTable> make(const db::EventList &events);
    // The tallies of every event of the table made last.
    const CardTotals &card_totals() const { return card_totals_; }
    const WorkerPairTotals &worker_totals() const { return worker_totals_; }

    struct Texts; // the distinct texts seen so far, by their stored form

private:
    std::shared_ptr<Texts> texts_;
    // Of each part of table_: the marks its chunk had (chunk_made, chunk_erased_from).
    std::vector<std::uint64_t> made_, erased_from_;
    std::uint64_t chunks_made_ = 0; // EventList::chunks_made() when it was made
    std::shared_ptr<const EventTable> table_;
    CardTotals card_totals_;
    WorkerPairTotals worker_totals_;
};

} // namespace shell
