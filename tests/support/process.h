// Runs one of our programs as a child process and collects its output (tests only).
#pragma once
#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;   // -1 when it did not start or was killed
  std::string output;  // standard output
  std::string errors;  // standard error
};

// The one-copy registry scope of the programs this test process starts: windows a test holds for
// them to find are registered under it.
std::string startedProgramScope();

// Runs program with args (no shell); kills it after timeoutMs. The environment is this process's,
// or the "NAME=value" entries given.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutMs = 30000, const std::vector<std::string>* environment = nullptr);

// As runProcess, calling watch with the program's process id and its standard output so far
// whenever output arrives and at least every periodMs while it runs (a benchmark samples the
// program's memory so). A watch that returns false has the program killed (exit code -1).
using ProcessWatch = std::function<bool(int pid, const std::string& output)>;
ProcessResult runProcessWatched(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                                int periodMs, const ProcessWatch& watch,
                                const std::vector<std::string>* environment = nullptr);

// Where each thread of a running process of ours is, for a test to show when the process is stuck:
// gdb's backtraces where gdb is installed, else each thread's state and kernel wait from /proc.
std::string threadStacks(int pid);

// User plus system time of every thread of a running process, in seconds; negative when it cannot be
// read.
double processCpuSeconds(int pid);
