// The clock of the programs a test starts, driven by the test: with the preloaded driven_clock, the
// clocks a program reads run at the rate the test sets, while the test and its input keep real time.
#pragma once
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct DrivenClockFile;

class DrivenClock {
 public:
  DrivenClock();
  // The programs' clocks run on as the real one.
  ~DrivenClock();
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;

  // The variables of a program's environment that give it this clock.
  std::vector<std::string> environment() const;
  // From now on the programs' clocks run at rate times the real one: 1 as it, 0.1 ten times slower,
  // 0 not at all.
  void setRate(double rate);

 private:
  TempDir folder_;
  DrivenClockFile* file_ = nullptr;
};

// The programs' clock slowed for a scope: what a program times (a double click's half second, a
// fade) takes 1 / rate as long in real time, while the test's input comes at its own pace.
class SlowedClock {
 public:
  SlowedClock(DrivenClock& clock, double rate) : clock_(clock) { clock_.setRate(rate); }
  ~SlowedClock() { clock_.setRate(1.0); }
  SlowedClock(const SlowedClock&) = delete;
  SlowedClock& operator=(const SlowedClock&) = delete;

 private:
  DrivenClock& clock_;
};
