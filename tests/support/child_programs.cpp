// X servers, programs on PATH and the children a test starts, in process groups of their own.
#include "support/child_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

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
// How long programs asked to end (SIGTERM) are given before they are killed: an X server removes
// its lock file and socket only when asked.
constexpr int kAskedEndMs = 2000;
constexpr int kKilledEndMs = 10000;

// The test's own process. A forked child has another id: its programs stay in its group.
const pid_t g_testProcess = getpid();

// The groups of the programs started and not yet ended, by their leader; read by the signal handler.
std::atomic<pid_t> g_groups[256];

void rememberGroup(pid_t leader) {
  for (auto& slot : g_groups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, leader)) return;
  }
}

bool forgetGroup(pid_t leader) {
  for (auto& slot : g_groups) {
    pid_t held = leader;
    if (slot.compare_exchange_strong(held, 0)) return true;
  }
  return false;
}

bool isGroup(pid_t leader) {
  for (const auto& slot : g_groups)
    if (slot.load() == leader) return true;
  return false;
}

// Programs whose parent ends before them become our children, not the first process's: we reap
// them and see when a group has ended (a container's first process may never reap them).
void becomeSubreaper() {
  static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)done;
}

// Ctrl+C, a closed terminal or a kill of the test would otherwise leave the groups running: they
// are asked to end as well, and the test then ends as the signal says.
void forwardEndSignal(int sig) {
  if (getpid() == g_testProcess)
    for (const auto& slot : g_groups)
      if (const pid_t leader = slot.load()) kill(-leader, SIGTERM);
  signal(sig, SIG_DFL);
  raise(sig);
}

void forwardEndSignalsOnce() {
  static const bool done = [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction now {};
      // A handler of the test's own (or an ignored signal) stays as it is.
      if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
      struct sigaction forward {};
      forward.sa_handler = forwardEndSignal;
      sigemptyset(&forward.sa_mask);
      sigaction(sig, &forward, nullptr);
    }
    return true;
  }();
  (void)done;
}

// Reaps what of the group is ours; true once no process of it is left.
bool groupGone(pid_t leader) {
  while (waitpid(-leader, nullptr, WNOHANG) > 0) {
  }
  return kill(-leader, 0) != 0 && errno == ESRCH;
}

bool waitGroupGone(pid_t leader, int ms) {
  for (const int64_t deadline = childClockMs() + ms;;) {
    if (groupGone(leader)) return true;
    if (childClockMs() > deadline) return false;
    pauseChildMs(10);
  }
}

void endGroup(pid_t leader) {
  kill(-leader, SIGTERM);
  if (!waitGroupGone(leader, kAskedEndMs)) {
    kill(-leader, SIGKILL);
    waitGroupGone(leader, kKilledEndMs);
  }
  forgetGroup(leader);
}

// The processes this one started, at any depth (orphans are ours too, see becomeSubreaper).
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) out.push_back(child);
  }
  return out;
}

// Where the kernel keeps no lists of children: every process's parent, from its stat line.
std::multimap<pid_t, pid_t> parentsOfAll() {
  std::multimap<pid_t, pid_t> byParent;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const size_t end = stat.rfind(')');  // the program name may hold spaces
    char state = 0;
    pid_t parent = 0;
    if (end != std::string::npos && std::istringstream(stat.substr(end + 1)) >> state >> parent)
      byParent.emplace(parent, pid_t(std::atoi(name.c_str())));
  }
  return byParent;
}

std::vector<pid_t> descendants() {
  const bool listed = fs::exists("/proc/self/task/" + std::to_string(gettid()) + "/children");
  const std::multimap<pid_t, pid_t> byParent = listed ? std::multimap<pid_t, pid_t>{} : parentsOfAll();
  std::vector<pid_t> found{getpid()};
  for (size_t i = 0; i < found.size(); ++i) {
    if (listed) {
      for (pid_t child : childrenOf(found[i])) found.push_back(child);
    } else {
      for (auto [from, to] = byParent.equal_range(found[i]); from != to; ++from) found.push_back(from->second);
    }
  }
  found.erase(found.begin());
  return found;
}

