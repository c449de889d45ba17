// A forked child's report through a pipe, and how it ended.
#include "support/reporting_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/window/window.h"
#include "support/child_programs.h"

namespace {
std::string g_report;
int g_reportFd = -1;
// The child's end skips destructors, and a server left running would outlive the test.
std::unique_ptr<VirtualDisplay> g_server;
std::string g_displayName;

constexpr char kServerLine[] = "server :";

// When the process started (in clock ticks after boot), which tells it from a later one given its
// id; empty when there is no such process.
std::string processStart(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t name = text.rfind(')');  // the name may hold spaces
  if (name == std::string::npos) return "";
  std::stringstream fields(text.substr(name + 2));
  std::string field;
  // From the state (field 3) to the start time (field 22).
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}
}  // namespace

void sayToParent(const std::string& line) { g_report += line + "\n"; }

void endReport(int code) {
  stopChildDisplay();
  [[maybe_unused]] const ssize_t n = write(g_reportFd, g_report.data(), g_report.size());
  _exit(code);
}

bool startChildDisplay() {
  g_server = std::make_unique<VirtualDisplay>();
  if (!g_server->ok()) return false;
  g_displayName = g_server->name();
  // Its process, by id and start: once the server has gone, another test's server may take its
  // display number.
  const pid_t server = g_server->pid();
  g_report.insert(0, std::string(kServerLine) + g_displayName.substr(1) + " " + std::to_string(server) + " " +
                         processStart(server) + "\n");
  setenv("DISPLAY", g_displayName.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  platform::shutdownVideo();
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  return true;
}

const std::string& childDisplayName() { return g_displayName; }

void stopChildDisplay() { g_server.reset(); }

std::string expectChildEnded(const ChildReport& child, int exitCode) {
  EXPECT_FALSE(child.held) << "the child was held\n" << child.report;
  EXPECT_TRUE(child.exited) << child.report;
  EXPECT_EQ(child.exitCode, exitCode) << child.report;
  if (child.report.rfind(kServerLine, 0) != 0) return child.report;
  const size_t end = child.report.find('\n');
  std::stringstream line(child.report.substr(sizeof kServerLine - 1, end - (sizeof kServerLine - 1)));
  std::string number, start;
  pid_t server = -1;
  line >> number >> server >> start;
  EXPECT_TRUE(start.empty() || processStart(server) != start) << "the server of :" << number << " is left";
  return child.report.substr(end + 1);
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
  adoptForkedChild(pid);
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
  // A held child's X server (its end skipped) is asked to go as the child would have.
  endChildGroup(pid);
  out.exited = WIFEXITED(status);
  if (out.exited) out.exitCode = WEXITSTATUS(status);
  return out;
}
