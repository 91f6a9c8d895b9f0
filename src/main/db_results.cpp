#include "main/db_results.h"

#include <QHash>
#include <QSet>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/text.h"
#include "device_entry_model.h"
#include "devices_data.h"
#include "events_data.h"
#include "int_list_model.h"
#include "main/memory_return.h"
#include "main/table_order.h"
#include "report/report_engine_impl.h"
#include "reports_data.h"
#include "settings_data.h"
#include "stored_text.h"
#include "table_model.h"
#include "text_list_model.h"
#include "tokens_data.h"
#include "window_data.h"
#include "workers_data.h"

namespace shell {
namespace {

// Lists are refilled only when they change: a reset makes every view that
// shows one build its delegates anew.
void refill(TextListModel *model, const QStringList &items)
{
    if (model->items() != items)
        model->set_items(items);
}

void refill(IntListModel *model, QList<int> items)
{
    if (model->items() != items)
        model->set_items(std::move(items));
}

#ifdef TLG_CHECK_LISTS
[[noreturn]] void table_differs(const char *what, std::size_t at)
{
    std::fprintf(stderr, "events table: its %s differ from a table made anew at %zu\n", what, at);
    std::abort();
}
#endif

} // namespace

QHash<QString, int> card_event_counts(const db::EventList &events, const std::vector<db::Card> &cards)
{
    CardTotals by_id;
    for (const auto &e : events) {
        if (e.card_id)
            ++by_id[*e.card_id];
    }
    return card_event_counts(by_id, cards);
}

QHash<QString, int> card_event_counts(const CardTotals &by_id, const std::vector<db::Card> &cards)
{
    // Only cards that have events: a lookup of any other token gives 0, and a
    // large register of cards without events costs nothing here.
    QHash<QString, int> counts;
    if (by_id.empty())
        return counts;
    counts.reserve(static_cast<qsizetype>(by_id.size()));
    for (const auto &c : cards) {
        if (const auto found = by_id.find(c.id); found != by_id.end())
            counts.insert(stored_text(c.token), found->second);
    }
    return counts;
}

WorkerDeleteCountsByRow worker_delete_counts(
    const std::vector<db::Worker> &workers, const std::vector<db::Card> &cards, const db::EventList &events)
{
    WorkerPairTotals pairs;
    for (const auto &e : events)
        ++pairs[{ e.worker_id, e.named_worker_id }];
    return worker_delete_counts(workers, cards, pairs);
}

WorkerDeleteCountsByRow worker_delete_counts(
    const std::vector<db::Worker> &workers, const std::vector<db::Card> &cards, const WorkerPairTotals &events)
{
    // Workers the command cannot tell apart share one group: those the
    // window shows with one name, position and department. The row's own
    // worker bears its name, so the command never falls back to the name's
    // first two words for a row of this table.
    using Key = std::array<std::string, 3>;
    const auto key_of = [](const db::Worker &w) {
        return Key { tlg::shown_text(tlg::display_name(w.first_name, w.last_name)), tlg::shown_text(w.position),
            tlg::shown_text(w.department) };
    };
    std::map<Key, std::size_t> group_of_key;
    std::unordered_map<std::int64_t, std::size_t> group_of_worker;
    std::vector<std::size_t> group_of_row;
    std::vector<WorkerDeleteCounts> groups;
    group_of_row.reserve(workers.size());
    for (const auto &w : workers) {
        const auto [at, added] = group_of_key.try_emplace(key_of(w), groups.size());
        if (added)
            groups.emplace_back();
        ++groups[at->second].workers;
        group_of_worker.emplace(w.id, at->second);
        group_of_row.push_back(at->second);
    }
    if (groups.empty())
        return {};
    const auto group = [&](const std::optional<std::int64_t> &worker) -> std::optional<std::size_t> {
        if (!worker)
            return std::nullopt;
        const auto found = group_of_worker.find(*worker);
        return found == group_of_worker.end() ? std::nullopt : std::optional(found->second);
    };
    for (const auto &c : cards) {
        if (const auto g = group(c.worker_id))
            ++groups[*g].cards;
    }
    // An event goes with the worker it is shown under (its card's, or for an
    // event without a card the one its row names) and with the worker its row
    // names, when that is another one.
    for (const auto &[pair, n] : events) {
        const auto by_card = group(pair.first);
        const auto by_row = group(pair.second);
        if (by_card)
            groups[*by_card].events += n;
        if (by_row && by_row != by_card)
            groups[*by_row].events += n;
    }

    WorkerDeleteCountsByRow counts;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        QStringList cells = worker_row(workers[i]);
        cells.removeLast();
        counts.insert(std::move(cells), groups[group_of_row[i]]);
    }
    return counts;
}

