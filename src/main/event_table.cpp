#include "main/event_table.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "stored_text.h"

namespace shell {
namespace {

bool is_system_event(const db::EventRecord &e)
{
    return e.event_type == "Date" || e.event_type == "PowerON";
}

// A date as a number in the order of `before`, for dates compared with a
// valid one (the table's): a month or day outside its range is clamped to a
// value beyond every valid one on that side.
std::int64_t day_key(const tlg::Date &d)
{
    return static_cast<std::int64_t>(d.year) * 4096 + std::clamp(d.month, 0, 31) * 128 + std::clamp(d.day, 0, 127);
}

bool ascii_minute_stamp(const std::string &at)
{
    return at.size() >= 16
        && std::all_of(at.begin(), at.begin() + 16, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString newest_text(const std::string *newest)
{
    if (!newest || newest->empty())
        return QString(QChar(0x2014));
    if (newest->size() < 16)
        return stored_text(*newest);
    const QString text = stored_text(*newest);
    return text.left(10) + QLatin1Char(' ') + text.mid(11, 5);
}

} // namespace

// Each distinct stored text converted once; its display text goes into the
// pool, which is copied before a text is added while a table holds it.
struct EventTableMaker::Texts {
    std::shared_ptr<EventTable::Pool> pool = std::make_shared<EventTable::Pool>();
    std::unordered_map<std::string, std::uint32_t> tokens, days, whole_cells, kinds, sources, names;
    // By the shown form, for names that are new as stored.
    std::unordered_map<std::string, std::uint32_t> shown_names;
    std::uint32_t no_card = 0;
    bool pool_shared = false;

    Texts() { no_card = add(QStringLiteral("--")); }
    EventTable::Pool &writable()
    {
        if (pool_shared) {
            pool = std::make_shared<EventTable::Pool>(*pool);
            pool_shared = false;
        }
        return *pool;
    }
    std::uint32_t add(QString text)
    {
        EventTable::Pool &p = writable();
        p.shaped.push_back(needs_shaping(text));
        p.texts.push_back(std::move(text));
        return static_cast<std::uint32_t>(p.texts.size() - 1);
    }
    template <typename Make>
    std::uint32_t get(std::unordered_map<std::string, std::uint32_t> &index, const std::string &key, Make make)
    {
        if (const auto found = index.find(key); found != index.end())
            return found->second;
        const std::uint32_t at = add(make());
        index.emplace(key, at);
        return at;
    }
    std::uint32_t worker(const std::string &name)
    {
        if (const auto found = names.find(name); found != names.end())
            return found->second;
        std::string shown = tlg::shown_text(name);
        if (const auto found = shown_names.find(shown); found != shown_names.end()) {
            names.emplace(name, found->second);
            return found->second;
        }
        const std::uint32_t text = add(stored_text(name));
        EventTable::Pool &p = writable();
        const auto at = static_cast<std::uint32_t>(p.shown_names.size());
        p.shown_names.push_back(shown);
        p.name_text.push_back(text);
        names.emplace(name, at);
        shown_names.emplace(std::move(shown), at);
        return at;
    }
    // The pool as a table holds it: later texts go into a copy.
    std::shared_ptr<const EventTable::Pool> share()
    {
        pool_shared = true;
        return pool;
    }
};

namespace {

// What a part counts of its rows, by card and by workers, and its newest stamp.
class PartCounts {
public:
    void add(const db::EventRecord &e, EventTable::Part &part)
    {
        if (e.card_id)
            ++by_card_[*e.card_id];
        ++by_workers_[{ e.worker_id, e.named_worker_id }];
        if (!e.occurred_at.empty() && part.newest < e.occurred_at)
            part.newest = e.occurred_at;
    }
    void done(EventTable::Part &part)
    {
        part.tally.by_card.assign(by_card_.begin(), by_card_.end());
        part.tally.by_workers.assign(by_workers_.begin(), by_workers_.end());
    }

private:
    std::unordered_map<std::int64_t, int> by_card_;
    std::map<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, int> by_workers_;
};

std::shared_ptr<const EventTable::Part> make_part(const db::EventList::Chunk &events, EventTableMaker::Texts &t)
{
    auto part = std::make_shared<EventTable::Part>();
    part->keys.reserve(events.size());
    part->entries.reserve(events.size());
    PartCounts counts;
    for (const auto &e : events) {
        EventTable::Key key {};
        key.day = static_cast<std::int32_t>(day_key(event_date(e.occurred_at)));
        key.model_number = e.model_number;
        key.system = is_system_event(e);
        key.worker = t.worker(e.worker_name);
        EventTable::Entry entry {};
        entry.id = e.id;
        entry.token = e.token.empty() || e.token == "0000000000"
            ? t.no_card
            : t.get(t.tokens, e.token, [&] { return stored_text(e.token); });
        // The day part "WT 2024-03-05 " is shared by the day's events; the
        // minute is kept beside it. Other stamps keep their whole cell.
        entry.whole_when = !ascii_minute_stamp(e.occurred_at);
        if (entry.whole_when) {
            entry.when = t.get(t.whole_cells, e.occurred_at, [&] { return event_date_cell(e.occurred_at); });
        } else {
            const std::string &at = e.occurred_at;
            entry.when = t.get(t.days, at.substr(0, 10), [&] {
                return stored_text(tlg::weekday_abbrev(at)) + QLatin1Char(' ') + QLatin1String(at.data(), 10)
                    + QLatin1Char(' ');
            });
            std::copy_n(at.data() + 11, 5, entry.minute);
        }
        entry.kind = t.get(t.kinds, e.event_type + '\0' + e.event_marker,
            [&] { return event_kind_text(e.event_type, e.event_marker); });
        entry.source = t.get(t.sources, e.event_source, [&] { return event_source_text(e.event_source); });
        part->keys.push_back(key);
        part->entries.push_back(entry);
        counts.add(e, *part);
    }
    counts.done(*part);
    return part;
}

// The part of a chunk that holds the rows of an older one less some (a card's or a
// worker's events deleted: they lie in every chunk), from that chunk's part, whose texts
// the pool still holds; none when the part lacks a row. The rows are the older chunk's,
// unchanged (EventList::chunk_erased_from), so a row is the one of its id.
std::shared_ptr<const EventTable::Part> part_without_rows(
    const db::EventList::Chunk &events, const EventTable::Part &made)
{
    if (events.size() >= made.entries.size())
        return nullptr;
    auto part = std::make_shared<EventTable::Part>();
    part->keys.reserve(events.size());
    part->entries.reserve(events.size());
    PartCounts counts;
    std::size_t p = 0;
    for (const auto &e : events) {
        while (p < made.entries.size() && made.entries[p].id != e.id)
            ++p;
        if (p == made.entries.size())
            return nullptr;
        part->keys.push_back(made.keys[p]);
        part->entries.push_back(made.entries[p]);
        counts.add(e, *part);
        ++p;
    }
    counts.done(*part);
    return part;
}

} // namespace

void add_tally(const EventTable::Tally &tally, int sign, CardTotals &cards, WorkerPairTotals &workers)
{
    for (const auto &[card, n] : tally.by_card) {
        if ((cards[card] += sign * n) == 0)
            cards.erase(card);
    }
    for (const auto &[pair, n] : tally.by_workers) {
        if ((workers[pair] += sign * n) == 0)
            workers.erase(pair);
    }
}

std::shared_ptr<const EventTable> EventTableMaker::make(const db::EventList &events)
{
    const std::size_t old_count = made_.size();
    std::vector<bool> kept(old_count);
    std::vector<std::shared_ptr<const EventTable::Part>> parts(events.chunk_count());
    // The chunks both lists have stand in the same order in each; a chunk made
    // since the last table is new. Only a list of another origin needs a lookup.
    bool in_order = true;
    for (std::size_t k = 0, j = 0; k < events.chunk_count() && in_order; ++k) {
        if (events.chunk_made(k) >= chunks_made_)
            continue;
        while (j < old_count && made_[j] != events.chunk_made(k))
            ++j;
        in_order = j < old_count;
        if (in_order) {
            parts[k] = table_->parts_[j];
            kept[j++] = true;
        }
    }
    if (!in_order) {
        std::fill(parts.begin(), parts.end(), nullptr);
        std::fill(kept.begin(), kept.end(), false);
        std::unordered_map<std::uint64_t, std::size_t> part_of_chunk;
        for (std::size_t j = 0; j < old_count; ++j)
            part_of_chunk.emplace(made_[j], j);
        for (std::size_t k = 0; k < events.chunk_count(); ++k) {
            if (const auto found = part_of_chunk.find(events.chunk_made(k)); found != part_of_chunk.end()) {
                parts[k] = table_->parts_[found->second];
                kept[found->second] = true;
            }
        }
    }
    // A new chunk that holds the rows of an old one not kept, less some, takes that one's rows.
    std::vector<bool> derived(parts.size());
    bool any_derived = false;
    std::unordered_map<std::uint64_t, std::size_t> erased_from;
    for (std::size_t j = 0; j < old_count; ++j) {
        if (!kept[j])
            erased_from.emplace(erased_from_[j], j);
    }
    for (std::size_t k = 0; k < parts.size() && !erased_from.empty(); ++k) {
        if (parts[k])
            continue;
        const auto found = erased_from.find(events.chunk_erased_from(k));
        if (found == erased_from.end())
            continue;
        if (auto part = part_without_rows(events.chunk(k), *table_->parts_[found->second])) {
            parts[k] = std::move(part);
            derived[k] = any_derived = true;
        }
    }
    // Nothing shared: the texts start again, so that texts no row shows do not pile up.
    if (!any_derived && std::find(kept.begin(), kept.end(), true) == kept.end()) {
        texts_ = std::make_shared<Texts>();
        card_totals_.clear();
        worker_totals_.clear();
    } else {
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (!kept[j])
                add_tally(table_->parts_[j]->tally, -1, card_totals_, worker_totals_);
        }
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!parts[k])
            parts[k] = make_part(events.chunk(k), *texts_);
        else if (!derived[k])
            continue;
        add_tally(parts[k]->tally, 1, card_totals_, worker_totals_);
    }

