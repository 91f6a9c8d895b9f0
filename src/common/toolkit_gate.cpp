#include "common/toolkit_gate.h"

namespace tlg {

ToolkitUse::ToolkitUse(ToolkitGate *gate)
    : gate_(gate)
{
}

ToolkitUse::ToolkitUse(ToolkitUse &&other) noexcept
    : gate_(other.gate_)
{
    other.gate_ = nullptr;
}

ToolkitUse::~ToolkitUse()
{
    if (gate_)
        gate_->leave();
}

std::optional<ToolkitUse> ToolkitGate::enter()
{
    std::lock_guard lock(mutex_);
    // Read under the lock: close() sets it under the same lock, so no use
    // begins after close() has counted those to wait for.
    if (!open_.load(std::memory_order_relaxed))
        return std::nullopt;
    ++uses_;
    return ToolkitUse(this);
}

void ToolkitGate::close()
{
    std::unique_lock lock(mutex_);
    open_.store(false, std::memory_order_release);
    left_.wait(lock, [&] { return uses_ == 0; });
}

void ToolkitGate::leave()
{
    std::lock_guard lock(mutex_);
    if (--uses_ == 0)
        left_.notify_all();
}

} // namespace tlg
