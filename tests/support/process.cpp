/*
 * Starts a child program with both output streams on pipes and gathers what it writes until both
 * pipes close, the deadline passes or the watch stops it. runProcess takes the same path without a
 * watch, and threadStacks runs gdb through it. The exit code stays -1 unless the program exited by
 * itself, while output gathered before a kill is kept. A scope variable set during static
 * initialization reaches the children through the environment, unless the caller passes another
 * one.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_programs.h"

extern char** environ;

namespace {
// Programs started by different test processes never take each other for another copy; a test's
// own windows and the programs it starts share the scope, set before any window exists.
const bool g_instanceScopeSet = [] {
  // The last argument, 0, keeps a scope that is already set, so a process started with one stays
  // in it.
  return setenv("ENGINE_INSTANCE_SCOPE", ("test-" + std::to_string(getpid())).c_str(), 0) == 0;
}();
}  // namespace

std::string startedProgramScope() {
  const char* scope = std::getenv("ENGINE_INSTANCE_SCOPE");
  return scope ? scope : "";
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                         const std::vector<std::string>* environment) {
  return runProcessWatched(program, args, timeoutMs, timeoutMs, nullptr, environment);
}

ProcessResult runProcessWatched(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                                int periodMs, const ProcessWatch& watch, const std::vector<std::string>* environment) {
  ProcessResult result;
  int out[2], err[2];
  // Close-on-exec: only the program's own output (and its children's) holds the pipes open.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lack the close-on-exec flag, so streams 1 and 2 survive the exec while
  // the original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    for (const auto& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid;
  int rc = spawnInOwnGroup(pid, program, &actions, nullptr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or read would never report the end of the stream.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  // <chrono> cannot be compiled with the Shift-JIS execution character set (its micro sign).
  auto nowMs = [] {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  // Fixed once, so output that keeps arriving does not extend the time allowed.
  const int64_t deadline = nowMs() + timeoutMs;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    int left = int(deadline - nowMs());
    if (left <= 0) {
      killed = true;
      break;
    }
    // With 250 ms left and a period of 100 the wait is 100 ms; with 30 left it is 30. The lower
    // bound of 1 matters because poll would spin on a period of 0 and wait without limit on a
    // negative one.
    if (poll(fds, 2, std::min(left, std::max(periodMs, 1))) > 0) {
      for (int i = 0; i < 2; ++i) {
        // A closed pipe with nothing left to read may report POLLHUP alone; the read then returns
        // 0 and the stream is closed below. poll ignores entries whose descriptor is -1.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          (i == 0 ? result.output : result.errors).append(buf, size_t(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    if (watch && open > 0 && !watch(int(pid), result.output)) {
      killed = true;
      break;
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (killed) {
    killChild(pid);
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // What it started and left running (its output closed) would outlive the test.
  endChildGroup(pid);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string threadStacks(int pid) {
  const ProcessResult r =
      runProcess(findOnPath("gdb"), {"-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"}, 60000);
  // Without a thread listing from gdb, the kernel's own view of each thread has to do.
  if (r.output.find("Thread") != std::string::npos) return r.output;
  std::string out;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  // The error argument keeps a vanished process from throwing: the loop then has no entries and
  // the text stays empty.
  for (const auto& thread : std::filesystem::directory_iterator(task, error)) {
    auto read = [&](const char* name) {
      std::ifstream in(thread.path() / name);
      std::string text;
      std::getline(in, text);
      return text;
    };
    out += read("stat") + " wchan=" + read("wchan") + " syscall=" + read("syscall") + "\n";
  }
  return out.empty() ? "(no stacks: the process is gone)\n" : out;
}

double processCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');  // the program name may hold spaces
  if (name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  long user = -1, system = -1;
  for (int n = 1; n <= 13 && fields >> field; ++n) {  // after the name, utime and stime are 12th and 13th
    if (n == 12) user = std::atol(field.c_str());
    if (n == 13) system = std::atol(field.c_str());
  }
  if (user < 0 || system < 0) return -1;
  // Both times are in clock ticks: 150 user and 50 system ticks at 100 a second give 2.0.
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}
