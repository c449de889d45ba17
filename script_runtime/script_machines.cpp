// The Squirrel machine's pointer and the end asked inside a machine (see script_machines.h); the Lua
// state's pointer is the Lua embedding's.
#include "script_runtime/script_machines.h"

#include "script_runtime/script_state.h"

SQVM* g_pSquirrelVM = nullptr;
int g_bMachineEnd = 0;

void endMachineRuns() {
  g_bEndScript = 1;
  g_bMachineEnd = 1;
  // The ways an end signal stops a run that never calls the engine again (a loop, a caught end).
  interruptLuaRun();
  interruptSquirrelRuns();
}

void forgetMachineEnd() {
  if (!g_bMachineEnd) return;
  g_bMachineEnd = 0;
  resumeSquirrelRuns();
}
