// Programs a test or a benchmark runs beside it: an X server of its own (Xvfb), programs found on
// PATH, argument vectors for posix_spawn, and children stopped at the end.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// The program of that name on PATH; the name itself when none is found.
std::string findOnPath(const std::string& name);
// The texts as posix_spawn takes them (pointers into them, ended by a null).
std::vector<char*> argvPointers(const std::vector<std::string>& texts);
// Ends a child we started: asked first, killed when it does not go.
void stopChild(pid_t pid);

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
