#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "common/side_threads.h"
#include "main/app.h"

namespace {

// How long the end waits for the side threads: a viewer's reaper, the memory
// trim, the waits for workers that outlived their own limit.
constexpr std::chrono::milliseconds side_thread_limit { 2000 };

} // namespace

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QApplication app(argc, argv);
        status = shell::run_app(shell::AppOptions {});
    }
    // No thread of ours outlives main. A worker that truly never ends (stuck in
    // a system call) was logged "still busy at exit" and holds its wait: the
    // process ends here then, without static destructors racing it.
    if (tlg::join_side_threads(side_thread_limit).empty())
        return status;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
