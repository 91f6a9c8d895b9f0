#pragma once
// A UI callback: at most one handler, registered by the logic; firing it
// without a handler does nothing.

#include <functional>
#include <utility>

namespace ui {

template <typename... Args> class Callback {
public:
    void set(std::function<void(Args...)> handler) { handler_ = std::move(handler); }
    bool has_handler() const { return static_cast<bool>(handler_); }
    void operator()(Args... args) const
    {
        if (handler_)
            handler_(std::move(args)...);
    }

private:
    std::function<void(Args...)> handler_;
};

// A callback with a result; without a handler it gives the fallback.
template <typename R, typename... Args> class ResultCallback {
public:
    void set(std::function<R(Args...)> handler) { handler_ = std::move(handler); }
    bool has_handler() const { return static_cast<bool>(handler_); }
    R call(R fallback, Args... args) const
    {
        if (handler_)
            return handler_(std::move(args)...);
        return fallback;
    }

private:
    std::function<R(Args...)> handler_;
};

} // namespace ui
