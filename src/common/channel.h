#pragma once
// Unbounded multi-producer queue between threads. The receiving side learns
// that the queue is closed once every sender is gone, or once one sender
// closes it for all: that is how the database and update workers end at
// shutdown while the window's handlers still hold copies.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace tlg {

inline constexpr const char *closed_channel_text = "receiving on a closed channel";
inline constexpr const char *disconnected_send_text = "sending on a closed channel";

enum class TryRecvError { empty, disconnected };

namespace detail {
template <typename T> struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    int senders = 0;
    bool closed = false; // by a sender, for every sender
    bool receiver_alive = true;
    bool ended() const { return senders == 0 || closed; }
};
} // namespace detail

template <typename T> class Receiver;

template <typename T> class Sender {
public:
    Sender() = default;
    Sender(const Sender &other)
        : state_(other.state_)
    {
        acquire();
    }
    Sender(Sender &&other) noexcept
        : state_(std::move(other.state_))
    {
    }
    Sender &operator=(Sender other) noexcept
    {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Fails (returning the value's loss as an error text) once the receiver is gone.
    tl::expected<void, std::string> send(T value) const
    {
        if (!state_)
            return tl::unexpected(std::string(disconnected_send_text));
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive || state_->closed)
                return tl::unexpected(std::string(disconnected_send_text));
            state_->items.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return {};
    }

    bool valid() const { return state_ != nullptr; }
    // Closes the queue as if every sender were gone: the receiver still gets
    // what was sent before, then learns the queue is closed; every later
    // send, from any copy, fails.
    void close_queue() const
    {
        if (!state_)
            return;
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
        }
        state_->ready.notify_all();
    }
    void reset()
    {
        release();
        state_.reset();
    }

private:
    template <typename U> friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state)
        : state_(std::move(state))
    {
        acquire();
    }

    void acquire()
    {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    void release()
    {
        if (!state_)
            return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last)
            state_->ready.notify_all();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T> class Receiver {
public:
    Receiver() = default;
    Receiver(Receiver &&) noexcept = default;
    Receiver &operator=(Receiver &&other) noexcept
    {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;
    ~Receiver() { close(); }

    // Blocks until a value arrives; errors once the queue is empty and closed.
    tl::expected<T, std::string> recv()
    {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->items.empty() || state_->ended(); });
        return take(lock);
    }

    // Waits at most `timeout`; an empty optional means nothing arrived in time.
    tl::expected<std::optional<T>, std::string> recv_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->ready.wait_for(lock, timeout, [&] { return !state_->items.empty() || state_->ended(); }))
            return std::optional<T>();
        auto value = take(lock);
        if (!value)
            return tl::unexpected(value.error());
        return std::optional<T>(std::move(*value));
    }

    tl::expected<T, TryRecvError> try_recv()
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty())
            return pop_front<TryRecvError>();
        return tl::unexpected(state_->ended() ? TryRecvError::disconnected : TryRecvError::empty);
    }

private:
    template <typename U> friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state)
        : state_(std::move(state))
    {
    }

    tl::expected<T, std::string> take(std::unique_lock<std::mutex> &)
    {
        if (state_->items.empty())
            return tl::unexpected(std::string(closed_channel_text));
        return pop_front<std::string>();
    }

    // The front value, moved straight into the result (no named copy in between, which
    // some compilers take for a variant read before it is set), then dropped from the queue.
    template <typename E> tl::expected<T, E> pop_front()
    {
        struct Drop {
            std::deque<T> &items;
            ~Drop() { items.pop_front(); }
        } drop { state_->items };
        return tl::expected<T, E>(tl::in_place, std::move(state_->items.front()));
    }

    void close()
    {
        if (!state_)
            return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->items);
        }
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T> std::pair<Sender<T>, Receiver<T>> channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return { Sender<T>(state), Receiver<T>(state) };
}

} // namespace tlg