EventFilters current_event_filters(const Ui &ui)
{
    const auto *e = ui.events;
    return EventFilters { e->filter_date_from().to_date(), e->filter_date_to().to_date(), e->filter_worker_name(),
        e->filter_device_type(), e->filter_event_kind_index() };
}

#ifdef TLG_CHECK_LISTS
// What a table made from the chunks it shares with the one before shows, as
// one made anew from every event shows it: a difference ends the program.
static void check_snapshot_events(const db::Snapshot &s, const SnapshotEvents &made)
{
    const EventTable fresh(s.events);
    const EventTable &table = *made.table;
    if (table.row_count() != fresh.row_count() || table.row_count() != s.events.size())
        table_differs("rows", table.row_count());
    for (std::size_t r = 0; r < fresh.row_count(); ++r) {
        for (int c = 0; c < fresh.column_count(); ++c) {
            if (table.cell(r, c) != fresh.cell(r, c) || table.shaped(r, c) != fresh.shaped(r, c))
                table_differs("cells", r);
        }
    }
    if (table.last_event_text() != fresh.last_event_text())
        table_differs("last event", 0);
    if (made.card_counts != card_event_counts(s.events, s.cards))
        table_differs("card counts", 0);
    if (made.worker_counts != worker_delete_counts(s.workers, s.cards, s.events))
        table_differs("worker delete counts", 0);
}
#endif

SnapshotEvents snapshot_events(const db::Snapshot &s)
{
    EventTableMaker maker;
    return snapshot_events(s, maker);
}

SnapshotEvents snapshot_events(const db::Snapshot &s, EventTableMaker &maker)
{
    auto table = maker.make(s.events);
    SnapshotEvents made { std::move(table), card_event_counts(maker.card_totals(), s.cards),
        worker_delete_counts(s.workers, s.cards, maker.worker_totals()) };
#ifdef TLG_CHECK_LISTS
    check_snapshot_events(s, made);
#endif
    return made;
}

void apply_snapshot(const Ui &ui, const db::Snapshot &s)
{
    apply_snapshot(ui, s, snapshot_events(s));
}

void apply_snapshot(const Ui &ui, const db::Snapshot &s, SnapshotEvents made)
{
    std::shared_ptr<const EventTable> events = std::move(made.table);
    Rows workers = workers_to_rows(s.workers);
    Rows tokens = cards_to_rows(s.cards);
    const Rows visible_workers = filtered_rows(workers, ui.workers->worker_filter());
    const Rows visible_tokens = filtered_rows(tokens, ui.tokens->token_filter());
    ui.workers->set_workers(new TableModel(std::move(workers)));
    ui.tokens->set_tokens(new TableModel(std::move(tokens)));
    std::vector<std::uint32_t> shown = events->select(current_event_filters(ui));
    const auto event_count = static_cast<int>(events->row_count());
    const QString last_event = events->last_event_text();
    ui.events->replace_events(std::move(events), std::move(shown));

    QStringList names;
    names.reserve(static_cast<qsizetype>(s.names.size()));
    for (const auto &n : s.names)
        names.append(stored_text(n));
    refill(ui.tokens->assign_worker_names(), names);
    refill(ui.events->worker_names(), QStringList { QString::fromLatin1(all_workers) } + names);

    // Ticks of the multi-worker dialog stay with their names across snapshots.
    QSet<QString> ticked;
    {
        const QStringList old_names = ui.reports->report_worker_names()->items();
        const QList<int> old_checks = ui.reports->report_worker_checks()->items();
        for (qsizetype i = 0; i < old_names.size() && i < old_checks.size(); ++i) {
            if (old_checks[i] == 1)
                ticked.insert(old_names[i]);
        }
    }
    QList<int> checks;
    checks.reserve(names.size());
    for (const auto &n : names)
        checks.append(ticked.contains(n) ? 1 : 0);
    refill(ui.reports->report_worker_names(), names);
    refill(ui.reports->report_worker_checks(), std::move(checks));

    ui.workers->set_visible_workers(new TableModel(visible_workers));
    ui.tokens->set_visible_tokens(new TableModel(visible_tokens));

    ui.tokens->set_token_event_counts(std::move(made.card_counts));
    ui.workers->set_delete_counts(std::move(made.worker_counts));

    ui.settings->set_token_count(static_cast<int>(s.cards.size()));
    ui.settings->set_worker_count(static_cast<int>(s.workers.size()));
    ui.settings->set_event_count(event_count);
    ui.settings->set_last_event_text(last_event);
}

