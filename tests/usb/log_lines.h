/*
 * Collects log output as one string for a test to search. Construction installs a sink of its own
 * as the only one in the list, and destruction installs an empty list, so two objects should not
 * overlap.
 */
#pragma once
// Captures the log while the worker thread keeps writing (reads take the sink's lock).

#include <memory>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "common/logging.h"

namespace test {

class LogLines {
public:
    LogLines()
        : sink_(std::make_shared<Sink>())
    {
        tlg::logging::install({ sink_ });
    }
    ~LogLines() { tlg::logging::install({}); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    std::string text() { return sink_->text(); }
    bool contains(const std::string &needle) { return text().find(needle) != std::string::npos; }

private:
    class Sink final : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::string text()
        {
            std::lock_guard lock(mutex_);
            return text_;
        }

    protected:
        // base_sink calls this with mutex_ already held, so locking it here would deadlock; text()
        // is called from outside and takes the lock itself.
        void sink_it_(const spdlog::details::log_msg &msg) override
        {
            spdlog::memory_buf_t out;
            formatter_->format(msg, out);
            text_.append(out.data(), out.size());
        }
        void flush_() override { }

    private:
        std::string text_;
    };
    std::shared_ptr<Sink> sink_;
};

} // namespace test
