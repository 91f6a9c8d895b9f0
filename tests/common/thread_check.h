#pragma once
// The end of every test program: no thread but the main one may be left.
// A thread still running past main can break the leak checker's scan of the
// threads at exit, once in a while; this check fails every time instead.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include <tl/expected.hpp>

namespace test {

struct ThreadSeen {
    pid_t tid;
    std::string name;
};

// Where the kernel lists the process's threads.
inline const std::filesystem::path own_tasks { "/proc/self/task" };

// The process's threads other than the calling one, as `tasks` lists them,
// or why they cannot be listed: a check that cannot see the threads must
// not pass.
tl::expected<std::vector<ThreadSeen>, std::string> other_threads(const std::filesystem::path &tasks = own_tasks);

// At the start of main, before any thread of the program: notes the threads
// of the sanitizer's own runtime, which live until the process ends (only
// ThreadSanitizer has one; it starts with the first thread of the process).
void start_check();

// The threads left once those still leaving had up to `leaving` to go (the
// sanitizer's own and, on a desktop, Qt's D-Bus thread not counted), a line
// for each; an empty list when none is left. A listing that fails gives its
// reason as the one line.
std::vector<std::string> threads_left(
    std::chrono::milliseconds leaving, const std::filesystem::path &tasks = own_tasks);

// Joins the program's side threads (as the program's own main does), waits
// up to two seconds for threads still leaving, then fails the run when a
// thread is left or the threads cannot be listed: a line per thread (tid and
// name), or the reason, on standard error and a non-zero status. Returns
// `status` otherwise. Every thread blocked or idle is caught, every time;
// one that ends by itself within those seconds is not.
int end_check(int status);

} // namespace test
