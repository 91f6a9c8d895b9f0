#pragma once
// Threads that may outlive the call that started them: the reaper of a report
// viewer, the wait for a worker past its stop limit, the memory trim. None is
// detached: each is kept here until it has ended, and the program's end (and
// every test program's) joins them, so no thread of ours outlives main.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace tlg {

// Names the calling thread as the system lists it (cut to 15 bytes).
void name_this_thread(const std::string &name);

// Runs `body` on a thread named `name`. The future is ready once `body` has
// returned and everything it held is dropped; the error is the system's
// reason when no thread could be started (then `body` has not run).
tl::expected<std::shared_future<void>, std::string> start_side_thread(std::string name, std::function<void()> body);

// Joins every side thread that ends within `limit`; the names of those still
// running then, which stay kept.
std::vector<std::string> join_side_threads(std::chrono::milliseconds limit);

} // namespace tlg
