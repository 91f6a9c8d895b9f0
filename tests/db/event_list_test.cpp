// The chunked event list against a plain vector doing the same edits, and
// the copies taken on the way, which no later edit may change.

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/records.h"

namespace {

db::EventRecord event(std::int64_t id, int minute)
{
    db::EventRecord e;
    e.id = id;
    e.occurred_at = fmt::format("2024-03-05T{:02}:{:02}:00Z", minute / 60 % 24, minute % 60);
    e.worker_name = fmt::format("Pracownik {}", id % 7);
    return e;
}

bool in_order(const db::EventList &list)
{
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (!db::comes_before(list[i - 1].occurred_at, list[i - 1].id, list[i].occurred_at, list[i].id))
            return false;
    }
    return true;
}

TEST(EventList, EditsKeepTheOrderAndLeaveEarlierCopiesAsTheyWere)
{
    for (const unsigned seed : { 1u, 7u, 42u }) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        db::EventList list;
        std::vector<db::EventRecord> model;
        std::vector<std::pair<db::EventList, std::vector<db::EventRecord>>> copies;
        std::int64_t next_id = 1;
        for (int step = 0; step < 3000; ++step) {
            const bool grow = model.size() < 50 || random() % 3 != 0;
            if (grow) {
                // Many events of one minute, so that the id decides among them.
                auto e = event(next_id++, static_cast<int>(random() % 200));
                const auto at = list.insertion_point(e.occurred_at, e.id);
                const auto in_model = std::partition_point(model.begin(), model.end(),
                    [&](const auto &m) { return db::comes_before(m.occurred_at, m.id, e.occurred_at, e.id); });
                ASSERT_EQ(at, static_cast<std::size_t>(in_model - model.begin()));
                model.insert(in_model, e);
                list.insert(at, std::move(e));
            } else {
                const auto k = random() % model.size();
                const auto found = list.find(model[k].occurred_at, model[k].id);
                ASSERT_EQ(found, static_cast<std::ptrdiff_t>(k));
                list.erase(k);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
            }
            ASSERT_EQ(list.size(), model.size());
            if (step % 250 == 0)
                copies.emplace_back(list, model);
        }
        EXPECT_TRUE(list == model);
        EXPECT_TRUE(in_order(list));
        EXPECT_EQ(list.find("2024-03-05T23:59:00Z", next_id), -1) << "an event the list does not hold";
        for (const auto &[copy, then] : copies)
            EXPECT_TRUE(copy == then);
        // Chunks stay small enough that an edit copies little.
        for (std::size_t k = 0; k < list.chunk_count(); ++k)
            EXPECT_LE(list.chunk(k).size(), 2 * db::EventList::chunk_rows);
    }
}

TEST(EventList, ACopySharesEveryChunkUntilOneIsEdited)
{
    db::EventList list;
    for (int i = 0; i < 1000; ++i)
        list.push_back(event(i + 1, 1000 - i));
    const db::EventList copy = list;
    ASSERT_EQ(copy.chunk_count(), list.chunk_count());
    list.erase(500);
    std::size_t shared = 0;
    for (std::size_t k = 0; k < list.chunk_count(); ++k)
        shared += &list.chunk(k) == &copy.chunk(k);
    EXPECT_EQ(shared, list.chunk_count() - 1) << "only the chunk of the erased row is copied";
    EXPECT_EQ(copy.size(), 1000u);
    EXPECT_EQ(copy[500].id, 501);
    EXPECT_EQ(list[500].id, 502);
}

