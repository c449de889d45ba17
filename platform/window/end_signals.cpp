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

std::atomic<int> g_endSignal{0};
int g_endPipe[2] = {-1, -1};
pid_t g_endWatchingPid = 0;

struct EndSignalState {
  // Held while deciding and while ending: a modal wait that returns meanwhile stops at its lock.
  std::mutex mutex;
  EndWriter writeEnd = nullptr;
  int modalDepth = 0;
  bool quitAsked = false;
};

EndSignalState& signalState() {
  static EndSignalState s;
  return s;
}

extern "C" void onEndSignal(int sig) {
  // A forked child (SDL shows an X11 message box from one) has no watcher: it just ends.
  if (getpid() != g_endWatchingPid) _exit(128 + sig);
  const int saved = errno;
  int none = 0;
  g_endSignal.compare_exchange_strong(none, sig);
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = write(g_endPipe[1], &byte, 1);
  errno = saved;
}

std::atomic<bool> g_endingNow{false};

// Called with the state's mutex held.
[[noreturn]] void endAtOnce(EndSignalState& s) {
  g_endingNow.store(true);
  if (s.writeEnd) s.writeEnd();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(128 + g_endSignal.load());
}

// The quit event the pump turns into WM_QUIT; false when no event queue runs to carry it.
bool askForQuit() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return SDL_PushEvent(&e) == 1;
}

void watchEndPipe() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(g_endPipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;  // 0: the program's own end stops the watcher
    EndSignalState& s = signalState();
    std::unique_lock lock(s.mutex);
    if (s.modalDepth > 0 || s.quitAsked || !askForQuit()) endAtOnce(s);
    s.quitAsked = true;
  }
}

// The box's child must not outlive the program it speaks for (it would stay on the screen).
extern "C" void onForkedChild() {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != g_endWatchingPid) _exit(128 + SIGTERM);  // the program ended before the line above
}

// Joins the watcher when the program ends normally.
struct EndWatcher {
  std::thread thread;
  ~EndWatcher() {
    if (!thread.joinable()) return;
    const unsigned char stop = 0;
    if (write(g_endPipe[1], &stop, 1) == 1) thread.join();
    else thread.detach();  // the pipe is gone: nothing can wake the thread, and nothing is left for it
  }
};

EndWatcher& endWatcher() {
  static EndWatcher w;
  return w;
}

}  // namespace

void watchEndSignals(EndWriter writeEnd) {
  EndSignalState& s = signalState();
  {
    std::lock_guard lock(s.mutex);
    s.writeEnd = writeEnd;
  }
  if (g_endPipe[0] >= 0) return;
  if (pipe2(g_endPipe, O_CLOEXEC) != 0) return;
  g_endWatchingPid = getpid();
  pthread_atfork(nullptr, nullptr, &onForkedChild);
  // SDL would turn the signals into its quit event only, which a box's own loop never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  endWatcher().thread = std::thread(&watchEndPipe);
  struct sigaction action {};
  action.sa_handler = &onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int endSignal() { return g_endSignal.load(); }

int exitCodeAfterSignals(int code) { return endSignal() != 0 ? 128 + endSignal() : code; }

bool endingBySignal() { return g_endingNow.load(); }

ModalWait::ModalWait() {
  EndSignalState& s = signalState();
  std::unique_lock lock(s.mutex);
  if (s.quitAsked) endAtOnce(s);
  ++s.modalDepth;
}

ModalWait::~ModalWait() {
  EndSignalState& s = signalState();
  std::lock_guard lock(s.mutex);
  --s.modalDepth;
}

}  // namespace platform
