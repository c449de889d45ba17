// Measured program runs: posix_spawn with standard output on a pipe, polled until the program
// ends, and wait4 for its peak resident memory.
#include "platform/os/process_figures.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

// Runs a program as a child process and gathers its output, timings, peak memory and exit code in
// one ProgramRunFigures. measureProgramRun builds the argument and environment arrays, spawns the
// child, reads its pipe until end of file or the deadline, then reaps it. Times come from the
// monotonic clock through nowMs and msSince, counted from just before the spawn. A failed pipe or
// spawn returns the figures with started still false.
extern char** environ;

namespace platform {

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double msSince(double start) { return nowMs() - start; }

}  // namespace

ProgramRunFigures measureProgramRun(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnvironment, const std::string& folder,
                                    const std::string& marker, int timeoutMs) {
  ProgramRunFigures f;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return f;
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const std::string& e : extraEnvironment) envText.push_back(e);
  std::vector<char*> env, argv;
  // Pointers are taken only once envText is complete; a vector still growing could move its
  // strings and leave them dangling.
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate loses close-on-exec, so the child keeps the pipe only as its standard output.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const double start = nowMs();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, read would never report end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return f;
  }
  f.started = true;
  bool open = true;
  while (open) {
    const double left = timeoutMs - msSince(start);
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    // Rounded up so that 0.4 ms left waits 1 ms instead of spinning on a zero timeout.
    if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      open = false;
      break;
    }
    f.output.append(buffer, static_cast<size_t>(n));
    // Searches all output so far, so a marker split between two reads is still found.
    if (!f.sawMarker && !marker.empty() && f.output.find(marker) != std::string::npos) {
      f.sawMarker = true;
      f.msToMarker = msSince(start);
    }
  }
  close(out[0]);
  if (open) kill(pid, SIGKILL);  // timed out
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  f.msToExit = msSince(start);
  // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
  f.peakResidentBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

std::string runningExecutablePath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace platform
