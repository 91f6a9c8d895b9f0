/*
 * Each UsbEvents call is turned into a short text and passed to one private function, which either
 * refuses it or appends it to a list and wakes waiting threads. Payloads that do not fit a text,
 * such as register blocks, event rows and percentages, go into lists of their own in the same
 * locked step. A test reads copies of these lists or blocks until the posts satisfy a condition.
 * One mutex guards all of this state, so the worker's thread can post while the test looks.
 */
#pragma once
// A UsbEvents sink that records every post as a short text, for tests.

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "usb/usb_events.h"

namespace test {

class RecordingEvents final : public usb::UsbEvents {
public:
    using Posts = std::vector<std::string>;

    Posts posts() const
    {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::vector<std::vector<tlg::DeviceEventRow>> deliveries() const
    {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }
    std::vector<std::array<std::uint8_t, 16>> blocks() const
    {
        std::lock_guard lock(mutex_);
        return blocks_;
    }
    std::vector<int> progress() const
    {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    int count(const std::string &post) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(posts_.begin(), posts_.end(), post));
    }
    // Waits until `pred` holds for the posts so far.
    bool wait_for(
        const std::function<bool(const Posts &)> &pred, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked before any waiting, so posts already made count. It runs with
        // the mutex held: calling posts() or count() inside it would deadlock. False means the
        // timeout passed first.
        return changed_.wait_for(lock, timeout, [&] { return pred(posts_); });
    }
    bool wait_count(const std::string &post, int n, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        // Counts from the start or the last clear(), not from this call; to wait for a new post,
        // add one to the count taken before.
        return wait_for([&](const Posts &p) { return std::count(p.begin(), p.end(), post) >= n; }, timeout);
    }
    // From now on every post is refused, as once the window has closed.
    void refuse()
    {
        std::lock_guard lock(mutex_);
        refusing_ = true;
    }
    // Posts starting with `prefix`, and every post after one, are refused.
    void refuse_from(std::string prefix)
    {
        std::lock_guard lock(mutex_);
        refuse_prefix_ = std::move(prefix);
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        // Only the records go; a refusal in force and the refused prefix both stay.
        posts_.clear();
        deliveries_.clear();
        blocks_.clear();
        progress_.clear();
    }

    bool post_no_device() override { return add("no_device"); }
    bool show_device_found() override { return add("found"); }
    bool show_device_connected(std::string mac, std::int32_t model, std::uint8_t fw, std::string text) override
    {
        return add(fmt::format("connected {} {} {} {}", mac, model, fw, text));
    }
    bool show_device_state(std::int32_t model, std::uint8_t fw, std::string text) override
    {
        return add(fmt::format("state {} {} {}", model, fw, text));
    }
    bool show_device_present() override { return add("present"); }
    bool show_device_disconnected() override { return add("disconnected"); }
    bool show_device_disconnected_notify() override { return add("disconnected_notify"); }
    bool report_new_token(std::array<std::uint8_t, 16> registers) override
    {
        // The block is stored in the same locked step as its text, so a test that has seen the nth
        // "token" also finds the nth block.
        return add("token", [&] { blocks_.push_back(registers); });
    }
    bool deliver_device_events(std::vector<tlg::DeviceEventRow> rows) override
    {
        const auto n = rows.size();
        return add(fmt::format("events {}", n), [&] { deliveries_.push_back(std::move(rows)); });
    }
    bool show_ota_started() override { return add("ota_started"); }
    bool show_ota_unsupported() override { return add("ota_unsupported"); }
    bool show_ota_progress(std::int32_t percent) override
    {
        return add("ota_progress", [&] { progress_.push_back(percent); });
    }
    bool show_ota_finished() override { return add("ota_finished"); }
    bool show_ota_error(std::string text) override { return add("ota_error " + text); }

private:
    bool add(std::string post, const std::function<void()> &also = {})
    {
        {
            std::lock_guard lock(mutex_);
            // The matching post is itself refused and not recorded, and the flag stays set for
            // those after it. An empty prefix means no prefix is set, since every text starts with
            // it.
            if (!refuse_prefix_.empty() && post.starts_with(refuse_prefix_))
                refusing_ = true;
            if (refusing_)
                return false;
            posts_.push_back(std::move(post));
            // Runs under the lock, so it must not call a function that takes the mutex again.
            if (also)
                also();
        }
        changed_.notify_all();
        return true;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Posts posts_;
    std::vector<std::vector<tlg::DeviceEventRow>> deliveries_;
    std::vector<std::array<std::uint8_t, 16>> blocks_;
    std::vector<int> progress_;
    bool refusing_ = false;
    std::string refuse_prefix_;
};

} // namespace test
