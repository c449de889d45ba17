// What a test starts ends with it, and its folder goes whole: the programs a started program starts,
// a program still working in a test's folder when the folder goes, a file written while it goes, a
// forked child's X server, and a test ended by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "support/child_programs.h"
#include "support/killed_child.h"
#include "support/process.h"
#include "support/reporting_child.h"
#include "support/temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Milliseconds since start.
int32_t since(uint32_t start) { return platform::timeDiff(platform::timeMs(), start); }

bool waitUntil(const std::function<bool()>& test, int ms) {
  for (const uint32_t start = platform::timeMs();;) {
    if (test()) return true;
    if (since(start) > ms) return false;
    platform::sleepMs(20);
  }
}

// Running: there, and not a zombie (one of ours is reaped on the way).
bool running(pid_t pid) {
  waitpid(pid, nullptr, WNOHANG);
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t end = stat.rfind(')');
  return end != std::string::npos && stat.compare(end + 1, 2, " Z") != 0;
}

// The pid a stand-in wrote into a file; 0 while it has not.
pid_t pidIn(const std::string& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Programs a failing case would leave running are ended at its end all the same: asked first, as
// an X server removes its socket only then.
struct Leftovers {
  std::vector<pid_t> pids;
  ~Leftovers() {
    for (pid_t pid : pids)
      if (pid > 0 && running(pid)) kill(pid, SIGTERM);
    for (pid_t pid : pids)
      if (pid > 0 && !waitUntil([pid] { return !running(pid); }, 2000)) kill(pid, SIGKILL);
  }
};

// A shell script of the test's own making, ready to run.
std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.write(name, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

// Starts, in the background with its output closed, a loop that writes into the folder given as
// the first argument, notes its process id in writer.pid there and ends.
constexpr char kLeavesAWriter[] =
    "( while :; do date > \"$1/beat\"; sleep 0.05; done ) >/dev/null 2>&1 &\n"
    "echo $! > \"$1/writer.pid.part\" && mv \"$1/writer.pid.part\" \"$1/writer.pid\"\n";

// A program the test's program started and left running (the settings tool's game, a launcher's
// game) ends when the test's program has: runProcess returns without it.
TEST(TestChildren, WhatAProgramStartedEndsWhenRunProcessReturns) {
  TempDir dir;
  Leftovers left;
  const std::string start = script(dir, "start.sh", kLeavesAWriter);
  const ProcessResult r = runProcess(start, {dir.path().string()}, 20000);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const pid_t writer = pidIn(dir.file("writer.pid"));
  ASSERT_GT(writer, 0);
  left.pids.push_back(writer);
  EXPECT_FALSE(running(writer)) << "the program it started outlived runProcess";
}

// A child stopped by the test (a game, an X server, a window manager) goes with the programs it
// started, and they are reaped.
TEST(TestChildren, AStoppedChildTakesWhatItStartedWithIt) {
  TempDir dir;
  Leftovers left;
  const std::string start = script(dir, "start.sh", std::string(kLeavesAWriter) + "exec sleep 60\n");
  std::vector<std::string> args{start, dir.path().string()};
  std::vector<char*> argv = argvPointers(args);
  pid_t pid = -1;
  ASSERT_EQ(spawnInOwnGroup(pid, start, nullptr, nullptr, argv.data(), environ), 0);
  left.pids.push_back(pid);
  ASSERT_TRUE(waitUntil([&] { return pidIn(dir.file("writer.pid")) > 0; }, 20000));
  const pid_t writer = pidIn(dir.file("writer.pid"));
  left.pids.push_back(writer);
  stopChild(pid);
  EXPECT_FALSE(running(pid));
  EXPECT_FALSE(running(writer)) << "the program it started outlived it";
  EXPECT_TRUE(kill(writer, 0) != 0 && errno == ESRCH) << "left as a zombie";
}

// A program of ours still writing into a test's folder (started by other means, or by a program a
// test forgot) is ended before the folder goes, and the folder goes whole.
TEST(TestFolders, AProgramStillWorkingInTheFolderEndsBeforeItGoes) {
  TempDir tools;
  Leftovers left;
  const std::string writer = script(tools, "writer.sh", "i=0\nwhile :; do i=$((i+1)); : > \"$1/f$i\"; done\n");
  fs::path folder;
  pid_t pid = -1;
  {
    TempDir dir;
    folder = dir.path();
    std::vector<std::string> args{writer, folder.string()};
    std::vector<char*> argv = argvPointers(args);
    ASSERT_EQ(posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    left.pids.push_back(pid);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "f10"); }, 20000));
  }
  EXPECT_FALSE(running(pid)) << "it outlived the folder";
  EXPECT_FALSE(fs::exists(folder)) << "the folder was left";
}

