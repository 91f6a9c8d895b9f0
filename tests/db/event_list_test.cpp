// The chunked event list against a plain vector doing the same edits, and
// the copies taken on the way, which no later edit may change.

#include <algorithm>
#include <random>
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

} // namespace