    auto table = std::shared_ptr<EventTable>(new EventTable());
    table->parts_ = std::move(parts);
    table->starts_.reserve(table->parts_.size());
    const std::string *newest = nullptr;
    for (const auto &part : table->parts_) {
        table->starts_.push_back(table->rows_);
        table->rows_ += part->keys.size();
        if (!part->newest.empty() && (!newest || *newest < part->newest))
            newest = &part->newest;
    }
    table->last_event_text_ = newest_text(newest);
    const std::size_t blocks = (table->rows_ >> EventTable::block_bits) + 1;
    table->part_at_block_.reserve(blocks);
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t row = b << EventTable::block_bits;
        while (at + 1 < table->starts_.size() && table->starts_[at + 1] <= row)
            ++at;
        table->part_at_block_.push_back(at);
    }
    table->pool_ = texts_->share();

    made_.resize(events.chunk_count());
    erased_from_.resize(events.chunk_count());
    for (std::size_t k = 0; k < events.chunk_count(); ++k) {
        made_[k] = events.chunk_made(k);
        erased_from_[k] = events.chunk_erased_from(k);
    }
    chunks_made_ = db::EventList::chunks_made();
    table_ = table;
    return table;
}

EventTable::EventTable(const db::EventList &events)
{
    EventTableMaker maker;
    *this = *maker.make(events);
}

