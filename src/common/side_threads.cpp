#include "common/side_threads.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace tlg {
namespace {

struct Entry {
    std::string name;
    std::thread thread;
    bool ended = false;
};

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Entry> threads;

    // Joins those ended; their bodies have returned, so the join only waits
    // for the thread's own last steps.
    void join_ended(std::unique_lock<std::mutex> &)
    {
        for (auto it = threads.begin(); it != threads.end();) {
            if (it->ended) {
                it->thread.join();
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// Never destroyed: a thread still ending after static destructors (a program
// that ends with a worker truly stuck) must still find it.
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}

} // namespace

void name_this_thread(const std::string &name)
{
    (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

tl::expected<std::shared_future<void>, std::string> start_side_thread(std::string name, std::function<void()> body)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    r.join_ended(lock);
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> ended = done->get_future().share();
    Entry &entry = r.threads.emplace_back();
    entry.name = name;
    try {
        entry.thread = std::thread([&r, &entry, name = std::move(name), body = std::move(body), done]() mutable {
            name_this_thread(name);
            body();
            body = nullptr; // what it held goes before the end is told
            {
                const std::lock_guard held(r.mutex);
                entry.ended = true;
            }
            r.changed.notify_all();
            done->set_value();
        });
    } catch (const std::system_error &e) {
        r.threads.pop_back();
        return tl::unexpected(std::string(e.what()));
    }
    return ended;
}

std::vector<std::string> join_side_threads(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    const auto all_ended = [&r] {
        for (const Entry &e : r.threads)
            if (!e.ended)
                return false;
        return true;
    };
    r.changed.wait_for(lock, limit, all_ended);
    r.join_ended(lock);
    std::vector<std::string> running;
    for (const Entry &e : r.threads)
        running.push_back(e.name);
    return running;
}

} // namespace tlg
