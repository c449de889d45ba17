// The watcher of SIGTERM and SIGINT: the handler wakes a thread through a pipe, and the thread asks
// the program to quit, or ends it at once while a modal box holds the main thread.
#include "platform/window/end_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};
pid_t g_watchingPid = 0;

struct SignalState {
  // Held while deciding and while ending: a modal wait that returns meanwhile stops at its lock.
  std::mutex mutex;
  EndWriter writeEnd = nullptr;
  int modalDepth = 0;
  bool quitAsked = false;
};

SignalState& state() {
  static SignalState s;
  return s;
}

extern "C" void onEndSignal(int sig) {
  // A forked child (SDL shows an X11 message box from one) has no watcher: it just ends.
  if (getpid() != g_watchingPid) _exit(128 + sig);
  const int saved = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

// Called with the state's mutex held.
[[noreturn]] void endNow(SignalState& s) {
  if (s.writeEnd) s.writeEnd();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(128 + g_signal.load());
}

// The quit event the pump turns into WM_QUIT; false when no event queue runs to carry it.
bool askToQuit() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return SDL_PushEvent(&e) == 1;
}

void watch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;  // 0: the program's own end stops the watcher
    SignalState& s = state();
    std::unique_lock lock(s.mutex);
    if (s.modalDepth > 0 || s.quitAsked || !askToQuit()) endNow(s);
    s.quitAsked = true;
  }
}

// The box's child must not outlive the program it speaks for (it would stay on the screen).
extern "C" void onForkedChild() {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != g_watchingPid) _exit(128 + SIGTERM);  // the program ended before the line above
}

// Joins the watcher when the program ends normally.
struct Watcher {
  std::thread thread;
  ~Watcher() {
    if (!thread.joinable()) return;
    const unsigned char stop = 0;
    if (write(g_pipe[1], &stop, 1) == 1) thread.join();
    else thread.detach();  // the pipe is gone: nothing can wake the thread, and nothing is left for it
  }
};

Watcher& watcher() {
  static Watcher w;
  return w;
}

}  // namespace

void watchEndSignals(EndWriter writeEnd) {
  SignalState& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.writeEnd = writeEnd;
  }
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
  g_watchingPid = getpid();
  pthread_atfork(nullptr, nullptr, &onForkedChild);
  // SDL would turn the signals into its quit event only, which a box's own loop never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  watcher().thread = std::thread(&watch);
  struct sigaction action {};
  action.sa_handler = &onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int endSignal() { return g_signal.load(); }

int exitCodeAfterSignals(int code) { return endSignal() != 0 ? 128 + endSignal() : code; }

ModalWait::ModalWait() {
  SignalState& s = state();
  std::unique_lock lock(s.mutex);
  if (s.quitAsked) endNow(s);
  ++s.modalDepth;
}

ModalWait::~ModalWait() {
  SignalState& s = state();
  std::lock_guard lock(s.mutex);
  --s.modalDepth;
}

}  // namespace platform
