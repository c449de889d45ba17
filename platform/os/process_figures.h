// A program run and measured for the benchmarks: the time until its output first shows a marker,
// the time until it ends, and its peak resident memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProgramRunFigures {
  bool started = false;
  bool sawMarker = false;
  double msToMarker = 0;      // from the start of the program until the marker arrived
  double msToExit = 0;
  uint64_t peakResidentBytes = 0;
  int exitCode = -1;          // -1 when it was killed or did not end
  std::string output;         // standard output
};

// Runs the program (an operating-system path) with the arguments and this process's environment
// plus `extraEnvironment` ("NAME=value"), in `folder`; standard error is left as it is. Killed
// after timeoutMs.
ProgramRunFigures measureProgramRun(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnvironment, const std::string& folder,
                                    const std::string& marker, int timeoutMs);

// The path of the running executable (for a program that runs itself in another role).
std::string runningExecutablePath();

}  // namespace platform
