#pragma once
// Included by db/records.h, after EventRecord.
// The events of a snapshot, newest first, kept in chunks that copies share: a
// copy of the list costs a pointer per chunk, and a change copies only the
// chunks it touches, so a copy is never changed under whoever holds it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace db {

// The loaders' order: newest first, events of one moment by id.
inline bool comes_before(const std::string &at_a, std::int64_t id_a, const std::string &at_b, std::int64_t id_b)
{
    const int c = at_a.compare(at_b);
    return c != 0 ? c > 0 : id_a < id_b;
}

class EventList {
public:
    using Chunk = std::vector<EventRecord>;
    // Rows of a chunk made by appending; an insert splits a chunk of twice as many.
    static constexpr std::size_t chunk_rows = 128;

    EventList() = default;
    EventList(const EventList &) = default;
    EventList &operator=(const EventList &) = default;
    // The list moved from is left empty.
    EventList(EventList &&other) noexcept;
    EventList &operator=(EventList &&other) noexcept;
    EventList(std::vector<EventRecord> events); // NOLINT: a vector reads as a list
    EventList(std::initializer_list<EventRecord> events);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const EventRecord &operator[](std::size_t i) const;
    const EventRecord &at(std::size_t i) const;
    const EventRecord &front() const { return (*this)[0]; }
    const EventRecord &back() const { return (*this)[size_ - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = EventRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const EventRecord *;
        using reference = const EventRecord &;
        const_iterator() = default;
        const_iterator(const EventList *list, std::size_t i)
            : list_(list)
            , i_(i)
        {
        }
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        reference operator[](difference_type n) const { return (*list_)[i_ + static_cast<std::size_t>(n)]; }
        const_iterator &operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto was = *this;
            ++i_;
            return was;
        }
        const_iterator &operator--()
        {
            --i_;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto was = *this;
            --i_;
            return was;
        }
        const_iterator &operator+=(difference_type n)
        {
            i_ = static_cast<std::size_t>(static_cast<difference_type>(i_) + n);
            return *this;
        }
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.i_ <=> b.i_; }

    private:
        const EventList *list_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size_ }; }

    void push_back(EventRecord event);
    void clear();
    // The list made anew from rows given in order: while `more()` holds,
    // `set(record)` writes the next one over the record that stands there. A
    // chunk no other list holds is written over in place, so a reload of the
    // rows takes no new memory for them or their texts. A throw leaves the list empty.
    template <typename More, typename Set> void rewrite(More more, Set set);

    // The chunks as they stand; a chunk that two lists hold is the same object.
    std::size_t chunk_count() const { return chunks_.size(); }
    const Chunk &chunk(std::size_t k) const { return *chunks_[k]; }
    // When chunk `k`'s rows became what they are, by a count that every new or
    // changed chunk of any list takes the next value of: a chunk made after a
    // count was read is new, and one that kept its mark kept its rows, so a
    // reader need not hold a chunk to tell it again.
    std::uint64_t chunk_made(std::size_t k) const { return made_[k]; }
    static std::uint64_t chunks_made();
    // The mark of the chunk whose rows chunk `k` holds less some erased ones,
    // the others unchanged; chunk_made(k) when nothing else was done to it.
    std::uint64_t chunk_erased_from(std::size_t k) const { return erased_from_[k]; }
    // Chunks that rewrites wrote over in place rather than made anew, in every list.
    static std::uint64_t chunks_reused();
    // The position of a chunk's first row.
    std::size_t chunk_start(std::size_t k) const { return starts_[k]; }
    // The chunk that holds row `i`.
    std::size_t chunk_of(std::size_t i) const;

    // The position of the event with this moment and id, if the list holds it.
    std::ptrdiff_t find(const std::string &occurred_at, std::int64_t id) const;
    // Where an event with this moment and id goes in the list's order.
    std::size_t insertion_point(const std::string &occurred_at, std::int64_t id) const;
    void insert(std::size_t pos, EventRecord event);
    void erase(std::size_t pos);

    friend bool operator==(const EventList &a, const EventList &b);
    friend bool operator==(const EventList &a, const std::vector<EventRecord> &b);

private:
    // A chunk and the number of lists that hold it. The worker writes into a
    // chunk in place once it is the only holder, and the other holders may
    // have read it on another thread just before they let it go: their
    // release decrements, read by the acquire in `sole()`, order those reads
    // before the writes (every decrement is a read-modify-write, so the one
    // load reads the last of them and synchronizes with all). A relaxed
    // count, as shared_ptr's use_count() is, would leave that a data race.
    class Shared {
    public:
        Shared() = default;
        explicit Shared(Chunk rows)
            : node_(new Node { { 1 }, std::move(rows) })
        {
        }
        // Relaxed: the copy is made by a holder, so the chunk stays alive, and
        // it reaches another thread only through something that synchronizes.
        Shared(const Shared &other) noexcept
            : node_(other.node_)
        {
            if (node_)
                node_->holders.fetch_add(1, std::memory_order_relaxed);
        }
        Shared(Shared &&other) noexcept
            : node_(std::exchange(other.node_, nullptr))
        {
        }
        Shared &operator=(Shared other) noexcept
        {
            std::swap(node_, other.node_);
            return *this;
        }
        ~Shared() { reset(); }
        // Release for the reads this holder made; acquire for the one that
        // deletes the chunk after every other holder's reads.
        void reset() noexcept
        {
            if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete node_;
            node_ = nullptr;
        }
        // A count of one cannot grow meanwhile: only the one holder could copy it.
        bool sole() const noexcept { return node_->holders.load(std::memory_order_acquire) == 1; }
        Chunk &operator*() const noexcept { return node_->rows; }
        Chunk *operator->() const noexcept { return &node_->rows; }
        explicit operator bool() const noexcept { return node_ != nullptr; }

    private:
        struct Node {
            std::atomic<std::size_t> holders;
            Chunk rows;
        };
        Node *node_ = nullptr;
    };

    // For rewrite: the chunks taken out, and a record to write at the end
    // of the list, in the next of them that no other list holds when the last one is full.
    struct Reuse {
        std::vector<Shared> chunks;
        std::size_t next = 0;
        std::size_t row = 0; // records of the last chunk written
    };
    EventRecord &next_record(Reuse &reuse);
    void end_rewrite(Reuse &reuse);

    // The chunk `k`, copied first when another list shares it, with a new mark.
    Chunk &own(std::size_t k);
    // The chunks from `k` on start `rows` later (earlier, when negative); the list holds as many more.
    void shift_starts(std::size_t k, std::ptrdiff_t rows);

    std::vector<Shared> chunks_;
    std::vector<std::uint64_t> made_;
    std::vector<std::uint64_t> erased_from_;
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
};

template <typename More, typename Set> void EventList::rewrite(More more, Set set)
{
    Reuse reuse { std::move(chunks_) };
    clear();
    try {
        while (more()) {
            set(next_record(reuse));
            ++size_;
        }
    } catch (...) {
        clear();
        throw;
    }
    end_rewrite(reuse);
}

} // namespace db
