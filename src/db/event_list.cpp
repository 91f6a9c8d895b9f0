/*
 * Holds event rows in a sequence of chunks that can have other holders, with parallel vectors for
 * each chunk's first position and change marks. Reads find a row's chunk by binary search on the
 * positions, while single edits pass through own(), which copies a chunk held elsewhere and marks
 * it anew. insertion_point() and find() rely on rows sorted by comes_before(), an order that
 * insert() and push_back() leave to the caller. A bulk rewrite instead calls next_record() once
 * per row and then end_rewrite(), writing over old chunks nobody else holds.
 */
#include "db/records.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace db {
namespace {

std::atomic<std::uint64_t> made_count { 0 };
std::atomic<std::uint64_t> reused_count { 0 };

// Gives a mark that no other change in the process gets, in whatever list. Relaxed order is enough
// because only the number's uniqueness matters; it guards no other data.
std::uint64_t next_made()
{
    return made_count.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

std::uint64_t EventList::chunks_made()
{
    return made_count.load(std::memory_order_relaxed);
}

std::uint64_t EventList::chunks_reused()
{
    return reused_count.load(std::memory_order_relaxed);
}

EventList::EventList(std::vector<EventRecord> events)
{
    for (auto &e : events)
        push_back(std::move(e));
}

EventList::EventList(std::initializer_list<EventRecord> events)
{
    for (const auto &e : events)
        push_back(e);
}

EventList::EventList(EventList &&other) noexcept
    : chunks_(std::move(other.chunks_))
    , made_(std::move(other.made_))
    , erased_from_(std::move(other.erased_from_))
    , starts_(std::move(other.starts_))
    , size_(std::exchange(other.size_, 0))
{
    other.clear();
}

EventList &EventList::operator=(EventList &&other) noexcept
{
    // Without this test a self-move would end in other.clear() and empty the list.
    if (this != &other) {
        chunks_ = std::move(other.chunks_);
        made_ = std::move(other.made_);
        erased_from_ = std::move(other.erased_from_);
        starts_ = std::move(other.starts_);
        size_ = std::exchange(other.size_, 0);
        other.clear();
    }
    return *this;
}

std::size_t EventList::chunk_of(std::size_t i) const
{
    // The last chunk that starts at or before i.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), i);
    // With starts 0, 4 and 9, position 4 makes upper_bound stop at the 9, which gives chunk 1, the
    // one that begins there. On an empty list the subtraction would wrap round, so there must be a
    // chunk.
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

const EventRecord &EventList::operator[](std::size_t i) const
{
    const std::size_t k = chunk_of(i);
    return (*chunks_[k])[i - starts_[k]];
}

const EventRecord &EventList::at(std::size_t i) const
{
    if (i >= size_)
        throw std::out_of_range("EventList::at");
    return (*this)[i];
}

void EventList::push_back(EventRecord event)
{
    if (chunks_.empty() || chunks_.back()->size() >= chunk_rows) {
        Chunk rows;
        rows.reserve(chunk_rows);
        chunks_.emplace_back(std::move(rows));
        made_.push_back(0);
        erased_from_.push_back(0);
        starts_.push_back(size_);
    }
    own(chunks_.size() - 1).push_back(std::move(event));
    ++size_;
}

void EventList::clear()
{
    chunks_.clear();
    made_.clear();
    erased_from_.clear();
    starts_.clear();
    size_ = 0;
}

// Returns the next row to fill, which in a reused chunk still holds an old event, so the caller
// must set every field. A rewrite has to begin on a cleared list, as rows are written without
// own(). The reference is good only until the next call, since emplace_back() may move the rows.
EventRecord &EventList::next_record(Reuse &reuse)
{
    if (chunks_.empty() || reuse.row == chunk_rows) {
        // insert() lets a chunk grow to 2 * chunk_rows, so a reused one may hold old rows past
        // those written.
        if (!chunks_.empty())
            chunks_.back()->resize(reuse.row);
        Shared chunk;
        while (!chunk && reuse.next < reuse.chunks.size()) {
            auto &old = reuse.chunks[reuse.next++];
            // A chunk with another holder must not be written over, so it is let go and the next
            // one tried.
            if (old.sole()) {
                chunk = std::move(old);
                reused_count.fetch_add(1, std::memory_order_relaxed);
            } else {
                old.reset();
            }
        }
        if (!chunk) {
            Chunk rows;
            rows.reserve(chunk_rows);
            chunk = Shared(std::move(rows));
        }
        // Written over, it is a new chunk to whoever saw the old one.
        chunks_.push_back(std::move(chunk));
        made_.push_back(next_made());
        erased_from_.push_back(made_.back());
        starts_.push_back(size_);
        reuse.row = 0;
    }
    Chunk &c = *chunks_.back();
    if (reuse.row == c.size())
        c.emplace_back();
    return c[reuse.row++];
}

// Cuts off the old rows a reused last chunk still holds past the last one written; they would
// otherwise pass for events.
void EventList::end_rewrite(Reuse &reuse)
{
    if (!chunks_.empty())
        chunks_.back()->resize(reuse.row);
}

EventList::Chunk &EventList::own(std::size_t k)
{
    if (!chunks_[k].sole())
        chunks_[k] = Shared(*chunks_[k]);
    // Changed in place as well: whoever saw it holds it no longer and knows it by its mark.
    made_[k] = erased_from_[k] = next_made();
    return *chunks_[k];
}

void EventList::shift_starts(std::size_t k, std::ptrdiff_t rows)
{
    // Only the positions move: no chunk is read, so an edit costs little however many chunks follow.
    for (std::size_t j = k; j < starts_.size(); ++j)
        starts_[j] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts_[j]) + rows);
    size_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(size_) + rows);
}

