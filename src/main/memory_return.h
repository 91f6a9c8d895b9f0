#pragma once
// Memory given back to the system after a whole reload. The allocator keeps
// what the program freed for later use: after the window has let go of the
// tables a whole reload replaced, that is a hundred MB at 300,000 events,
// which it keeps for good unless asked to give it back.

namespace shell {

// Asks the allocator to give back what it holds free (glibc's malloc_trim,
// which goes through every thread's arena); false where it has no such call.
bool return_free_memory();

// Gives free memory back, on a thread of Qt's pool, once the window shown
// has drawn its next frame (so that the frame that shows the new tables is
// not delayed by it) and a second has passed with no snapshot applied (so
// that the worker's next command does not wait for it); when no window is
// shown, after that second alone. Asked again before then, it is done once.
// Called on the UI thread.
void return_memory_after_frame();

// A snapshot was applied: a return still waiting waits a second more.
void postpone_memory_return();

// How many times return_memory_after_frame() has given memory back (counted
// once it is done), on any thread.
int memory_returns();

} // namespace shell
