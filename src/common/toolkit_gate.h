#pragma once
// The GUI toolkit (fonts, the PDF painter, images) needs the application
// object, which the shell drops at exit while a worker past its stop limit
// may still be busy. A worker holds a use of this gate around such work, and
// around making a finished file known (its rename into place and its
// opener); the shell closes the gate before it drops the application object.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tlg {

class ToolkitGate;

// One worker's use of an open gate; leaves it when dropped.
class ToolkitUse {
public:
    ToolkitUse(ToolkitUse &&other) noexcept;
    ToolkitUse &operator=(ToolkitUse &&) = delete;
    ToolkitUse(const ToolkitUse &) = delete;
    ToolkitUse &operator=(const ToolkitUse &) = delete;
    ~ToolkitUse();

private:
    friend class ToolkitGate;
    explicit ToolkitUse(ToolkitGate *gate);
    ToolkitGate *gate_;
};

class ToolkitGate {
public:
    // A use while the gate is open; none once closing has begun.
    std::optional<ToolkitUse> enter();
    // Refuses every later use, then waits for those in progress to leave:
    // they see is_open() false at their next step and give up there.
    void close();
    // False once closing has begun. Cheap: long work asks it between steps.
    bool is_open() const { return open_.load(std::memory_order_acquire); }

private:
    friend class ToolkitUse;
    void leave();

    std::atomic<bool> open_ { true };
    std::mutex mutex_;
    std::condition_variable left_;
    int uses_ = 0;
};

} // namespace tlg
