/*
 * Compares downloaded device records with the stored events, and moves the id counter of the cards
 * table ahead by a whole batch. The comparison groups the records by card token, reads that card's
 * events within the group's span of moments and looks them up in a hash table: one range read for
 * a card instead of a query for a record. Its keys are views into the records and into SQLite's
 * row memory, so neither may change while they are in use. Database failures leave as
 * SQLite::Exception.
 */
#include "db/download_store.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace db {
namespace {

// A record's moment, kind and action; the texts are the records'.
struct Key {
    std::string_view occurred_at, kind, action;
    bool operator==(const Key &) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key &k) const
    {
        // The multipliers keep the fields apart: with a bare XOR, an equal kind and action would
        // cancel out to 0.
        const std::hash<std::string_view> h;
        return h(k.occurred_at) ^ (h(k.kind) * 31) ^ (h(k.action) * 1000003);
    }
};

std::string_view text_at(sqlite3_stmt *q, int i)
{
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its size. NULL gives an empty view. The view lasts until the statement is stepped, reset or
    // finalized.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(q, i));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(q, i))) : std::string_view();
}

// A value the store compares with a text equals it only when it is a text.
bool is_text(sqlite3_stmt *q, int i)
{
    return sqlite3_column_type(q, i) == SQLITE_TEXT;
}

// A statement read with the library's own calls: a download's every held record is one row.
class RawQuery {
public:
    RawQuery(SQLite::Database &db, const char *sql)
        : db_(db.getHandle())
    {
        check(sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr));
    }
    ~RawQuery() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;
    sqlite3_stmt *get() const { return stmt_; }
    // The result is not checked: it repeats the error of the last step, which step() has already
    // thrown. Bound values survive a reset.
    void reset() { sqlite3_reset(stmt_); }
    void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, std::string_view text)
    {
        // SQLite takes its own copy, so the view need not outlive the call.
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(db_, rc);
        return false;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(db_, rc);
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace

void mark_held_records(
    SQLite::Database &db, const std::vector<tlg::DeviceEventRow> &records, std::size_t from, std::vector<char> &held)
{
    // Cleared first, so that the early return below leaves the batch marked as not held. Entries
    // before `from` keep their marks; `held` needs an entry for each record.
    std::fill(held.begin() + static_cast<std::ptrdiff_t>(from), held.end(), 0);
    {
        // SQLite adds a table's row here at its first AUTOINCREMENT insert, so fewer than two
        // names is taken to mean there is nothing to compare with.
        SQLite::Statement sequences(
            db, "SELECT count(DISTINCT name) FROM sqlite_sequence WHERE name IN ('cards', 'events')");
        if (!sequences.executeStep() || sequences.getColumn(0).getInt64() != 2)
            return;
    }
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_token;
    for (std::size_t i = from; i < records.size(); ++i)
        by_token[records[i].token].push_back(i);

    SQLite::Statement card_lookup(db, "SELECT id FROM cards WHERE token = ?1 LIMIT 1");
    // Read from the events key alone: card, moment, kind, action and origin are its columns.
    RawQuery stored(db,
        "SELECT occurred_at, event_type, event_marker FROM events WHERE card_id = ?1 AND occurred_at >= ?2 AND "
        "occurred_at <= ?3 AND event_source IN ('USB', 'DELETED')");
    // A multimap, because a download may repeat a record: two equal ones share a key, and one
    // stored event marks both.
    std::unordered_multimap<Key, std::size_t, KeyHash> wanted;
    for (const auto &[token, indices] : by_token) {
        card_lookup.reset();
        card_lookup.bind(1, std::string(token));
        if (!card_lookup.executeStep())
            continue; // a new card holds nothing yet
        const std::int64_t card = card_lookup.getColumn(0).getInt64();
        card_lookup.reset();
        wanted.clear();
        // The span only narrows the read: records at 08:00, 12:00 and 09:30 fetch the events from
        // 08:00 to 12:00, and the exact match is made on the key.
        std::string_view first = records[indices.front()].occurred_at, last = first;
        for (const std::size_t i : indices) {
            const auto &r = records[i];
            wanted.emplace(Key { r.occurred_at, r.kind, r.action }, i);
            first = std::min(first, std::string_view(r.occurred_at));
            last = std::max(last, std::string_view(r.occurred_at));
        }
        stored.reset();
        stored.bind(1, card);
        stored.bind(2, first);
        stored.bind(3, last);
        sqlite3_stmt *q = stored.get();
        while (stored.step()) {
            // The types are checked before text_at, which may convert a value and make its type
            // unreliable.
            if (!is_text(q, 0) || !is_text(q, 1) || !is_text(q, 2))
                continue;
            const auto [begin, end] = wanted.equal_range(Key { text_at(q, 0), text_at(q, 1), text_at(q, 2) });
            for (auto it = begin; it != end; ++it)
                held[it->second] = 1;
        }
        stored.reset();
    }
}

CardSequence::CardSequence(SQLite::Database &db)
    : row_(db, "SELECT rowid, seq FROM sqlite_sequence WHERE name = 'cards' ORDER BY rowid LIMIT 1")
    , highest_(db, "SELECT max(rowid) FROM cards")
    , set_(db, "UPDATE sqlite_sequence SET seq = ?2 WHERE rowid = ?1")
    , add_(db, "INSERT INTO sqlite_sequence (name, seq) VALUES ('cards', ?1)")
{
}

// Leaves the counter as if `creates` cards had been inserted: with seq 10, highest id 12 and 3
// creates it becomes 15, which covers ids 13 to 15.
void CardSequence::advance(std::int64_t creates)
{
    if (creates <= 0)
        return;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::optional<std::int64_t> row;
    std::int64_t seq = 0; // no row: SQLite starts from 0 and adds the row
    row_.reset();
    if (row_.executeStep()) {
        row = row_.getColumn(0).getInt64();
        seq = row_.getColumn(1).getInt64();
    }
    row_.reset();
    highest_.reset();
    highest_.executeStep();
    const auto top = highest_.getColumn(0);
    // max() over an empty table still gives one row, holding NULL. It is read before the reset,
    // which ends the row.
    const bool none = top.isNull();
    const std::int64_t highest = none ? 0 : top.getInt64();
    highest_.reset();
    // SQLite refuses a create while the sequence, or the highest id, is the largest rowid; the
    // first creates may take the sequence there for a later one.
    const std::int64_t base = std::max(seq, highest);
    // Compared by subtraction, as base + creates could overflow: with base two below the largest,
    // 2 creates pass and 3 throw. A negative base skips the test, since there the subtraction
    // would overflow and the sum cannot.
    if (seq == largest || (!none && highest == largest) || (base >= 0 && creates > largest - base))
        throw SQLite::Exception(sqlite3_errstr(SQLITE_FULL), SQLITE_FULL);
    SQLite::Statement &write = row ? set_ : add_;
    write.reset();
    if (row) {
        write.bind(1, *row);
        write.bind(2, base + creates);
    } else {
        write.bind(1, base + creates);
    }
    write.exec();
    write.reset();
}

// The number is meaningful only against an earlier one from the same connection: a difference
// means that another connection has committed a change; this connection's own commits do not alter
// it.
std::int64_t data_version_of(SQLite::Database &db)
{
    SQLite::Statement q(db, "PRAGMA data_version");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

} // namespace db