std::pair<const EventTable::Part *, std::size_t> EventTable::locate(std::size_t row) const
{
    std::size_t k = part_at_block_[row >> block_bits];
    while (k + 1 < starts_.size() && starts_[k + 1] <= row)
        ++k;
    return { parts_[k].get(), row - starts_[k] };
}

std::pair<std::optional<std::uint32_t>, std::string_view> EventTable::sort_text(std::size_t row, int column) const
{
    const auto [part, i] = locate(row);
    const Entry &e = part->entries[i];
    switch (column) {
    case 0:
        return { pool_->name_text[part->keys[i].worker], {} };
    case 1:
        return { e.token, {} };
    case 2:
        return { e.when, e.whole_when ? std::string_view() : std::string_view(e.minute, 5) };
    case 3:
        return { e.kind, {} };
    case 4:
        return { e.source, {} };
    default:
        return { std::nullopt, {} };
    }
}

std::optional<std::uint32_t> EventTable::text_index(std::size_t row, int column) const
{
    const auto [part, i] = locate(row);
    const Entry &e = part->entries[i];
    switch (column) {
    case 0:
        return pool_->name_text[part->keys[i].worker];
    case 1:
        return e.token;
    case 2:
        return e.when;
    case 3:
        return e.kind;
    case 4:
        return e.source;
    default:
        return std::nullopt;
    }
}

