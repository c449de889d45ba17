// The script machines beside the own script: the Lua state and the Squirrel machine. Each stays
// null until the engine makes it on first use; plug-ins read them through getVMLua and
// getVMSquirrel (core/exports.h).
#pragma once

struct lua_State;
struct SQVM;

extern lua_State* g_pLuaState;  // defined by the Lua embedding (script_runtime/lua/lua_state.cpp)
extern SQVM* g_pSquirrelVM;
// Set by `end` called inside a Lua or Squirrel run, until the interpreter is reset: every run of a
// machine then ends as at an end signal (machine_life.h).
extern int g_bMachineEnd;

// `end` inside a machine: the game ends, and every Lua or Squirrel run unwinds from where it stands
// as at an end signal, past the script's pcall or try/catch; nothing after the call runs.
void endMachineRuns();
// Forgets such an end once the game's run is over or the interpreter is reset, so that the machines
// of a new game run again (a signal's end stays).
void forgetMachineEnd();
// Lets Squirrel runs go on again after an interruption that was not a signal's.
void resumeSquirrelRuns();

// The end signal's handler calls these on the main thread; each only sets a word, as a handler may.
// Makes the running Lua thread raise the end at its next instruction, also in a loop that never
// calls the engine (script_runtime/lua/lua_end.cpp).
void interruptLuaRun();
// Makes every Squirrel run fail at its next backward jump or call with an error that no try/catch
// of the script catches, through our patch of the library (script_runtime/squirrel/squirrel_end.cpp).
void interruptSquirrelRuns();
