#pragma once
// Captures every log line of every target while it lives. Safe while other
// threads log: lines are kept under the sink's own lock.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "common/logging.h"

namespace test {

class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        std::string line(formatted.data(), formatted.size());
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines_.push_back(std::move(line));
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<LineSink>()) { tlg::logging::install({sink_}); }
    ~LogCapture() { tlg::logging::install({}); }
    std::vector<std::string> lines() { return sink_->lines(); }
    std::string text()
    {
        std::string all;
        for (const auto &l : lines())
            all += l + "\n";
        return all;
    }
    // Lines with the "HH:MM:SS " time cut off.
    std::vector<std::string> messages()
    {
        auto all = lines();
        for (auto &l : all)
            l = l.size() > 9 ? l.substr(9) : l;
        return all;
    }
    bool contains(const std::string &needle) { return text().find(needle) != std::string::npos; }

private:
    std::shared_ptr<LineSink> sink_;
};

} // namespace test
