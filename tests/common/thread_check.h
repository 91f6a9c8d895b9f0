#pragma once
// The end of every test program: no thread but the main one may be left.
// A thread still running past main can break the leak checker's scan of the
// threads at exit, once in a while; this check fails every time instead.

#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

struct ThreadSeen {
    pid_t tid;
    std::string name;
};

// The process's threads other than the calling one, as the kernel lists them.
std::vector<ThreadSeen> other_threads();

// At the start of main, before any thread of the program: notes the threads
// of the sanitizer's own runtime, which live until the process ends (only
// ThreadSanitizer has one; it starts with the first thread of the process).
void start_check();

// Joins the program's side threads (as the program's own main does), waits
// up to two seconds for threads still leaving, then fails the run when a
// thread is left: a line per thread (tid and name) on standard error and a
// non-zero status. Returns `status` otherwise. Every thread blocked or idle
// is caught, every time; one that ends by itself within those seconds is not.
int end_check(int status);

} // namespace test
