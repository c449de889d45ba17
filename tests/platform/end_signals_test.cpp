// SIGTERM, SIGINT and SIGHUP in a forked child that watches them and stands for a program's main
// thread: the signal only asks, the main thread ends the program and writes its end once, whatever
// signals come; a box it waits in is closed; a main thread that never answers is ended after the
// grace time with nothing written, unless it is held in a driver call: the watcher writes the end
// then, and the main thread never goes on past the call.
#include "platform/window/end_signals.h"

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/thread_start.h"
#include "platform/ui/message_box.h"
#include "platform/window/message_pump.h"
#include "platform/window/win_ids.h"

namespace {

int g_markerFd = -1;

// Signals cut a sleep short: the rest is slept again.
void pauseMs(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The end a program writes: who wrote it, so two writers or the watcher's thread would show.
void writeEnd(int slowMs) {
  platform::EndWriting writing;
  const bool mainThread = syscall(SYS_gettid) == getpid();
  pauseMs(slowMs);
  const std::string text = mainThread ? "end@main;" : "end@other;";
  [[maybe_unused]] const ssize_t n = write(g_markerFd, text.data(), text.size());
}

// How the child's main thread spends its time until it notices the end.
enum class MainThread {
  Busy,       // a loop that reads no messages and asks endSignal(), as the script's main loop does
  Pump,       // a loop on the message pump with no event queue; a dialog's loop takes the first quit
  Box,        // parked in a box whose child process never answers
  Sleeping,   // a long sleep of the script
  Resting,    // a loop that rests until the player acts, with no time limit
  Stuck,      // never notices
  InDriver,   // held in a call to the window system or the GL driver that never comes back
  BackFromDriver,  // such a call comes back while the watcher writes the end in its stead
  DriverAfterEnd,  // writes its end, then is held in such a call
};

struct Child {
  MainThread main;
  int writeMs = 0;          // the end writing takes this long
  bool threadless = false;  // the system refuses every thread, the watcher's too
  bool lostWindow = false;  // the end is asked by the main window's loss (before the call), not the signal
};

[[noreturn]] void endChild(int writeMs) {
  writeEnd(writeMs);
  _exit(platform::exitCodeAfterSignals(0));
}

// The end a program writes, written by the watcher in the main thread's stead: slow enough that a
// main thread that came back meanwhile would show.
void writeEndInStead() {
  const bool mainThread = syscall(SYS_gettid) == getpid();
  pauseMs(300);
  const std::string text = mainThread ? "end@main;" : "end@watcher;";
  [[maybe_unused]] const ssize_t n = write(g_markerFd, text.data(), text.size());
}

[[noreturn]] void runChild(const Child& c, int readyFd) {
  platform::refuseThreadStarts(c.threadless);
  platform::watchEndSignals();
  platform::setEndGraceMs(400);
  [[maybe_unused]] ssize_t n = 0;
  switch (c.main) {
    case MainThread::Busy: {
      n = write(readyFd, "r", 1);
      while (platform::endSignal() == 0) {
      }
      endChild(c.writeMs);
    }
    case MainThread::Pump: {
      // No event queue, whatever the tests before left running in this process.
      for (int i = 0; i < 16 && SDL_WasInit(SDL_INIT_EVENTS); ++i) SDL_QuitSubSystem(SDL_INIT_EVENTS);
      platform::resetMessageQueue();
      n = write(readyFd, "r", 1);
      int quits = 0;
      for (;;) {
        platform::Message m;
        if (!platform::peekMessage(m, true)) {
          pauseMs(2);
          continue;
        }
        if (m.message == WM_QUIT && ++quits == 2) endChild(c.writeMs);
      }
    }
    case MainThread::Box: {
      pid_t box;
      {
        platform::ModalWait wait;
        box = fork();
        if (box == 0) {
          for (;;) pause();
        }
        n = write(readyFd, "r", 1);
        int status = 0;
        while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
        }
      }
      // The box's answer is lost: the program goes on, and its next look sees the end.
      if (platform::endSignal() != 0) endChild(c.writeMs);
      _exit(90);
    }
    case MainThread::Resting: {
      // SDL's wait itself goes on after a signal: the rest must look for the end by itself.
      platform::resetMessageQueue();
      SDL_InitSubSystem(SDL_INIT_EVENTS);
      n = write(readyFd, "r", 1);
      for (;;) {
        platform::waitForInput(-1);
        platform::Message m;
        while (platform::peekMessage(m, true))
          if (m.message == WM_QUIT) endChild(c.writeMs);
      }
    }
    case MainThread::Sleeping:
      n = write(readyFd, "r", 1);
      if (platform::sleepUnlessEnding(60000)) _exit(91);
      endChild(c.writeMs);
    case MainThread::Stuck:
      n = write(readyFd, "r", 1);
      for (;;) pause();
    case MainThread::InDriver:
    case MainThread::BackFromDriver: {
      platform::g_pfnWriteEndInStead = writeEndInStead;
      {
        if (c.lostWindow) platform::endForLostWindow();
        platform::DriverCall call;
        n = write(readyFd, "r", 1);
        while (platform::endSignal() == 0) pauseMs(1);
        // Back while the watcher writes (it took over at the grace time and writes for 300 ms).
        pauseMs(c.main == MainThread::InDriver ? 60000 : 550);
      }
      // Past the call the main thread would go on changing what the watcher writes.
      n = write(g_markerFd, "went on;", 8);
      endChild(c.writeMs);
    }
    case MainThread::DriverAfterEnd: {
      // What the end writes is no longer owed once the main thread wrote it.
      static std::atomic<bool> owed{true};
      platform::g_pfnWriteEndInStead = [] {
        if (owed.exchange(false)) writeEndInStead();
      };
      n = write(readyFd, "r", 1);
      while (platform::endSignal() == 0) pauseMs(1);
      writeEnd(c.writeMs);
      owed = false;
      platform::DriverCall call;
      for (;;) pause();
    }
  }
  _exit(92);
}

struct Outcome {
  int exitCode = -1;
  int ms = 0;  // from the first signal to the end
  std::string written;
};

int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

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
  const int64_t start = nowMs();
  kill(pid, sig);
  for (int i = 0; i < 400 && !ended; ++i) {
    pauseMs(50);
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && repeat) kill(pid, sig);
  }
  out.ms = int(nowMs() - start);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    out.exitCode = WEXITSTATUS(status);
  }
  char buffer[64];
  ssize_t n;
  while ((n = read(marker[0], buffer, sizeof buffer)) > 0) out.written.append(buffer, size_t(n));
  close(marker[0]);
  return out;
}