// What a reader that keeps no chunk knows a chunk by: its mark, new after any
// change, in place or in a copy, and the mark of the rows it was erased from.
TEST(EventList, AnEditGivesTheChunkANewMarkAndAnEraseKeepsTheMarkItWasErasedFrom)
{
    struct Case {
        const char *what;
        bool copied; // another list shares the chunks
        void (*edit)(db::EventList &);
        bool only_erased;
    } cases[] = {
        { "a row erased from a shared chunk", true, [](db::EventList &l) { l.erase(300); }, true },
        { "a row erased from the list's own chunk", false, [](db::EventList &l) { l.erase(300); }, true },
        { "two rows erased", false,
            [](db::EventList &l) {
                l.erase(300);
                l.erase(260);
            },
            true },
        { "a row inserted", false, [](db::EventList &l) { l.insert(300, event(5000, 0)); }, false },
        { "a row erased, then one inserted", true,
            [](db::EventList &l) {
                l.erase(300);
                l.insert(300, event(5000, 0));
            },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::EventList list;
        for (int i = 0; i < 1000; ++i)
            list.push_back(event(i + 1, 1000 - i));
        const db::EventList copy = c.copied ? list : db::EventList();
        std::vector<std::uint64_t> made;
        for (std::size_t k = 0; k < list.chunk_count(); ++k) {
            made.push_back(list.chunk_made(k));
            EXPECT_EQ(list.chunk_erased_from(k), made[k]) << "chunk " << k << " is as it was made";
        }
        const auto *edited = &list.chunk(2);
        const std::uint64_t made_before = db::EventList::chunks_made();
        c.edit(list);

        ASSERT_EQ(list.chunk_count(), made.size());
        for (std::size_t k = 0; k < list.chunk_count(); ++k) {
            if (k != 2) {
                EXPECT_EQ(list.chunk_made(k), made[k]) << "chunk " << k << " kept its rows";
            }
        }
        EXPECT_GE(list.chunk_made(2), made_before);
        EXPECT_EQ(list.chunk_erased_from(2), c.only_erased ? made[2] : list.chunk_made(2));
        EXPECT_EQ(&list.chunk(2) == edited, !c.copied) << "written in place only when no other list holds it";
        if (c.copied) {
            EXPECT_EQ(copy.chunk_made(2), made[2]);
        }
    }
}

// A reload written over a list: its own chunks reused in place, whatever
// their size after edits, those a copy holds left to the copy; the copy, the
// rows and the chunks' marks as new as a fresh list of the same rows has them.
TEST(EventList, ARewriteReusesOnlyTheChunksNoCopyHolds)
{
    struct Case {
        const char *what;
        int rows_before, rows_after;
    } cases[] = { { "as many rows", 1000, 1000 }, { "fewer", 1000, 130 }, { "more", 300, 1000 }, { "none", 500, 0 },
        { "into an empty list", 0, 300 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::EventList list;
        for (int i = 0; i < c.rows_before; ++i)
            list.push_back(event(i + 1, 100000 - i));
        // Chunks of other sizes: one grown by inserts, one shrunk by erases.
        for (int i = 0; i < 150 && c.rows_before > 0; ++i)
            list.insert(1, event(5000 + i, 100000));
        for (int i = 0; i < 100 && list.size() > 400; ++i)
            list.erase(300);
        db::EventList copy;
        if (list.chunk_count() > 2) {
            // A copy shares every chunk; its own edit then leaves it the only holder of chunk 1.
            copy = list;
            copy.erase(copy.chunk_start(1));
        }
        const std::vector<db::EventRecord> copy_rows(copy.begin(), copy.end());
        // Held by no copy, the first chunk is the first one written.
        const auto *own_first = copy.empty() && !list.empty() ? &list.chunk(0) : nullptr;
        std::vector<const db::EventList::Chunk *> held_by_copy;
        for (std::size_t k = 0; k < copy.chunk_count(); ++k)
            held_by_copy.push_back(&copy.chunk(k));
        std::vector<db::EventRecord> rows;
        for (int i = 0; i < c.rows_after; ++i) {
            auto e = event(i + 1, 200000 - i);
            e.token = i % 2 ? "00000000AB" : "";
            rows.push_back(e);
        }
        const std::uint64_t made_before = db::EventList::chunks_made();
        std::size_t next = 0;
        list.rewrite([&] { return next < rows.size(); }, [&](db::EventRecord &e) { e = rows[next++]; });

        EXPECT_TRUE(list == rows);
        EXPECT_EQ(list.chunk_count(), db::EventList(rows).chunk_count());
        for (std::size_t k = 0; k < list.chunk_count(); ++k) {
            EXPECT_GE(list.chunk_made(k), made_before) << "chunk " << k << " is new to whoever saw the old one";
            EXPECT_EQ(list.chunk_start(k), k * db::EventList::chunk_rows);
            EXPECT_EQ(std::count(held_by_copy.begin(), held_by_copy.end(), &list.chunk(k)), 0)
                << "chunk " << k << " is the copy's";
        }
        EXPECT_TRUE(copy == copy_rows);
        if (own_first && !rows.empty()) {
            EXPECT_EQ(&list.chunk(0), own_first) << "the list's own chunk is reused";
        }
    }
    // A row that cannot be read leaves nothing of the rewrite.
    db::EventList list { event(1, 10), event(2, 9) };
    int left = 5;
    EXPECT_THROW(list.rewrite([&] { return true; },
                     [&](db::EventRecord &e) {
                         if (--left == 0)
                             throw std::runtime_error("a column of another kind");
                         e = event(left, left);
                     }),
        std::runtime_error);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.chunk_count(), 0u);
}

} // namespace
