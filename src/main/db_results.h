#pragma once
// The database worker's results as they land in the window, and the sink
// through which the worker posts them to the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QHash>
#include <QString>

#include "db/db_events.h"
#include "main/event_table.h"
#include "main/table_rows.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "workers_data.h"

namespace shell {

// The events page's filters as they are now.
EventFilters current_event_filters(const Ui &ui);

// Every event row of each card, whatever its origin, by the card's token
// (cards without events left out): the schema deletes them all with the card.
QHash<QString, int> card_event_counts(const db::EventList &events, const std::vector<db::Card> &cards);
// The same from the events' tallies.
QHash<QString, int> card_event_counts(const CardTotals &events, const std::vector<db::Card> &cards);

// For every worker row, what deleting it removes, as the delete command
// matches and the schema cascades: the workers shown with the row's name,
// position and department, their cards, and every event of those cards or
// naming those workers.
WorkerDeleteCountsByRow worker_delete_counts(
    const std::vector<db::Worker> &workers, const std::vector<db::Card> &cards, const db::EventList &events);
// The same from the events' tallies.
WorkerDeleteCountsByRow worker_delete_counts(
    const std::vector<db::Worker> &workers, const std::vector<db::Card> &cards, const WorkerPairTotals &events);

// What the window needs of a snapshot's events, made where the snapshot is
// (the database worker's thread), so the records can be freed there.
struct SnapshotEvents {
    std::shared_ptr<const EventTable> table;
    QHash<QString, int> card_counts;
    WorkerDeleteCountsByRow worker_counts;
};
SnapshotEvents snapshot_events(const db::Snapshot &snapshot);
// The same, made by `maker` from what it made for the snapshot before.
SnapshotEvents snapshot_events(const db::Snapshot &snapshot, EventTableMaker &maker);

void apply_snapshot(const Ui &ui, const db::Snapshot &snapshot);
// The same with the snapshot's events made before; the snapshot's own event
// list is not read.
void apply_snapshot(const Ui &ui, const db::Snapshot &snapshot, SnapshotEvents events);
void apply_devices(const Ui &ui, std::vector<db::DeviceEntry> devices);
// The two answers to a request the user may overtake with a newer one: each
// is applied only when it answers the newest request (M47), and otherwise
// dropped without a word.
void apply_worker_tokens(const Ui &ui, const std::vector<std::string> &tokens, std::uint64_t request);
void apply_report_table(
    const Ui &ui, std::vector<report::ReportEntry> entries, const std::string &worker_name, std::uint64_t request);
void notify_events_stored(const Ui &ui);

// Shows a failure the user asked about (a report, an import, a restore).
using ErrorNotice = std::function<void(const QString &text)>;

class DbSink final : public db::DbEvents {
public:
    DbSink(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice);
    bool snapshot(const db::Snapshot &snapshot) override;
    bool devices(std::vector<db::DeviceEntry> devices) override;
    bool worker_tokens(std::vector<std::string> tokens, std::uint64_t request) override;
    bool report_table(
        std::vector<report::ReportEntry> entries, std::string worker_name, std::uint64_t request) override;
    bool events_stored() override;
    bool user_error(std::string text) override;

private:
    bool post(std::function<void(const Ui &)> fn);
    EventTableMaker tables_;
    std::uint64_t whole_reads_ = 0; // of the last snapshot
    std::shared_ptr<UiGate> gate_;
    UiRef ui_;
    ErrorNotice notice_;
};

} // namespace shell
