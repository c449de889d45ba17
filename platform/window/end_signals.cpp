// The watcher of SIGTERM, SIGINT and SIGHUP: the handler records the signal, wakes a thread through
// a pipe and interrupts the main thread's script. The thread writes nothing: it closes a box the main
// thread waits in, and ends the process only when the main thread has not ended by itself within
// the grace time. Where no thread can be had, a timer signal does the thread's work.
#include "platform/window/end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/os/leak_check.h"
#include "platform/os/process.h"
#include "platform/os/thread_start.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace platform {

std::atomic<void (*)()> g_pfnInterruptMainThread{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read in a signal handler");
std::atomic<void (*)()> g_pfnWriteEndInStead{nullptr};

namespace {

std::atomic<int> g_endSignal{0};
std::atomic<int> g_modalDepth{0};
// What the main thread is in, as one word so that the watcher takes the end over only at a moment
// it truly is in cuttable work and writing nothing: the depth of its CuttableWorks, of its EndWritings,
// and whether the watcher has taken the end over (the main thread then waits for the process's end).
std::atomic<uint32_t> g_mainState{0};
constexpr uint32_t kCuttableUnit = 1;
constexpr uint32_t kCuttableMask = 0xFFFF;
constexpr uint32_t kEndWritingUnit = 0x10000;
constexpr uint32_t kEndWritingMask = 0x7FFF0000;
constexpr uint32_t kTakenOver = 0x80000000u;
std::atomic<int> g_graceMs{kEndGraceMs};
// The handler writes a byte here at each signal and nobody reads it: readable for good once one came.
int g_noticePipe[2] = {-1, -1};
// Written once when the program ends by itself: the watcher stops.
int g_stopPipe[2] = {-1, -1};
// The child process of a box writes its id here, for the watcher to end it.
int g_boxChildPipe[2] = {-1, -1};
pid_t g_endWatchingPid = 0;
pthread_t g_mainThread{};

constexpr int kWatchTickMs = 20;
// Box processes of SDL's fallback box at once (one is usual); more are not closed.
constexpr int kMaxBoxChildren = 16;
// No thread could be had for the watcher: SIGALRM's handler looks instead, once the end is asked.
std::atomic<bool> g_watchOnTimer{false};
std::atomic<bool> g_ticking{false};

// A lost display or window is no signal: the program did not end as asked, and says so with 1.
int endExitCode(int cause) { return cause < 0 ? 1 : 128 + cause; }

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Only while the main thread stands still in its handler may its script be touched; a signal that
// another thread took goes on to the main thread.
void interruptMainThread(int sig) {
  if (!pthread_equal(pthread_self(), g_mainThread)) {
    pthread_kill(g_mainThread, sig);
    return;
  }
  if (void (*interrupt)() = g_pfnInterruptMainThread.load()) interrupt();
}

void startTimerWatch();

extern "C" void onEndSignal(int sig) {
  // A forked child (SDL shows an X11 message box from one) has no watcher: it just ends.
  if (getpid() != g_endWatchingPid) _exit(128 + sig);
  const int saved = errno;
  int none = 0;
  g_endSignal.compare_exchange_strong(none, sig);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_noticePipe[1], &byte, 1);
  startTimerWatch();
  interruptMainThread(sig);
  errno = saved;
}

// The box's child must not outlive the program it speaks for (it would stay on the screen).
extern "C" void onForkedChild() {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != g_endWatchingPid) _exit(128 + SIGTERM);  // the program ended before the line above
  if (g_modalDepth.load() == 0) return;
  // Forked for a box: none is shown once the program is asked to end; else the watcher may close it.
  if (const int cause = g_endSignal.load()) _exit(endExitCode(cause));
  const pid_t self = getpid();
  [[maybe_unused]] const ssize_t n = write(g_boxChildPipe[1], &self, sizeof self);
}

void forgetBoxChildren() {
  pid_t pid;
  while (read(g_boxChildPipe[0], &pid, sizeof pid) == sizeof pid) {
  }
}

