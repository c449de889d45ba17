// Starting a thread where the system may refuse one (a process at its thread limit): the caller
// learns it and goes on without the thread, doing the work itself or telling the player; a refused
// start never ends the program.
#pragma once
#include <functional>
#include <thread>

namespace platform {

// Starts body on a new thread held by `thread`; false, `thread` left empty, when none can be had.
bool startThread(std::thread& thread, std::function<void()> body);
// Starts body on a new thread, or runs it to its end on the calling thread when none can be had;
// true when it went to a thread (to be joined).
bool startThreadOrRun(std::thread& thread, std::function<void()> body);
// Whether the system gives a thread now: one that does nothing is started and joined (a refusal is
// counted as any other).
bool threadStartsGranted();

// Test switch: while on, every start above is refused as a system at its thread limit refuses it.
void refuseThreadStarts(bool refuse);
// Starts refused since the program began (by the switch or by the system).
int refusedThreadStarts();

}  // namespace platform
