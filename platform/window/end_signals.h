// SIGTERM and SIGINT end the program at any point: a desktop's log-out or a kill must not wait for
// the player to close a message box first.
#pragma once

namespace platform {

// What the program's normal end writes (settings and the like); run once before an early exit.
using EndWriter = void (*)();

// Catches SIGTERM and SIGINT (instead of SDL) from now on. A signal asks the program to quit as
// its window's close would (a WM_QUIT through SDL's quit event), so the normal end runs. While the
// main thread waits in a modal box, or at a second signal, writeEnd runs at once on a watcher
// thread and the process exits with 128 + the signal number. Call before the video starts.
void watchEndSignals(EndWriter writeEnd);
// The signal that asked the program to end; 0 while none came.
int endSignal();
// Exit code of a program ended by a signal: 128 + its number; otherwise code.
int exitCodeAfterSignals(int code);
// True while the end writer runs for a signal: a box it raises is printed, never waited for.
bool endingBySignal();

// Marks the calling (main) thread as parked in a modal wait for its lifetime: a signal that comes
// meanwhile ends the program at once. A signal that came before it ends the program here.
class ModalWait {
 public:
  ModalWait();
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
};

}  // namespace platform
