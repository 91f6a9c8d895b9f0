#include "thread_check.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "common/side_threads.h"

namespace test {
namespace {

std::set<pid_t> &runtime_threads()
{
    static std::set<pid_t> tids;
    return tids;
}

} // namespace

void start_check()
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's background thread cannot be ended by the program; it
    // is started with the first thread, so one is made and joined to see it.
    std::thread([] {}).join();
    if (auto seen = other_threads())
        for (const ThreadSeen &t : *seen)
            runtime_threads().insert(t.tid);
#endif
}

tl::expected<std::vector<ThreadSeen>, std::string> other_threads(const std::filesystem::path &tasks)
{
    std::vector<ThreadSeen> seen;
    const pid_t self = ::gettid();
    bool self_listed = false;
    std::error_code ec;
    std::filesystem::directory_iterator it(tasks, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        pid_t tid = 0;
        const auto [end, parsed] = std::from_chars(entry.data(), entry.data() + entry.size(), tid);
        if (parsed != std::errc() || end != entry.data() + entry.size())
            return tl::unexpected(fmt::format("{} lists \"{}\", which is no thread id", tasks.string(), entry));
        if (tid == self) {
            self_listed = true;
            continue;
        }
        if (runtime_threads().count(tid))
            continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        seen.push_back({ tid, name });
    }
    if (ec)
        return tl::unexpected(fmt::format("cannot list {}: {}", tasks.string(), ec.message()));
    // A listing without the thread reading it is not this process's.
    if (!self_listed)
        return tl::unexpected(fmt::format("{} does not list the calling thread {}", tasks.string(), self));
    return seen;
}

std::vector<std::string> threads_left(std::chrono::milliseconds leaving, const std::filesystem::path &tasks)
{
    // Qt's threads are created detached: QThread::wait() (the pool's end, the
    // QML engine's) returns once the thread has said it is done, before it
    // has left. Such a thread goes within a moment; one left running does
    // not. The leak checker, next, must not meet one still leaving: it stops
    // and reads every thread the kernel lists, and its tracer can crash on a
    // thread going away meanwhile.
    const auto until = std::chrono::steady_clock::now() + leaving;
    auto left = other_threads(tasks);
    while (left && !left->empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = other_threads(tasks);
    }
    if (!left)
        return { "Threads cannot be checked at exit: " + left.error() };
    // On a desktop (the screenshot tools run on X), the accessibility bridge
    // opens Qt's D-Bus connection, whose thread is a global of Qt's that only
    // its static destruction ends and joins, after main and before the leak
    // checker. Nothing a program can call ends it sooner. Tests run
    // offscreen, where no bridge is made, so there it is never excused.
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"); platform && std::strcmp(platform, "xcb") == 0)
        std::erase_if(*left, [](const ThreadSeen &t) { return t.name == "QDBusConnection"; });
    std::vector<std::string> lines;
    for (const ThreadSeen &t : *left)
        lines.push_back(fmt::format("Thread left at exit: tid {} \"{}\"", t.tid, t.name));
    if (!lines.empty())
        lines.push_back(fmt::format("{} thread(s) left running past the tests", left->size()));
    return lines;
}

int end_check(int status)
{
    // As long as the program's own end waits for them.
    for (const std::string &name : tlg::join_side_threads(std::chrono::seconds(1)))
        std::fprintf(stderr, "Side thread still running at exit: %s\n", name.c_str());
    const auto lines = threads_left(std::chrono::seconds(2));
    for (const std::string &line : lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (lines.empty())
        return status;
    std::fflush(stderr);
    return status != 0 ? status : 3;
}

} // namespace test
