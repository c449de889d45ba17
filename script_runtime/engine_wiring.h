// The one place where the engine program connects its subsystems: every hook that one subsystem
// installs for another, and the list of them that the running program's check reads.
#pragma once
#include <string>
#include <vector>

// Sets every cross-subsystem hook of the engine. The engine's entry calls it once before the first
// script statement; tests that need the program's wiring call it too. Idempotent.
void installEngineHooks();

// One entry of the check: a hook (or a start-up table) and whether it is in place.
struct EngineWiringState {
  const char* name;
  bool set;
};
// Every hook installEngineHooks provides and every table the start-up builds, with its state now.
std::vector<EngineWiringState> engineWiringStates();

// Writes "name=1" / "name=0" lines of engineWiringStates() to the file when the
// environment names one in ENGINE_WIRING_REPORT; the end-to-end test of the program reads it.
void writeEngineWiringReport();
