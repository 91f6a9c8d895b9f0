// How the system opener ended reaches its caller once, and the opener is
// reaped: stand-ins for xdg-open on the path play each outcome.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "common/side_threads.h"
#include "report/report_engine_impl.h"
#include "report_fixture.h"
#include "test_files.h"

namespace {

// The calls of one `ended`, from whatever thread they come.
struct Ended {
    void operator()(bool opened)
    {
        std::lock_guard lock(mutex);
        calls.push_back(opened);
        thread = std::this_thread::get_id();
        changed.notify_all();
    }
    std::optional<bool> wait_first()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return !calls.empty(); });
        return calls.empty() ? std::nullopt : std::optional<bool>(calls.front());
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> calls;
    std::thread::id thread;
};

class PathOf {
public:
    explicit PathOf(const std::filesystem::path &bin)
        : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", bin.c_str(), 1);
    }
    ~PathOf() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST(SystemOpener, TellsOnceHowTheOpenerEndedAndReapsIt)
{
    struct Case {
        const char *name;
        const char *body; // the stand-in's script after its pid is noted; null: no opener on the path
        bool executable;
        bool opened;
    };
    const Case cases[] = {
        { "hands the file to a viewer", "exit 0", true, true },
        { "finds no viewer for the type", "exit 3", true, false },
        { "fails in another way", "exit 1", true, false },
        { "is killed", "kill -9 $$", true, false },
        { "cannot be run", "exit 0", false, false },
        { "is not on the path", nullptr, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const auto bin = dir.path() / "bin";
        std::filesystem::create_directory(bin);
        const auto pid_file = dir.path() / "pid";
        if (c.body) {
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho $$ > " << pid_file << "\n" << c.body << "\n";
            std::filesystem::permissions(bin / "xdg-open",
                c.executable ? std::filesystem::perms::owner_all
                             : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        auto told = std::make_shared<Ended>();
        Ended &ended = *told;
        {
            const PathOf path(bin);
            report::open_with_system_viewer(dir.file("raport.pdf"), [told](bool opened) { (*told)(opened); });
        }
        ASSERT_EQ(ended.wait_first(), c.opened);
        if (c.body && c.executable) {
            const std::string pid = test::read_file(pid_file);
            ASSERT_FALSE(pid.empty());
            EXPECT_FALSE(std::filesystem::exists("/proc/" + pid.substr(0, pid.find('\n'))))
                << "no zombie is left once the end is told";
            EXPECT_NE(ended.thread, std::this_thread::get_id()) << "the caller does not wait for the opener";
        } else {
            EXPECT_EQ(ended.thread, std::this_thread::get_id()) << "told before the call returns";
        }
        // The reaper tells from its own copy of `ended`; once that copy is
        // dropped, nothing is left that could tell a second time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (told.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(told.use_count(), 1) << "the reaper let its copy go";
        std::lock_guard lock(ended.mutex);
        EXPECT_EQ(ended.calls.size(), 1u);
    }
    // The reapers are side threads, which the program's end joins: none is
    // left running past main (the test main checks that no thread is left).
    EXPECT_EQ(tlg::join_side_threads(std::chrono::seconds(20)), std::vector<std::string> {}) << "every reaper ended";
}

} // namespace