// Ends a box's process; false when it is no running child of ours (any more).
bool endBoxChild(pid_t pid) {
  siginfo_t info{};
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    if (errno != ENOSYS) return false;
    // No process descriptors (an older kernel): the id is checked as a running child first.
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return false;
    kill(pid, SIGKILL);
    return true;
  }
  // The descriptor holds on to the process, so a reused id cannot be hit: only our running child is.
  const bool running =
      waitid(idtype_t(P_PIDFD), id_t(fd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  if (running) syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  close(fd);
  return running;
}

// What the watcher knows between two looks. A look allocates and locks nothing unless it may write
// the end, so a signal's handler may take it.
struct EndWatch {
  pid_t boxes[kMaxBoxChildren] = {};
  int boxCount = 0;
  int64_t asked = 0;  // when the end was asked
  int64_t deadline = 0;
  bool mayWrite = false;  // the watcher's own thread, not a signal's handler
};

// The main thread stays where it is until the process ends (the watcher writes the end meanwhile).
[[noreturn]] void waitForProcessEnd() {
  for (;;) pause();
}

// Marks the main thread in cuttable work or in its end writing; it waits there when the watcher
// has taken the end over.
void enterMainState(uint32_t unit) {
  if (g_mainState.fetch_add(unit) & kTakenOver) waitForProcessEnd();
}

void leaveMainState(uint32_t unit) {
  uint32_t state = g_mainState.load();
  do {
    if (state & kTakenOver) waitForProcessEnd();
  } while (!g_mainState.compare_exchange_weak(state, state - unit));
}

// True when the main thread was in cuttable work, writing nothing: it can no longer leave the work.
bool takeEndOver() {
  uint32_t state = g_mainState.load();
  while ((state & kCuttableMask) != 0 && (state & (kEndWritingMask | kTakenOver)) == 0)
    if (g_mainState.compare_exchange_weak(state, state | kTakenOver)) return true;
  return false;
}

// The main thread is held in cuttable work that does not come back: the end is written here.
void endInMainThreadsStead(const EndWatch& w) {
  const int64_t waited = nowMs() - w.asked;
  if (!w.mayWrite || waited < std::min(kStuckCallMs, g_graceMs.load()) || !takeEndOver()) return;
  if (void (*write)() = g_pfnWriteEndInStead.load()) write();
  _exit(endExitCode(g_endSignal.load()));
}

void closeBoxes(EndWatch& w) {
  pid_t pid;
  while (read(g_boxChildPipe[0], &pid, sizeof pid) == sizeof pid)
    if (w.boxCount < kMaxBoxChildren) w.boxes[w.boxCount++] = pid;
  int kept = 0;
  for (int i = 0; i < w.boxCount; ++i)
    if (endBoxChild(w.boxes[i])) w.boxes[kept++] = w.boxes[i];
  w.boxCount = kept;
}

// One look after the end was asked: a box the main thread waits in is closed, and the process ends
// when the main thread has not answered within the grace time.
void lookOnce(EndWatch& w) {
  if (g_modalDepth.load() > 0) closeBoxes(w);
  else w.boxCount = 0;
  endInMainThreadsStead(w);
  if ((g_mainState.load() & kEndWritingMask) != 0) w.deadline = nowMs() + g_graceMs.load();
  else if (nowMs() >= w.deadline) _exit(endExitCode(g_endSignal.load()));  // the main thread does not answer
}

void watchEnd() {
  pollfd first[2] = {{g_noticePipe[0], POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
  while (poll(first, 2, -1) < 0 && errno == EINTR) {
  }
  if (first[1].revents != 0 || first[0].revents == 0) return;
  EndWatch w;
  w.asked = nowMs();
  w.deadline = w.asked + g_graceMs.load();
  w.mayWrite = true;
  for (;;) {
    lookOnce(w);
    pollfd stop{g_stopPipe[0], POLLIN, 0};
    if (poll(&stop, 1, kWatchTickMs) > 0) return;
  }
}

// The watcher without a thread: the handler's looks, only ever one at a time (SIGALRM is held back
// while its handler runs).
EndWatch g_timerWatch;

extern "C" void onWatchTick(int) {
  if (getpid() != g_endWatchingPid) return;
  const int saved = errno;
  lookOnce(g_timerWatch);
  errno = saved;
}

// Starts the looks once the end is asked (from a handler, too).
void startTimerWatch() {
  if (!g_watchOnTimer.load() || g_ticking.exchange(true)) return;
  g_timerWatch.asked = nowMs();
  g_timerWatch.deadline = g_timerWatch.asked + g_graceMs.load();
  itimerval tick{};
  tick.it_interval.tv_usec = tick.it_value.tv_usec = kWatchTickMs * 1000;
  setitimer(ITIMER_REAL, &tick, nullptr);
}

// Interrupted calls go on as they do after the end signal itself.
void watchOnTimer() {
  struct sigaction action {};
  action.sa_handler = &onWatchTick;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGALRM, &action, nullptr) == 0) g_watchOnTimer.store(true);
}

// Joins the watcher when the program ends by itself.
struct EndWatcher {
  std::thread thread;
  ~EndWatcher() {
    if (g_ticking.load()) {
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
    }
    if (!thread.joinable()) return;
    const char stop = 0;
    if (write(g_stopPipe[1], &stop, 1) == 1) thread.join();
    else thread.detach();  // the pipe is gone: nothing can wake the thread, and nothing is left for it
  }
};

EndWatcher& endWatcher() {
  static EndWatcher w;
  return w;
}

}  // namespace

