// A forked child's report through a pipe, and how it ended.
#include "support/reporting_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {
std::string g_report;
int g_reportFd = -1;
}  // namespace

void sayToParent(const std::string& line) { g_report += line + "\n"; }

void endReport(int code) {
  [[maybe_unused]] const ssize_t n = write(g_reportFd, g_report.data(), g_report.size());
  _exit(code);
}

ChildReport runReportingChild(void (*body)(), int holdMs) {
  ChildReport out;
  int pipeFds[2];
  // Close-on-exec: the child's X server must not hold the pipe open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return out;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return out;
  }
  if (pid == 0) {
    close(pipeFds[0]);
    g_reportFd = pipeFds[1];
    body();
    endReport(0);
  }
  close(pipeFds[1]);
  char buffer[4096];
  for (;;) {
    pollfd in{pipeFds[0], POLLIN, 0};
    const int ready = poll(&in, 1, holdMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) out.held = true;
    if (ready <= 0) break;
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.report.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  if (out.held) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  out.exited = WIFEXITED(status);
  if (out.exited) out.exitCode = WEXITSTATUS(status);
  return out;
}
