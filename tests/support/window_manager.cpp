// A window manager started beside a test's X server (see window_manager.h).
#include "support/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/x_client.h"

namespace {

int64_t managerClockMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A loaded machine starts it slowly.
constexpr int kManagerStartMs = 60000;
// How long a window it has taken waits to be told so.
constexpr int kProbeMs = 2000;

}  // namespace

const char* windowManagerName(WindowManagerKind kind) {
  switch (kind) {
    case WindowManagerKind::Fluxbox: return "fluxbox";
    case WindowManagerKind::Metacity: return "metacity";
    default: return "openbox";
  }
}

std::vector<std::string> WindowManager::command(const std::string& program, std::vector<std::string>& env) const {
  // Its own settings folders: nothing a user of the machine keeps applies, and nothing is left behind.
  env.push_back("XDG_CONFIG_HOME=" + folder_.file("config"));
  env.push_back("XDG_CACHE_HOME=" + folder_.file("cache"));
  switch (kind_) {
    case WindowManagerKind::Fluxbox:
      // It reads ~/.fluxbox, filling in the machine's defaults for what is missing. The style's
      // wallpaper is set by fbsetbg, which boxes its failure on the display: none at the start, and
      // one that does nothing when the display changes its mode (fluxbox sets the style's again).
      env.push_back("HOME=" + folder_.path().string());
      folder_.write(".fluxbox/overlay", "background: none\n");
      chmod(folder_.write("bin/fbsetbg", "#!/bin/sh\nexit 0\n").c_str(), 0755);
      for (std::string& variable : env)
        if (variable.rfind("PATH=", 0) == 0) variable.insert(5, folder_.file("bin") + ":");
      return {program};
    case WindowManagerKind::Metacity:
      // Its settings are the defaults compiled in: no settings daemon, no session bus.
      env.push_back("GSETTINGS_BACKEND=memory");
      env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
      return {program, "--sm-disable"};
    default:
      return {program, "--sm-disable"};
  }
}

WindowManager::WindowManager(const VirtualDisplay& display, WindowManagerKind kind) : kind_(kind) {
  const std::string name = windowManagerName(kind);
  if (!display.ok()) {
    failure_ = "no X server for the window manager";
    return;
  }
  const std::string program = findOnPath(name);
  if (access(program.c_str(), X_OK) != 0) {
    failure_ = name + " is not installed (tools/setup.sh installs it)";
    return;
  }
  std::vector<std::string> env = display.environment();
  std::vector<std::string> args = command(program, env);
  std::vector<char*> argv = argvPointers(args), envp = argvPointers(env);
  const std::string log = folder_.file(name + ".log");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT, 0644);
  const int rc = spawnInOwnGroup(pid_, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    failure_ = name + " did not start";
    return;
  }
  XTestClient client(display.name());
  const int64_t deadline = managerClockMs() + kManagerStartMs;
  while (client.ok() && managerClockMs() < deadline) {
    if (managesWindows(client)) return;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      endChildGroup(pid_);
      pid_ = -1;
      break;
    }
    usleep(20000);
  }
  failure_ = name + " did not take the display:\n" + TempDir::read(log);
}

bool WindowManager::managesWindows(XTestClient& client) const {
  if (client.items(client.root(), "_NET_SUPPORTING_WM_CHECK").empty()) return false;
  // A window manager names itself on the root before it takes the windows mapped (openbox: one mapped
  // meanwhile stays unmapped for good). It is ready once it has taken a window of ours.
  const unsigned long probe = client.makeWindow("", platform::Rect{0, 0, 1, 1});
  const int64_t deadline = managerClockMs() + kProbeMs;
  bool managed = false;
  while (!managed && managerClockMs() < deadline) {
    managed = !client.items(probe, "WM_STATE").empty();
    if (!managed) usleep(10000);
  }
  client.destroy(probe);
  return managed;
}

WindowManager::~WindowManager() { stopChild(pid_); }

void WindowManager::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  endChildGroup(pid_);
  pid_ = -1;
}