void apply_devices(const Ui &ui, std::vector<db::DeviceEntry> devices)
{
    ui.devices->devices()->set_items(std::move(devices));
}

void apply_worker_tokens(const Ui &ui, const std::vector<std::string> &tokens, std::uint64_t request)
{
    if (!ui.events->worker_token_requests().is_newest(request))
        return;
    QStringList items;
    for (const auto &t : tokens)
        items.append(stored_text(t));
    ui.events->worker_tokens()->set_items(items);
}

void apply_report_table(
    const Ui &ui, std::vector<report::ReportEntry> entries, const std::string &worker_name, std::uint64_t request)
{
    // An answer overtaken by a newer request would show, and leave for
    // "Generuj raport", the worker picked before.
    if (!ui.reports->preview_requests().is_newest(request))
        return;
    Rows rows;
    for (const auto &r : report::report_table_rows(std::move(entries))) {
        QStringList cells;
        for (const auto &c : r)
            cells.append(stored_text(c));
        rows.append(cells);
    }
    ui.reports->set_report_rows(new TableModel(std::move(rows)));
    ui.reports->set_report_worker_name(stored_text(worker_name));
}

void notify_events_stored(const Ui &ui)
{
    ui.window->close_download_dialog();
}

DbSink::DbSink(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
    : gate_(std::move(gate))
    , ui_(std::move(ui))
    , notice_(std::move(notice))
{
}

bool DbSink::post(std::function<void(const Ui &)> fn)
{
    return gate_->post([ui = ui_, fn = std::move(fn)] {
        if (const auto u = ui())
            fn(*u);
    });
}

bool DbSink::snapshot(const db::Snapshot &snapshot)
{
    // The event table is made here, on the worker's thread, from the worker's
    // own records, which never reach the UI thread; that only picks the rows
    // its filters show, and its table model shares the table's texts.
    auto events = std::make_shared<SnapshotEvents>(snapshot_events(snapshot, tables_));
    auto payload
        = std::make_shared<const db::Snapshot>(db::Snapshot { snapshot.names, snapshot.workers, snapshot.cards, {} });
    // After a whole reload every event record and row is new: the worker let
    // go of the old ones when it made this table, the window does when it
    // shows it, and the allocator keeps what they held unless asked. Not
    // after a change followed row by row, which frees a few chunks and must
    // stay a few milliseconds; nor after the first load, which replaced nothing.
    const std::uint64_t before = std::exchange(whole_reads_, snapshot.whole_reads);
    const bool reread = before != 0 && before != snapshot.whole_reads;
    return post([payload, events, reread](const Ui &ui) {
        apply_snapshot(ui, *payload, std::move(*events));
        if (reread)
            return_memory_after_frame();
        else
            postpone_memory_return();
    });
}

bool DbSink::devices(std::vector<db::DeviceEntry> devices)
{
    auto payload = std::make_shared<std::vector<db::DeviceEntry>>(std::move(devices));
    return post([payload](const Ui &ui) { apply_devices(ui, std::move(*payload)); });
}

bool DbSink::worker_tokens(std::vector<std::string> tokens, std::uint64_t request)
{
    auto payload = std::make_shared<std::vector<std::string>>(std::move(tokens));
    return post([payload, request](const Ui &ui) { apply_worker_tokens(ui, *payload, request); });
}

bool DbSink::report_table(std::vector<report::ReportEntry> entries, std::string worker_name, std::uint64_t request)
{
    auto payload = std::make_shared<std::vector<report::ReportEntry>>(std::move(entries));
    return post([payload, name = std::move(worker_name), request](
                    const Ui &ui) { apply_report_table(ui, std::move(*payload), name, request); });
}

bool DbSink::events_stored()
{
    return post([](const Ui &ui) { notify_events_stored(ui); });
}

bool DbSink::user_error(std::string text)
{
    return post([notice = notice_, text = stored_text(text)](const Ui &) {
        if (notice)
            notice(text);
    });
}

} // namespace shell
