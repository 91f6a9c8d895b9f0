#include "thread_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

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
    for (const ThreadSeen &t : other_threads())
        runtime_threads().insert(t.tid);
#endif
}

std::vector<ThreadSeen> other_threads()
{
    std::vector<ThreadSeen> seen;
    const pid_t self = ::gettid();
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        if (tid == self || runtime_threads().count(tid))
            continue;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        seen.push_back({ tid, name });
    }
    return seen;
}

int end_check(int status)
{
    // As long as the program's own end waits for them.
    for (const std::string &name : tlg::join_side_threads(std::chrono::seconds(1)))
        std::fprintf(stderr, "Side thread still running at exit: %s\n", name.c_str());
    // Qt's threads are created detached: QThread::wait() (the pool's end, the
    // QML engine's) returns once the thread has said it is done, before it
    // has left. Such a thread goes within a moment; one left running does
    // not. The leak checker, next, must not meet one still leaving: it stops
    // and reads every thread the kernel lists, and its tracer can crash on a
    // thread going away meanwhile.
    auto left = other_threads();
    for (int i = 0; i < 200 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = other_threads();
    }
    // On a desktop (the screenshot tools run on X), the accessibility bridge
    // opens Qt's D-Bus connection, whose thread is a global of Qt's that only
    // its static destruction ends and joins, after main and before the leak
    // checker. Nothing a program can call ends it sooner. Tests run
    // offscreen, where no bridge is made, so there it is never excused.
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"); platform && std::strcmp(platform, "xcb") == 0)
        std::erase_if(left, [](const ThreadSeen &t) { return t.name == "QDBusConnection"; });
    for (const ThreadSeen &t : left)
        std::fprintf(stderr, "Thread left at exit: tid %d \"%s\"\n", static_cast<int>(t.tid), t.name.c_str());
    if (left.empty())
        return status;
    std::fprintf(stderr, "%zu thread(s) left running past the tests\n", left.size());
    std::fflush(stderr);
    return status != 0 ? status : 3;
}

} // namespace test
