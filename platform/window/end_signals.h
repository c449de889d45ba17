// SIGTERM, SIGINT and SIGHUP end the program at any point: a desktop's log-out, a kill or a closed
// terminal must not wait for the player to close a message box first. A signal only asks; the main
// thread ends the program its own way, so whatever the run keeps is written once, by that thread.
#pragma once
#include <atomic>
#include <cstdint>

namespace platform {

// Catches SIGTERM, SIGINT and SIGHUP (instead of SDL) from now on, SIGHUP only when it was not
// ignored at the start (nohup), and ignores SIGXFSZ and SIGPIPE (a failed write is reported or
// dropped, see ignoreWriteSignals). Call first, before any other thread and before the video
// starts. After a signal:
// - the message pump hands the main thread a WM_QUIT whenever none is queued (also with no window);
// - loops that read no messages ask endSignal() (the script's main loop, between statements);
// - g_pfnInterruptMainThread stops a loop that asks nothing (a Lua or Squirrel loop);
// - a message box the main thread waits in is closed (it answers as its Esc key would), and no
//   new one is shown;
// - when the main thread sits in work that may not look for the end for long (CuttableWork: a call
//   to the window system or the GL driver, the Shift-JIS pass or compile of a script file) and has
//   not ended within kStuckCallMs, the watcher writes the end in its stead (g_pfnWriteEndInStead)
//   and ends the process;
// - when the main thread has not ended within the grace time (and is not writing its end, see
//   EndWriting), the watcher ends the process with 128 + the signal number, writing nothing.
// A lost display (endForLostDisplay) and a main window another program took away
// (endForLostWindow) ask the same way. The watching is a thread's; where the system refuses it one,
// SIGALRM's ticks from the end's request on (the program uses no other).
void watchEndSignals();
// Stops what the main thread runs without asking endSignal() (a Lua or Squirrel loop that never
// calls the engine). Called from the signal's handler on the main thread (a handler that runs on
// another thread passes the signal on to it), so it may do only what a handler may and meets the
// main thread's data standing still. Installed at start-up; none stops nothing.
extern std::atomic<void (*)()> g_pfnInterruptMainThread;

// The signal that asked the program to end; 0 while none came (kLostDisplayEnd when the display went,
// kLostWindowEnd when the main window did).
int endSignal();
// Exit code of a program ended by a signal: 128 + its number; 1 after a lost display or main window;
// otherwise code.
int exitCodeAfterSignals(int code);

// What endSignal() gives once the connection to the display was lost.
constexpr int kLostDisplayEnd = -1;
// The display is gone: the program ends as at an end signal, its own way (its settings written), with
// exit code 1; the watcher's grace time holds. Called where the window layer learns it (the X
// library's handler, on the thread that met it); a signal that came first keeps its code.
void endForLostDisplay();
// What endSignal() gives once another program destroyed the program's main window.
constexpr int kLostWindowEnd = -2;
// The main window is gone (destroyed by another X client): nobody can be asked any more, so the
// program ends as at an end signal, its own way, with exit code 1. Called by the window layer on
// the main thread; a signal or a lost display that came first keeps its code.
void endForLostWindow();
// The end of main: returns code, unless the end was asked from outside (a signal, the display or the
// main window gone), where the process ends here with code once the program has ended its own way:
// the libraries' exit work is not waited for (Mesa joins its shader cache's writer, a thread of the
// lowest priority that a busy machine runs last, for seconds).
int finishProgram(int code);
// Sleeps for ms milliseconds, or less when a signal asks the program to end; false then.
bool sleepUnlessEnding(uint32_t ms);

// The time the main thread has after a signal (and again after its end writing), in milliseconds.
constexpr int kEndGraceMs = 5000;
// Tests shorten it.
void setEndGraceMs(int ms);
// The time a main thread inside CuttableWork has after the end was asked before the watcher writes
// the end in its stead (the grace time when that is shorter): the end comes within a second.
constexpr int kStuckCallMs = 300;

// Writes what the run keeps (the engine's settings and read flags) on the watcher's thread while the
// main thread is held in CuttableWork; does nothing when the main thread has written it already or
// the program keeps nothing. Installed at start-up; none writes nothing.
extern std::atomic<void (*)()> g_pfnWriteEndInStead;

// Marks the main thread writing what the run keeps (its settings) for its lifetime: the watcher
// never ends the process meanwhile, and gives the rest of the end a new grace time afterwards.
class EndWriting {
 public:
  EndWriting();
  ~EndWriting();
  EndWriting(const EndWriting&) = delete;
  EndWriting& operator=(const EndWriting&) = delete;
};

// Marks the main thread, for its lifetime, as in work that may not look for the end for long, while
// it holds no lock of ours and is in the middle of no change of what the end writes, so the watcher
// may write the end in its stead. A main thread that comes back while the watcher does so waits
// there for the process's end. Other threads' work is not marked.
class CuttableWork {
 public:
  CuttableWork();
  ~CuttableWork();
  CuttableWork(const CuttableWork&) = delete;
  CuttableWork& operator=(const CuttableWork&) = delete;
};

// A call to the window system or the GL driver (a frame shown on the window): it may stall for long
// (a driver drawing into a window another program destroyed).
class DriverCall : public CuttableWork {};

// Marks the calling (main) thread as parked in a message box for its lifetime: a signal that comes
// meanwhile closes the box: a box of ours looks for the signal in its loop, and SDL's fallback box,
// which SDL shows from a child process, is ended by the watcher.
class ModalWait {
 public:
  ModalWait();
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
};

}  // namespace platform
