// A copy of the event list read and dropped on another thread, as the window
// does with a snapshot, while the database worker goes on editing the list and
// writes into the chunks that copy let go of. Nothing but the chunks' own
// counts orders the reader's last reads before the worker's writes (the
// reader's progress is told by a relaxed counter), so a ThreadSanitizer build
// reports any hand-over that the counts do not order.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/records.h"

namespace {

db::EventRecord event(std::int64_t id, int minute)
{
    db::EventRecord e;
    e.id = id;
    e.occurred_at = fmt::format("2024-03-{:02}T{:02}:{:02}:00Z", 1 + minute / 1440 % 28, minute / 60 % 24, minute % 60);
    e.event_marker = id % 2 ? "Start" : "Stop";
    e.worker_name = fmt::format("Pracownik numer {}", id % 11);
    e.token = fmt::format("{:010X}", id * 7919);
    return e;
}

// What the reader makes of a list, and what the worker expects it to make:
// every row and its texts are read.
struct Digest {
    std::size_t rows = 0;
    std::uint64_t sum = 0;
    bool in_order = true;
    friend bool operator==(const Digest &, const Digest &) = default;
};

Digest digest(const db::EventList &list)
{
    Digest d;
    const db::EventRecord *was = nullptr;
    for (const auto &e : list) {
        ++d.rows;
        d.sum = d.sum * 31 + static_cast<std::uint64_t>(e.id);
        for (const std::string *text : { &e.occurred_at, &e.event_marker, &e.worker_name, &e.token }) {
            for (const char c : *text)
                d.sum = d.sum * 131 + static_cast<unsigned char>(c);
        }
        if (was && !db::comes_before(was->occurred_at, was->id, e.occurred_at, e.id))
            d.in_order = false;
        was = &e;
    }
    return d;
}

struct Handed {
    db::EventList list;
    Digest expected;
};

TEST(EventListThreads, ACopyDroppedOnAnotherThreadHandsItsChunksBackToTheWorker)
{
    constexpr int rounds = 600;
    std::atomic<Handed *> slot { nullptr };
    std::atomic<int> dropped { 0 }; // relaxed: it orders nothing
    std::atomic<bool> stop { false };
    std::atomic<int> changed_under_reader { 0 };

    std::thread reader([&] {
        for (;;) {
            Handed *h = slot.exchange(nullptr, std::memory_order_acquire);
            if (!h) {
                if (stop.load(std::memory_order_acquire))
                    return;
                std::this_thread::yield();
                continue;
            }
            if (!(digest(h->list) == h->expected))
                changed_under_reader.fetch_add(1, std::memory_order_relaxed);
            delete h;
            dropped.fetch_add(1, std::memory_order_relaxed);
        }
    });

    std::mt19937 random(5);
    std::int64_t next_id = 1;
    int oldest = 1'000'000;
    db::EventList list;
    for (int i = 0; i < 300; ++i)
        list.push_back(event(next_id++, --oldest));
    const auto insert_one = [&] {
        auto e = event(next_id++, oldest + static_cast<int>(random() % 400));
        list.insert(list.insertion_point(e.occurred_at, e.id), std::move(e));
    };
    const auto erase_one = [&] { list.erase(random() % list.size()); };

    // Chunks the worker wrote into after the reader let go of them, and how
    // many of them it kept in place rather than copied.
    int handed_back = 0, reused = 0;
    for (int round = 1; round <= rounds; ++round) {
        slot.store(new Handed { list, digest(list) }, std::memory_order_release);
        // While the reader may still hold the copy: each chunk edited is the
        // list's own copy of it, or, once dropped, the shared one written in place.
        insert_one();
        list.push_back(event(next_id++, --oldest));
        erase_one();

        // Once the copy is gone, every chunk of the list is the worker's alone.
        while (dropped.load(std::memory_order_relaxed) < round)
            std::this_thread::yield();
        std::vector<const db::EventList::Chunk *> was;
        for (std::size_t k = 0; k < list.chunk_count(); ++k)
            was.push_back(&list.chunk(k));
        if (round % 10 == 0) {
            const std::size_t rows = 200 + random() % 200;
            std::size_t i = 0;
            list.rewrite([&] { return i < rows; },
                [&](db::EventRecord &e) {
                    e = event(next_id++, oldest + static_cast<int>(rows - i));
                    ++i;
                });
            for (std::size_t k = 0; k < std::min(was.size(), list.chunk_count()); ++k) {
                ++handed_back;
                reused += &list.chunk(k) == was[k];
            }
        } else {
            // A row out of each chunk, the last first, so that the chunks before stay where they are.
            for (std::size_t k = list.chunk_count(); k-- > 0;) {
                if (list.chunk(k).size() < 2)
                    continue;
                const auto made = list.chunk_made(k);
                list.erase(list.chunk_start(k) + random() % list.chunk(k).size());
                ++handed_back;
                // In place, with a new mark: whoever saw the chunk before tells it changed.
                reused += &list.chunk(k) == was[k] && list.chunk_made(k) > made && list.chunk_erased_from(k) <= made;
            }
        }
        while (list.size() < 200)
            insert_one();
        while (list.size() > 450)
            erase_one();
    }
    stop.store(true, std::memory_order_release);
    reader.join();

    EXPECT_EQ(dropped.load(), rounds);
    EXPECT_EQ(changed_under_reader.load(), 0) << "a copy changed while another thread read it";
    EXPECT_GE(handed_back, rounds);
    EXPECT_EQ(reused, handed_back) << "a chunk the reader let go of is written in place";
    EXPECT_TRUE(digest(list).in_order);
}

} // namespace
