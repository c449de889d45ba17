// The lifetime rule of the embedded script machines (the Lua state, the Squirrel VM): an error or
// `end` ends a machine, but it is closed only once no run of the engine (a file, a bound function)
// is inside it any more; the holder is then cleared, so the next use makes a fresh machine.
#pragma once

#include "platform/window/end_signals.h"
#include "script_runtime/script_machines.h"

// A signal asked the program to end, or `end` was called inside a machine: a Lua or Squirrel run is
// unwound at its next engine call, and a failed run is then the program's end, never an author's
// error to show or log.
inline bool machineRunEnding() { return platform::endSignal() != 0 || g_bMachineEnd != 0; }

template <typename Machine>
class MachineLife {
 public:
  MachineLife(Machine*& holder, void (*close)(Machine*)) : holder_(holder), close_(close) {}

  void enter() { ++depth_; }
  void leave() { --depth_; }
  void end() {
    if (holder_) ended_ = true;
  }
  void closeIfEnded() {
    if (holder_ && ended_ && depth_ == 0) {
      close_(holder_);
      holder_ = nullptr;
      ended_ = false;
    }
  }
  bool usable() const { return holder_ && !ended_; }

 private:
  Machine*& holder_;
  void (*close_)(Machine*);
  int depth_ = 0;       // runs of the engine inside the machine now
  bool ended_ = false;  // to be closed once no run is inside it
};
