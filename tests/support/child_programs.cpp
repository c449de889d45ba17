// X servers, programs on PATH and the children a test starts.
#include "support/child_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

extern char** environ;

namespace {

// <chrono> cannot be compiled with the Shift-JIS execution character set (its micro sign).
int64_t childClockMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pauseChildMs(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// A loaded machine starts its X server slowly.
constexpr int kDisplayStartMs = 60000;

}  // namespace

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

std::vector<char*> argvPointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

void stopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    pauseChildMs(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

VirtualDisplay::VirtualDisplay() {
  start(findOnPath("Xvfb"), {"-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"});
}

void VirtualDisplay::start(const std::string& program, const std::vector<std::string>& serverArgs) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server writes its display number to descriptor 3 once it accepts clients.
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{program, "-displayfd", "3"};
  args.insert(args.end(), serverArgs.begin(), serverArgs.end());
  std::vector<char*> argv = argvPointers(args);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (rc != 0) {
    pid_ = -1;
    close(ready[0]);
    return;
  }
  std::string number;
  const int64_t deadline = childClockMs() + kDisplayStartMs;
  pollfd fd{ready[0], POLLIN, 0};
  while (childClockMs() < deadline && poll(&fd, 1, 200) >= 0) {
    if (!(fd.revents & (POLLIN | POLLHUP))) continue;
    char c;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(); }

void VirtualDisplay::stop() {
  stopChild(pid_);
  pid_ = -1;
}

std::vector<std::string> VirtualDisplay::environment() const {
  std::vector<std::string> env;
  bool audio = false;  // a machine without a sound card plays silent, quietly, on SDL's dummy driver
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "ENGINE_HEADLESS" ||
        name == "ENGINE_FRAME_DUMP")
      continue;
    audio = audio || name == "SDL_AUDIODRIVER";
    env.push_back(entry);
  }
  if (!audio) env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("DISPLAY=" + name_);
  return env;
}
