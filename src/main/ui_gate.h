#pragma once
// The one way a worker reaches the window: a closure posted to the UI
// thread's event loop. The gate refuses posts once the shell has closed it
// at shutdown or the application object is gone.

#include <functional>
#include <memory>
#include <mutex>

namespace shell {

class UiGate {
public:
    // Queues `fn` on the application object's thread; false when closed.
    bool post(std::function<void()> fn);
    // From here on every post fails; waits for a post in progress.
    void close();
    bool is_open();

private:
    std::mutex mutex_;
    bool open_ = true;
};

// Ends the event loop with `status` from any thread, so the program leaves
// through its ordinary shutdown.
std::function<void(int)> orderly_exit(std::shared_ptr<UiGate> gate);

} // namespace shell