std::size_t EventList::insertion_point(const std::string &occurred_at, std::int64_t id) const
{
    // The first chunk whose last row does not come before the event.
    const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Shared &c) {
        const EventRecord &last = c->back();
        return comes_before(last.occurred_at, last.id, occurred_at, id);
    });
    if (chunk == chunks_.end())
        return size_;
    const auto k = static_cast<std::size_t>(chunk - chunks_.begin());
    const auto row = std::partition_point((*chunk)->begin(), (*chunk)->end(),
        [&](const EventRecord &e) { return comes_before(e.occurred_at, e.id, occurred_at, id); });
    return starts_[k] + static_cast<std::size_t>(row - (*chunk)->begin());
}

// In a sorted list an equal event can only stand at its insertion point, so one comparison settles
// it; -1 means absent.
std::ptrdiff_t EventList::find(const std::string &occurred_at, std::int64_t id) const
{
    const std::size_t at = insertion_point(occurred_at, id);
    if (at < size_) {
        const EventRecord &e = (*this)[at];
        if (e.id == id && e.occurred_at == occurred_at)
            return static_cast<std::ptrdiff_t>(at);
    }
    return -1;
}

void EventList::insert(std::size_t pos, EventRecord event)
{
    if (pos >= size_) {
        // After the last row: into the last chunk while it has room.
        if (!chunks_.empty() && chunks_.back()->size() < 2 * chunk_rows) {
            own(chunks_.size() - 1).push_back(std::move(event));
            ++size_;
        } else {
            push_back(std::move(event));
        }
        return;
    }
    const std::size_t k = chunk_of(pos);
    Chunk &c = own(k);
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(pos - starts_[k]), std::move(event));
    // If chunk_rows were 4, a ninth row would split the chunk into 4 and 5 rows. The tail's start
    // is stored as 3 past the chunk's own, and shift_starts() below makes it 4.
    if (c.size() > 2 * chunk_rows) {
        // Split in two, so that an insert never copies more than a few chunks' rows.
        Shared tail(Chunk(std::make_move_iterator(c.begin() + static_cast<std::ptrdiff_t>(chunk_rows)),
            std::make_move_iterator(c.end())));
        c.resize(chunk_rows);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(tail));
        made_.insert(made_.begin() + static_cast<std::ptrdiff_t>(k) + 1, next_made());
        erased_from_.insert(erased_from_.begin() + static_cast<std::ptrdiff_t>(k) + 1, made_[k + 1]);
        // The tail starts where the first chunk_rows rows end; the new row is counted below.
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(k) + 1, starts_[k] + chunk_rows - 1);
    }
    shift_starts(k + 1, 1);
}

// Needs pos < size_. The chunk gets a new made_ mark but keeps erased_from_, which so names the
// last state from which erasures alone lead to the present one: marks 7 and 7 may become 8 and 7,
// then 9 and 7, until another edit through own() sets both alike.
void EventList::erase(std::size_t pos)
{
    const std::size_t k = chunk_of(pos);
    const std::uint64_t erased_from = erased_from_[k];
    Chunk &c = own(k);
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(pos - starts_[k]));
    erased_from_[k] = erased_from;
    // An empty chunk may not stay, because insertion_point() reads a chunk's last row.
    if (c.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(k));
        made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(k));
        erased_from_.erase(erased_from_.begin() + static_cast<std::ptrdiff_t>(k));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(k));
        shift_starts(k, -1);
    } else {
        shift_starts(k + 1, -1);
    }
}

// Compares row by row, since equal lists may be cut into chunks differently.
bool operator==(const EventList &a, const EventList &b)
{
    if (a.size_ != b.size_)
        return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

bool operator==(const EventList &a, const std::vector<EventRecord> &b)
{
    if (a.size_ != b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

} // namespace db