// A file written while the folder is being removed (a report of a thread of the engine under test)
// does not leave the folder behind.
TEST(TestFolders, AFileWrittenWhileTheFolderGoesDoesNotKeepIt) {
  fs::path folder;
  std::atomic<int> written{0};
  std::thread writer;
  {
    TempDir dir;
    folder = dir.path();
    writer = std::thread([&folder, &written] {
      // Writes until the folder has gone, for a second at the most.
      const uint32_t start = platform::timeMs();
      for (int i = 0, failures = 0; failures < 3 && since(start) < 1000; ++i) {
        std::FILE* f = std::fopen((folder / ("r" + std::to_string(i))).c_str(), "w");
        if (f) std::fclose(f);
        failures = f ? 0 : failures + 1;
        written += f ? 1 : 0;
      }
    });
    // The folder goes while the writer is at work in it.
    while (written < 2000) platform::sleepMs(1);
  }
  writer.join();
  EXPECT_FALSE(fs::exists(folder)) << "the folder was left";
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// The tests' and the benchmarks' scratch folders are TempDirs, removed also when a test fails or
// throws, and the fuzzing targets keep theirs in the build folder: nothing else of theirs makes a
// folder in the temporary folder, and no TempDir is made to outlive its program (one made with new
// is never removed: the sound tests' log folder was left so by every run of their program).
TEST(TestFolders, OnlyTempDirMakesFoldersInTheTemporaryFolder) {
  const std::string self = fs::path(__FILE__).filename().string();
  int files = 0;
  for (const char* folder : {"tests", "bench", "fuzz"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ENGINE_SOURCE_DIR) / folder)) {
      const std::string name = entry.path().filename().string(), ext = entry.path().extension().string();
      if ((ext != ".cpp" && ext != ".h") || name == self || name == "temp_dir.cpp") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = line.substr(0, line.find("//"));
        for (const char* maker : {"temp_directory_path(", "mkdtemp(", "getenv(\"TMPDIR\")"})
          if (code.find(maker) != std::string::npos)
            ADD_FAILURE() << entry.path().string() << ":" << number << " makes its own scratch folder: " << maker;
        if (code.find("new TempDir") != std::string::npos)
          ADD_FAILURE() << entry.path().string() << ":" << number << " leaves its TempDir behind: new TempDir";
      }
    }
  EXPECT_GT(files, 200);
}

// A forked child held somewhere and killed leaves no X server: it goes with the child.
std::string g_serverFile;
void startServerAndHang() {
  if (!startChildDisplay()) endReport(2);
  // The server is the child's one child.
  pid_t server = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) std::ifstream(task.path() / "children") >> server;
  std::ofstream(g_serverFile + ".part") << childDisplayName().substr(1) << " " << server << "\n";
  fs::rename(g_serverFile + ".part", g_serverFile);
  for (;;) pause();
}

TEST(TestChildren, AHeldForkedChildsServerGoesWithIt) {
  TempDir dir;
  g_serverFile = dir.file("server");
  const ChildReport child = runReportingChild(&startServerAndHang, 20000);
  std::string display;
  pid_t server = 0;
  std::ifstream(g_serverFile) >> display >> server;
  Leftovers left{{server}};
  ASSERT_GT(server, 0) << "the child's server did not start\n" << child.report;
  ASSERT_TRUE(child.held);
  EXPECT_FALSE(running(server)) << "the server of :" << display << " outlived the child";
  EXPECT_FALSE(fs::exists("/tmp/.X11-unix/X" + display));
}

// A forked child killed at a chosen moment takes the program it started with it.
struct Started {
  std::string script, pidFile;
};
void startAndWork(void* arg) {
  const Started& s = *static_cast<const Started*>(arg);
  std::vector<std::string> args{s.script};
  std::vector<char*> argv = argvPointers(args);
  pid_t pid = -1;
  if (spawnInOwnGroup(pid, s.script, nullptr, nullptr, argv.data(), environ) != 0) _exit(2);
  std::ofstream(s.pidFile + ".part") << pid << "\n";
  fs::rename(s.pidFile + ".part", s.pidFile);
  for (;;) pause();
}

TEST(TestChildren, AKilledForkedChildTakesWhatItStartedWithIt) {
  TempDir dir;
  Started started{script(dir, "sleeper.sh", "exec sleep 60\n"), dir.file("sleeper.pid")};
  EXPECT_TRUE(runChildAndKill(&startAndWork, &started, 3000000));
  const pid_t sleeper = pidIn(started.pidFile);
  Leftovers left{{sleeper}};
  ASSERT_GT(sleeper, 0) << "the child did not start its program in time";
  EXPECT_FALSE(running(sleeper)) << "the program outlived the killed child";
}

// A test ended by a signal (Ctrl+C, a closed terminal, a kill) asks its programs to end as well:
// here a run of this program in the role below, ended by SIGTERM.
TEST(TestChildrenRole, StartsAProgramAndWaits) {
  const char* role = std::getenv("ENGINE_TEST_CHILDREN_ROLE");
  if (!role) GTEST_SKIP() << "runs only in the run the test below makes";
  const std::string program = role;
  std::vector<std::string> args{program};
  std::vector<char*> argv = argvPointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(spawnInOwnGroup(pid, program, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  std::printf("<pid %d>\n", int(pid));
  std::fflush(stdout);
  platform::sleepMs(60000);
}

TEST(TestChildren, ATestEndedByASignalEndsItsPrograms) {
  TempDir dir;
  const std::string sleeper = script(dir, "sleeper.sh", "exec sleep 60\n");
  std::vector<std::string> environment{"ENGINE_TEST_CHILDREN_ROLE=" + sleeper};
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  pid_t started = 0;
  bool signalled = false;
  runProcessWatched("/proc/self/exe", {"--gtest_filter=TestChildrenRole.StartsAProgramAndWaits"}, 60000, 20,
                    [&](int pid, const std::string& output) {
                      const size_t at = output.find("<pid ");
                      if (at != std::string::npos && !signalled) {
                        started = pid_t(std::atoi(output.c_str() + at + 5));
                        signalled = kill(pid, SIGTERM) == 0;
                      }
                      return true;
                    },
                    &environment);
  Leftovers left{{started}};
  ASSERT_TRUE(signalled) << "the role never started its program";
  EXPECT_TRUE(waitUntil([&] { return !running(started); }, 10000)) << "the program outlived the signalled test";
}

}  // namespace
