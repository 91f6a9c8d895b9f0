/*
 * Checks the end-of-run thread check from both sides: a thread known to be running must be
 * reported and fail the run, and a listing that cannot be trusted must fail it too. The first test
 * holds a real thread and looks at the process's own list; the second passes made-up folders in
 * place of that list. The first needs a process with no other thread left, so it asserts that
 * before starting its own.
 */
#include <filesystem>
#include <future>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "test_files.h"
#include "thread_check.h"

namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// A thread that runs until released, named so the check's lines can be read.
class HeldThread {
public:
    // Members are built in the order they are declared, so both promises exist before the thread
    // uses them, and tid, declared last, waits for the thread to report its id. The thread sets
    // its name before that, so the name is in place once the constructor returns.
    HeldThread()
        : thread_([this, released = release_.get_future()] {
            pthread_setname_np(pthread_self(), "tlg-held");
            tid_.set_value(::gettid());
            released.wait();
        })
        , tid(tid_.get_future().get())
    {
    }
    ~HeldThread() { join(); }
    void join()
    {
        // The destructor calls this again after a test's own join(); without the check the second
        // set_value() would throw.
        if (!thread_.joinable())
            return;
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> release_;
    std::promise<pid_t> tid_;
    std::thread thread_;

public:
    const pid_t tid;
};

TEST(ThreadCheck, FailsOnAThreadLeftRunningAndPassesOnceItIsJoined)
{
    ASSERT_TRUE(test::threads_left(std::chrono::seconds(2)).empty()) << "a thread of another test is still running";
    HeldThread held;
    // The held thread cannot leave, so the whole 50 ms pass before the lines are made.
    EXPECT_THAT(test::threads_left(std::chrono::milliseconds(50)),
        ElementsAre(fmt::format("Thread left at exit: tid {} \"tlg-held\"", held.tid),
            "1 thread(s) left running past the tests"));

    // The program's own end check: its lines on standard error, and a failing status
    // whatever the tests said, keeping a failure of theirs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::end_check(0), 3);
    EXPECT_EQ(test::end_check(1), 1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("\"tlg-held\""));

    held.join();
    EXPECT_TRUE(test::threads_left(std::chrono::seconds(2)).empty());
    EXPECT_EQ(test::end_check(0), 0);
}

TEST(ThreadCheck, FailsWhenTheThreadsCannotBeListed)
{
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("thread-check-{}", ::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "empty");
    std::filesystem::create_directories(dir / "stranger" / "not-a-tid");
    // A valid number, but not the calling thread's id: the listing looks like another process's.
    std::filesystem::create_directories(dir / "other" / "1");
    test::write_file(dir / "file", "1\n");
    struct Case {
        std::filesystem::path tasks;
        const char *reason;
    };
    const Case cases[] = {
        { dir / "missing", "cannot list" },
        { dir / "file", "cannot list" },
        { dir / "empty", "does not list the calling thread" },
        { dir / "other", "does not list the calling thread" },
        { dir / "stranger", "\"not-a-tid\", which is no thread id" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tasks.string());
        EXPECT_FALSE(test::other_threads(c.tasks).has_value());
        // A failed listing ends the wait at once, so its reason is the one line, with no count
        // after it.
        EXPECT_THAT(test::threads_left(std::chrono::milliseconds(0), c.tasks),
            ElementsAre(AllOf(StartsWith("Threads cannot be checked at exit: "), HasSubstr(c.reason))));
    }
    std::filesystem::remove_all(dir);
    // The real listing has the calling thread, so it lists fine.
    EXPECT_TRUE(test::other_threads().has_value());
}

} // namespace