void watchEndSignals() {
  // Every program comes here first: no file is written before it, not even the error log.
  ignoreWriteSignals();
  if (g_noticePipe[0] >= 0) return;
  if (pipe2(g_noticePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (pipe2(g_stopPipe, O_CLOEXEC) != 0 || pipe2(g_boxChildPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    for (int* fd : {&g_noticePipe[0], &g_noticePipe[1], &g_stopPipe[0], &g_stopPipe[1]})
      if (*fd >= 0) close(std::exchange(*fd, -1));
    return;
  }
  g_endWatchingPid = getpid();
  g_mainThread = pthread_self();
  pthread_atfork(nullptr, nullptr, &onForkedChild);
  // SDL would turn the signals into its quit event only, which a box's own loop never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!startThread(endWatcher().thread, &watchEnd)) watchOnTimer();
  struct sigaction action {};
  action.sa_handler = &onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A program started under nohup was asked to outlive its terminal: its SIGHUP stays ignored.
  struct sigaction hangup {};
  if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

int endSignal() { return g_endSignal.load(); }

int exitCodeAfterSignals(int code) { return endSignal() != 0 ? endExitCode(endSignal()) : code; }

namespace {

// Asks for the end as a signal does, for a cause that is no signal.
void endWithoutSignal(int cause) {
  int none = 0;
  if (!g_endSignal.compare_exchange_strong(none, cause)) return;
  if (g_noticePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_noticePipe[1], &byte, 1);
    startTimerWatch();
  }
  // A script loop that asks nothing stops as at a signal; only the main thread may stop it.
  if (g_noticePipe[1] >= 0 && pthread_equal(pthread_self(), g_mainThread))
    if (void (*interrupt)() = g_pfnInterruptMainThread.load()) interrupt();
}

}  // namespace

void endForLostDisplay() { endWithoutSignal(kLostDisplayEnd); }

void endForLostWindow() { endWithoutSignal(kLostWindowEnd); }

bool sleepUnlessEnding(uint32_t ms) {
  const int64_t end = nowMs() + ms;
  for (;;) {
    if (endSignal() != 0) return false;
    const int64_t left = end - nowMs();
    if (left <= 0) return true;
    // Without a watcher the descriptor is -1, which poll passes over: a plain sleep.
    pollfd notice{g_noticePipe[0], POLLIN, 0};
    poll(&notice, 1, int(std::min<int64_t>(left, INT_MAX)));
  }
}

int finishProgram(int code) {
  if (endSignal() == 0) return code;
  std::fflush(nullptr);
#if defined(ENGINE_LEAK_CHECKED)
  __lsan_do_leak_check();  // what the exit's own check would have found
#endif
  _exit(code);
}

void setEndGraceMs(int ms) { g_graceMs.store(ms); }

EndWriting::EndWriting() { enterMainState(kEndWritingUnit); }
EndWriting::~EndWriting() { leaveMainState(kEndWritingUnit); }

// Only the main thread's work counts: another thread's never holds the end back.
CuttableWork::CuttableWork() {
  if (g_endWatchingPid != 0 && pthread_equal(pthread_self(), g_mainThread)) enterMainState(kCuttableUnit);
}

CuttableWork::~CuttableWork() {
  if (g_endWatchingPid != 0 && pthread_equal(pthread_self(), g_mainThread)) leaveMainState(kCuttableUnit);
}

ModalWait::ModalWait() {
  forgetBoxChildren();  // ids of boxes before this one
  ++g_modalDepth;
}

ModalWait::~ModalWait() {
  --g_modalDepth;
  forgetBoxChildren();
}

}  // namespace platform
