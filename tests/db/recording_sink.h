#pragma once
// A DbEvents sink that records every notice, for tests of the database worker.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "db/db_events.h"

namespace test {

struct SnapshotNote {
    db::Snapshot snapshot;
};
struct DevicesNote {
    std::vector<db::DeviceEntry> devices;
};
struct TokensNote {
    std::vector<std::string> tokens;
    std::uint64_t request = 0;
};
struct ReportTableNote {
    std::vector<report::ReportEntry> entries;
    std::string worker_name;
    std::uint64_t request = 0;
};
struct StoredNote { };
struct UserErrorNote {
    std::string text;
};
using Note = std::variant<SnapshotNote, DevicesNote, TokensNote, ReportTableNote, StoredNote, UserErrorNote>;

// The texts of the messages among `notes`, in their order.
inline std::vector<std::string> user_errors(const std::vector<Note> &notes)
{
    std::vector<std::string> out;
    for (const auto &n : notes)
        if (auto e = std::get_if<UserErrorNote>(&n))
            out.push_back(e->text);
    return out;
}

class RecordingSink : public db::DbEvents {
public:
    bool snapshot(const db::Snapshot &s) override { return add(SnapshotNote { s }); }
    bool devices(std::vector<db::DeviceEntry> d) override { return add(DevicesNote { std::move(d) }); }
    bool worker_tokens(std::vector<std::string> t, std::uint64_t request) override
    {
        return add(TokensNote { std::move(t), request });
    }
    bool report_table(std::vector<report::ReportEntry> e, std::string name, std::uint64_t request) override
    {
        return add(ReportTableNote { std::move(e), std::move(name), request });
    }
    bool events_stored() override { return add(StoredNote {}); }
    bool user_error(std::string text) override { return add(UserErrorNote { std::move(text) }); }

    // Waits until at least `count` notices arrived; false on time-out.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return notes_.size() >= count; });
    }
    std::vector<Note> notes()
    {
        std::lock_guard lock(mutex_);
        return notes_;
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex_);
        return notes_.size();
    }
    void refuse_posts() { accept_ = false; }
    // Forgets the notices so far, while the worker is idle: a long sequence of commands
    // would otherwise copy every snapshot it ever posted at each wait.
    void clear()
    {
        std::lock_guard lock(mutex_);
        notes_.clear();
    }

private:
    bool add(Note note)
    {
        {
            std::lock_guard lock(mutex_);
            if (!accept_)
                return false;
            notes_.push_back(std::move(note));
        }
        changed_.notify_all();
        return true;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Note> notes_;
    bool accept_ = true;
};

} // namespace test
