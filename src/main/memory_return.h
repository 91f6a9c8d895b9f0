#pragma once
// Memory given back to the system after a whole reload. The allocator keeps
// what the program freed for later use: after the window has let go of the
// tables a whole reload replaced, that is a hundred MB at 300,000 events,
// which it keeps for good unless asked to give it back.

#include <chrono>

namespace shell {

// Asks the allocator to give back what it holds free (glibc's malloc_trim,
// which goes through every thread's arena); false where it has no such call.
bool return_free_memory();

// Gives free memory back, on a side thread ("tlg-trim", joined by the
// program's end), once the window shown has drawn its next frame (so that
// the frame that shows the new tables is not delayed by it) and a quiet
// second has passed with no snapshot applied (so that the worker's next
// command does not wait for it); when no window is shown, after that second
// alone. Asked again before then, it is done once. Called on the UI thread.
void return_memory_after_frame();

// A snapshot was applied: a return waiting for its quiet second waits a
// whole second more, from now.
void postpone_memory_return();

// How many times return_memory_after_frame() has given memory back (counted
// once it is done), on any thread.
int memory_returns();

// Where a return stands, on the UI thread.
enum class MemoryReturnPhase {
    idle, // none asked, or the last one done
    waiting_for_frame, // for the shown window's next frame
    waiting_for_quiet, // for a quiet second with no snapshot applied
    trimming, // the side thread gives the memory back
};
struct MemoryReturnState {
    MemoryReturnPhase phase = MemoryReturnPhase::idle;
    // When the quiet wait was last (re)started; the memory goes back a quiet
    // second after it.
    std::chrono::steady_clock::time_point quiet_since;
};
MemoryReturnState memory_return_state();

// Tests only: the length of the quiet wait (a second); a wait running starts
// again with the new length.
void set_memory_return_quiet(std::chrono::milliseconds quiet);

} // namespace shell
