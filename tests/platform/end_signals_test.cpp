// SIGTERM and SIGINT in a forked child that watches them: inside a modal wait they end it at once
// after its end writer ran; outside one the first asks for a quit through SDL's event queue, and
// only a repeated signal (or no queue to ask through) ends it from the watcher.
#include "platform/window/end_signals.h"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

int g_markerFd = -1;

void writeMarker() {
  [[maybe_unused]] const ssize_t n = write(g_markerFd, "end", 3);
}

struct Child {
  bool modal;       // parked in a modal wait, as inside a message box
  bool events;      // SDL's event queue runs
  bool readsQuit;   // and the child takes the quit event from it (exit 7)
};

[[noreturn]] void runChild(const Child& c, int readyFd) {
  platform::watchEndSignals(&writeMarker);
  // The queue as the case has it, whatever the tests before left running in this process.
  for (int i = 0; !c.events && i < 16 && SDL_WasInit(SDL_INIT_EVENTS); ++i) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  if (c.events && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) _exit(90);
  std::optional<platform::ModalWait> wait;
  if (c.modal) wait.emplace();
  [[maybe_unused]] const ssize_t n = write(readyFd, "r", 1);
  for (;;) {
    SDL_Event e;
    while (c.readsQuit && SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) _exit(7);
    usleep(2000);
  }
}

struct Outcome {
  int exitCode = -1;
  std::string written;
};

// Forks the child, sends the signal once (or every 50 ms while it runs) and reaps it.
Outcome signalChild(const Child& c, int sig, bool repeat) {
  int ready[2], marker[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(marker), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(marker[0]);
    g_markerFd = marker[1];
    runChild(c, ready[1]);
  }
  close(ready[1]);
  close(marker[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  Outcome out;
  int status = 0;
  bool ended = false;
  kill(pid, sig);
  for (int i = 0; i < 400 && !ended; ++i) {
    usleep(50000);
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && repeat) kill(pid, sig);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    out.exitCode = WEXITSTATUS(status);
  }
  char buffer[16];
  ssize_t n;
  while ((n = read(marker[0], buffer, sizeof buffer)) > 0) out.written.append(buffer, size_t(n));
  close(marker[0]);
  return out;
}

TEST(EndSignals, EndTheProgramAtAnyPoint) {
  const struct {
    const char* what;
    Child child;
    int sig;
    bool repeat;
    int exitCode;
    const char* written;
  } cases[] = {
      {"SIGTERM inside a box", {true, true, false}, SIGTERM, false, 128 + SIGTERM, "end"},
      {"SIGINT inside a box", {true, false, false}, SIGINT, false, 128 + SIGINT, "end"},
      {"outside a box: the program quits its own way", {false, true, true}, SIGTERM, false, 7, ""},
      {"outside a box, the quit not read: a second signal ends it", {false, true, false}, SIGTERM, true,
       128 + SIGTERM, "end"},
      {"no event queue to ask through", {false, false, false}, SIGINT, false, 128 + SIGINT, "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = signalChild(c.child, c.sig, c.repeat);
    EXPECT_EQ(out.exitCode, c.exitCode);
    EXPECT_EQ(out.written, c.written);
  }
}

TEST(EndSignals, ExitCodeNamesNoSignalWhileNoneCame) {
  EXPECT_EQ(platform::endSignal(), 0);
  EXPECT_EQ(platform::exitCodeAfterSignals(3), 3);
}

}  // namespace