bool inside(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

std::string linkTarget(const fs::path& link) {
  std::error_code error;
  return fs::read_symlink(link, error).string();
}

bool worksIn(pid_t pid, const std::string& folder) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  if (inside(linkTarget(proc / "cwd"), folder) || inside(linkTarget(proc / "exe"), folder)) return true;
  std::ifstream in(proc / "cmdline", std::ios::binary);
  for (std::string arg; std::getline(in, arg, '\0');)
    if (inside(arg, folder)) return true;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator(proc / "fd", error))
    if (inside(linkTarget(fd.path()), folder)) return true;
  return false;
}

// Gone or a zombie (which writes nothing); ours are reaped.
bool ended(pid_t pid) {
  const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
  if (reaped == pid) return true;
  if (reaped == 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const size_t end = stat.rfind(')');
  return end == std::string::npos || stat.compare(end + 1, 2, " Z") == 0;
}

bool waitEnded(const std::vector<pid_t>& pids, int ms) {
  for (const int64_t deadline = childClockMs() + ms;;) {
    bool all = true;
    for (pid_t pid : pids) all = ended(pid) && all;
    if (all) return true;
    if (childClockMs() > deadline) return false;
    pauseChildMs(10);
  }
}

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

int spawnInOwnGroup(pid_t& pid, const std::string& path, const posix_spawn_file_actions_t* actions,
                    posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  const bool own = getpid() == g_testProcess;
  posix_spawnattr_t local;
  posix_spawnattr_t* used = attributes;
  if (!used) {
    posix_spawnattr_init(&local);
    used = &local;
  }
  if (own) {
    becomeSubreaper();
    forwardEndSignalsOnce();
    short flags = 0;
    posix_spawnattr_getflags(used, &flags);
    posix_spawnattr_setflags(used, short(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(used, 0);
  }
  const int rc = posix_spawn(&pid, path.c_str(), actions, used, argv, envp);
  if (used == &local) posix_spawnattr_destroy(&local);
  if (rc == 0 && own) rememberGroup(pid);
  return rc;
}

void adoptForkedChild(pid_t pid) {
  if (pid == 0) {
    setpgid(0, 0);
    return;
  }
  if (pid < 0) return;
  // Both sides set it: whichever runs first, the group exists before the child starts a program.
  setpgid(pid, pid);
  becomeSubreaper();
  forwardEndSignalsOnce();
  rememberGroup(pid);
}

void stopChild(pid_t pid) {
  if (pid <= 0) return;
  if (isGroup(pid)) {
    endGroup(pid);
    return;
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    pauseChildMs(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void killChild(pid_t pid) {
  if (pid <= 0) return;
  if (!isGroup(pid)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return;
  }
  kill(-pid, SIGKILL);
  waitGroupGone(pid, kKilledEndMs);
  forgetGroup(pid);
}

void endChildGroup(pid_t pid) {
  if (pid <= 0 || !isGroup(pid)) return;
  if (groupGone(pid)) {
    forgetGroup(pid);
    return;
  }
  endGroup(pid);
}

void endProgramsIn(const fs::path& folder) {
  const std::string path = folder.lexically_normal().string();
  std::vector<pid_t> working;
  for (pid_t pid : descendants())
    if (worksIn(pid, path)) working.push_back(pid);
  if (working.empty()) return;
  for (pid_t pid : working) kill(pid, SIGTERM);
  if (waitEnded(working, kAskedEndMs)) return;
  for (pid_t pid : working) kill(pid, SIGKILL);
  waitEnded(working, kKilledEndMs);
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
  const int rc = spawnInOwnGroup(pid_, program, &actions, nullptr, argv.data(), environ);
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
