/*
 * Runs a RecorderSim on the master side of a pty while the host opens the slave by its path. A
 * background thread gathers the incoming bytes, cuts them into 64-byte frames, passes each to the
 * recorder and writes the replies back. It ends when the recorder is unplugged or the destructor
 * clears running_.
 */
#include "sim_pty.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyRecorder::PtyRecorder(std::shared_ptr<RecorderSim> recorder)
    : recorder_(std::move(recorder))
{
    char name[256] = {};
    termios raw {};
    // Raw mode stops the terminal layer from echoing bytes or translating newlines and control
    // characters, which would corrupt binary frames.
    cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    thread_ = std::thread([this] { serve(); });
}

PtyRecorder::~PtyRecorder()
{
    // The thread uses master_ until it ends, so it is joined before the descriptors are closed.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyRecorder::write_all(const std::uint8_t *data, std::size_t size)
{
    while (size > 0 && master_ >= 0) {
        const auto n = ::write(master_, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void PtyRecorder::serve()
{
    Bytes pending;
    std::uint8_t buf[4096];
    while (running_) {
        if (recorder_->unplugged()) {
            // Closing the master hangs up every open end of the slave.
            ::close(master_);
            master_ = -1;
            return;
        }
        pollfd p { master_, POLLIN, 0 };
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const auto n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            continue;
        pending.insert(pending.end(), buf, buf + n);
        // A read may end inside a frame or hold several: 150 bytes give two frames and leave 22
        // pending.
        while (pending.size() >= 64) {
            Bytes frame(pending.begin(), pending.begin() + 64);
            pending.erase(pending.begin(), pending.begin() + 64);
            const bool split = recorder_->faults().split_replies;
            for (const auto &reply : recorder_->handle(frame)) {
                // A 64-byte reply goes out as 24 bytes and, 30 ms later, the other 40.
                if (split && reply.size() > 24) {
                    write_all(reply.data(), 24);
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    write_all(reply.data() + 24, reply.size() - 24);
                } else {
                    write_all(reply.data(), reply.size());
                }
            }
        }
    }
}

} // namespace sim
