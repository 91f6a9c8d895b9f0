#pragma once
// A simulated recorder on the master side of a pty pair; the worker opens the
// slave path through its real serial code.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "recorder_sim.h"

namespace sim {

class PtyRecorder {
public:
    explicit PtyRecorder(std::shared_ptr<RecorderSim> recorder);
    ~PtyRecorder();
    PtyRecorder(const PtyRecorder &) = delete;
    PtyRecorder &operator=(const PtyRecorder &) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string &path() const { return path_; }
    RecorderSim &recorder() { return *recorder_; }

private:
    void serve();
    void write_all(const std::uint8_t *data, std::size_t size);

    std::shared_ptr<RecorderSim> recorder_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> running_ { true };
    std::thread thread_;
};

} // namespace sim