TEST(EndSignals, TheMainThreadEndsTheProgramAndWritesItsEndOnce) {
  const struct {
    const char* what;
    Child child;
    int sig;
    bool repeat;
    int exitCode;
    const char* written;
  } cases[] = {
      {"a loop that reads no messages", {MainThread::Busy}, SIGTERM, false, 128 + SIGTERM, "end@main;"},
      {"signals that keep coming", {MainThread::Busy}, SIGINT, true, 128 + SIGINT, "end@main;"},
      {"signals all through a long end writing", {MainThread::Busy, 1500}, SIGTERM, true, 128 + SIGTERM,
       "end@main;"},
      {"the pump's quit, also after a dialog took one", {MainThread::Pump}, SIGTERM, false, 128 + SIGTERM,
       "end@main;"},
      {"a box that never answers is closed", {MainThread::Box}, SIGTERM, false, 128 + SIGTERM, "end@main;"},
      {"a second signal while the box closes", {MainThread::Box}, SIGINT, true, 128 + SIGINT, "end@main;"},
      {"a long sleep is cut short", {MainThread::Sleeping}, SIGTERM, false, 128 + SIGTERM, "end@main;"},
      {"a rest for the player ends", {MainThread::Resting}, SIGTERM, false, 128 + SIGTERM, "end@main;"},
      // A closed terminal or remote session ends the program as a log-out does.
      {"a hang-up in a loop that reads no messages", {MainThread::Busy}, SIGHUP, false, 128 + SIGHUP, "end@main;"},
      {"hang-ups all through a long end writing", {MainThread::Busy, 1500}, SIGHUP, true, 128 + SIGHUP,
       "end@main;"},
      {"a hang-up closes a box that never answers", {MainThread::Box}, SIGHUP, false, 128 + SIGHUP, "end@main;"},
      {"a hang-up ends a rest for the player", {MainThread::Resting}, SIGHUP, false, 128 + SIGHUP, "end@main;"},
      {"a main thread that never answers: ended, nothing written", {MainThread::Stuck}, SIGTERM, false,
       128 + SIGTERM, ""},
      // A process refused every thread has no watcher thread: a timer signal watches in its place, so
      // a box is still closed and a main thread that never answers is still ended.
      {"no thread: a loop that reads no messages", {MainThread::Busy, 0, true}, SIGTERM, false, 128 + SIGTERM,
       "end@main;"},
      {"no thread: signals all through a long end writing", {MainThread::Busy, 1500, true}, SIGTERM, true,
       128 + SIGTERM, "end@main;"},
      {"no thread: a box that never answers is closed", {MainThread::Box, 0, true}, SIGTERM, false, 128 + SIGTERM,
       "end@main;"},
      {"no thread: a long sleep is cut short", {MainThread::Sleeping, 0, true}, SIGHUP, false, 128 + SIGHUP,
       "end@main;"},
      {"no thread: a main thread that never answers: ended, nothing written", {MainThread::Stuck, 0, true}, SIGTERM,
       false, 128 + SIGTERM, ""},
      // Held in a driver call, the main thread changes nothing the end writes: the watcher writes it.
      {"a main thread held in a driver call: the watcher writes the end", {MainThread::InDriver}, SIGTERM, false,
       128 + SIGTERM, "end@watcher;"},
      {"a driver call that comes back meanwhile waits for the end", {MainThread::BackFromDriver}, SIGTERM, false,
       128 + SIGTERM, "end@watcher;"},
      {"held in a driver call after its own end writing: written once", {MainThread::DriverAfterEnd}, SIGTERM,
       false, 128 + SIGTERM, "end@main;"},
      {"a lost window's end, held in a driver call", {MainThread::InDriver, 0, false, true}, 0, false, 1,
       "end@watcher;"},
      // A signal's handler writes nothing: without the watcher's thread the grace time ends it all.
      {"no thread: held in a driver call, ended, nothing written", {MainThread::InDriver, 0, true}, SIGTERM, false,
       128 + SIGTERM, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = signalChild(c.child, c.sig, c.repeat);
    EXPECT_EQ(out.exitCode, c.exitCode);
    EXPECT_EQ(out.written, c.written);
    // Prompt: a main thread that answers well within the grace time, one that does not soon after.
    EXPECT_LT(out.ms, c.child.writeMs + 5000);
  }
}

// A forked child's end: its exit code (-1 when a signal killed it) and what it wrote to the pipe.
struct Reaped {
  int exitCode = -1;
  std::string written;
};

Reaped reap(pid_t pid, int readFd) {
  Reaped out;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  char buffer[64];
  for (ssize_t n; (n = read(readFd, buffer, sizeof buffer)) > 0;) out.written.append(buffer, size_t(n));
  close(readFd);
  return out;
}

// An end asked from outside is not held up by what the libraries do at the exit (Mesa joins a
// thread of the lowest priority there); any other end runs it as usual.
TEST(EndSignals, AnEndAskedFromOutsideSkipsTheExitWork) {
  const struct {
    const char* what;
    bool lostWindow;
    int exitCode;
    const char* written;
  } cases[] = {
      {"the main window gone", true, 1, ""},
      {"an end of the program's own", false, 0, "exit work;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int marker[2];
    ASSERT_EQ(pipe(marker), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(marker[0]);
      g_markerFd = marker[1];
      platform::watchEndSignals();
      std::atexit([] { [[maybe_unused]] const ssize_t n = write(g_markerFd, "exit work;", 10); });
      if (c.lostWindow) platform::endForLostWindow();
      std::exit(platform::finishProgram(platform::exitCodeAfterSignals(0)));
    }
    close(marker[1]);
    const Reaped reaped = reap(pid, marker[0]);
    EXPECT_EQ(reaped.exitCode, c.exitCode);
    EXPECT_EQ(reaped.written, c.written);
  }
}

// Started under nohup (SIGHUP ignored), the program was asked to outlive its terminal: a hang-up
// ends nothing, and the signal stays ignored (for the programs it starts too).
TEST(EndSignals, AHangUpIgnoredAtTheStartStaysIgnored) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);
    platform::watchEndSignals();
    raise(SIGHUP);
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    _exit(platform::endSignal() == 0 && now.sa_handler == SIG_IGN ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EndSignals, ExitCodeNamesNoSignalWhileNoneCame) {
  EXPECT_EQ(platform::endSignal(), 0);
  EXPECT_EQ(platform::exitCodeAfterSignals(3), 3);
  EXPECT_TRUE(platform::sleepUnlessEnding(1));
}

// Once the program is asked to end, a box never waits: it answers as its Esc key would, whatever
// answers were scripted, so the code that raised it does nothing it asks about.
TEST(EndSignals, BoxesAfterTheRequestAnswerAsEscape) {
  int marker[2];
  ASSERT_EQ(pipe(marker), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(marker[0]);
    setenv("ENGINE_HEADLESS", "1", 1);
    platform::setMessageBoxProvider({});
    platform::queueMessageBoxAnswers({platform::kBoxYes, platform::kBoxYes, platform::kBoxYes});
    platform::watchEndSignals();
    raise(SIGTERM);
    const platform::BoxButtons kinds[] = {platform::BoxButtons::Ok, platform::BoxButtons::YesNo,
                                          platform::BoxButtons::YesNoCancel};
    std::string answers;
    for (platform::BoxButtons buttons : kinds)
      answers += std::to_string(platform::showMessageBox({"Confirm", "?", platform::BoxIcon::Question, buttons, {}, {}})) + ",";
    [[maybe_unused]] const ssize_t n = write(marker[1], answers.data(), answers.size());
    _exit(platform::exitCodeAfterSignals(0));
  }
  close(marker[1]);
  const Reaped reaped = reap(pid, marker[0]);
  EXPECT_EQ(reaped.exitCode, 128 + SIGTERM);
  EXPECT_EQ(reaped.written, std::to_string(platform::kBoxOk) + "," + std::to_string(platform::kBoxNo) + "," +
                         std::to_string(platform::kBoxCancel) + ",");
}

}  // namespace