std::string_view EventTable::minute_after(std::size_t row, int column) const
{
    if (column != 2)
        return {};
    const auto [part, i] = locate(row);
    const Entry &e = part->entries[i];
    return e.whole_when ? std::string_view() : std::string_view(e.minute, 5);
}

QString EventTable::cell(std::size_t row, int column) const
{
    const auto [part, i] = locate(row);
    const Entry &e = part->entries[i];
    if (column == 5)
        return QString::number(e.id);
    const auto text = text_index(row, column);
    if (!text)
        return {};
    if (column == 2 && !e.whole_when)
        return pool_->texts[*text] + QLatin1String(e.minute, 5);
    return pool_->texts[*text];
}

bool EventTable::shaped(std::size_t row, int column) const
{
    // The minute after a day part is ASCII; the id is digits.
    const auto text = text_index(row, column);
    return text && pool_->shaped[*text];
}

QStringList EventTable::row(std::size_t row) const
{
    QStringList cells;
    cells.reserve(6);
    for (int c = 0; c < 6; ++c)
        cells.append(cell(row, c));
    return cells;
}

std::vector<std::uint32_t> EventTable::select(const EventFilters &f) const
{
    const bool any_worker = f.worker_name.isEmpty() || f.worker_name == QLatin1String(all_workers);
    // The one shown name equal to the filter's; none matches when no name is.
    std::uint32_t worker = UINT32_MAX;
    if (!any_worker) {
        const QByteArray wanted = f.worker_name.toUtf8();
        const auto &names = pool_->shown_names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (wanted == QByteArray::fromRawData(names[i].data(), static_cast<qsizetype>(names[i].size())))
                worker = static_cast<std::uint32_t>(i);
        }
    }
    const bool by_worker = f.kind_index != 1 && !any_worker;
    const bool by_kind = f.kind_index == 0 || f.kind_index == 1;
    const bool system_wanted = f.kind_index == 1;
    const std::int64_t from = day_key(f.from), to = day_key(f.to);
    const bool by_device = f.device_type != 0;
    // Every index is written and kept or overwritten by the next one: system
    // events and workers come in no order, so a branch per row would mostly
    // be mispredicted.
    std::vector<std::uint32_t> shown(rows_);
    std::uint32_t *out = shown.data();
    std::size_t n = 0;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        const auto &keys = parts_[k]->keys;
        const auto start = static_cast<std::uint32_t>(starts_[k]);
        // Each part is an allocation of its own: the next one's keys are
        // asked for while this one's are read.
        if (k + 2 < parts_.size())
            __builtin_prefetch(parts_[k + 2].get());
        if (k + 1 < parts_.size()) {
            const auto &next = parts_[k + 1]->keys;
            const char *from_byte = reinterpret_cast<const char *>(next.data());
            const std::size_t bytes = next.size() * sizeof(Key);
            for (std::size_t b = 0; b < bytes; b += 64)
                __builtin_prefetch(from_byte + b);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Key &key = keys[i];
            const auto kept = static_cast<unsigned>(key.day >= from) & static_cast<unsigned>(key.day <= to)
                & static_cast<unsigned>(!by_kind || static_cast<bool>(key.system) == system_wanted)
                & static_cast<unsigned>(!by_worker || key.worker == worker)
                & static_cast<unsigned>(!by_device || key.model_number == f.device_type);
            out[n] = start + static_cast<std::uint32_t>(i);
            n += kept;
        }
    }
    shown.resize(n);
    return shown;
}

} // namespace shell
