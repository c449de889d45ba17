// Programs a test or a benchmark runs beside it: an X server of its own (Xvfb), programs found on
// PATH, argument vectors for posix_spawn, and children stopped at the end with every program they
// started.
#pragma once
#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The program of that name on PATH; the name itself when none is found.
std::string findOnPath(const std::string& name);
// The texts as posix_spawn takes them (pointers into them, ended by a null).
std::vector<char*> argvPointers(const std::vector<std::string>& texts);

// posix_spawn, with the program in a process group of its own: the programs it starts (the settings
// tool's game, a launcher's game) join that group and end with it. Attributes may be null. A forked
// child's programs stay in the child's group (see adoptForkedChild). 0 or posix_spawn's error.
int spawnInOwnGroup(pid_t& pid, const std::string& path, const posix_spawn_file_actions_t* actions,
                    posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
// In both processes right after a fork: the child leads a group of its own, which the programs it
// starts join, so that stopChild and endChildGroup end them with it.
void adoptForkedChild(pid_t pid);
// Ends a child we started and every program of its group: asked first (SIGTERM), killed when they
// do not go; returns once all of them have ended and are reaped.
void stopChild(pid_t pid);
// Kills a child we started at once (SIGKILL), with its group, and reaps them.
void killChild(pid_t pid);
// After a child's own end was reaped: ends the programs of its group that still run (they would
// outlive the test) the same way, and reaps them.
void endChildGroup(pid_t pid);
// Ends every program this process started (at any depth) that still works in the folder: runs
// from it, has it as its current folder, names it in its arguments or holds a file in it. Returns
// once they have ended, so that nothing writes there while the folder is removed.
void endProgramsIn(const std::filesystem::path& folder);

// An Xvfb server on a display number it picks itself (-displayfd), stopped with the object; another
// X server in a class made from it.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  pid_t pid() const { return pid_; }  // the server's process
  // This process's environment for a program on the display: DISPLAY set, the tests' headless
  // settings (offscreen video, printed message boxes) taken away.
  std::vector<std::string> environment() const;
  // Ends the server now, as a display goes away under the programs on it.
  void stop();

 protected:
  struct Unstarted {};
  explicit VirtualDisplay(Unstarted) {}
  // Starts the X server program with its arguments ("-displayfd 3" is added) on a display number it
  // picks itself; ok() once it accepts clients.
  void start(const std::string& program, const std::vector<std::string>& args);

 private:
  pid_t pid_ = -1;
  std::string name_;
};
