#pragma once
// Captures every log line of every target while it lives.

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.h"

namespace test {

class LogCapture {
public:
    LogCapture()
        : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_))
    {
        tlg::logging::install({ sink_ });
    }
    ~LogCapture() { tlg::logging::install({}); }
    std::string text()
    {
        sink_->flush();
        return out_.str();
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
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
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

} // namespace test
