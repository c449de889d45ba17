// The script machines beside the own script: the Lua state and the Squirrel machine. Each stays
// null until the engine makes it on first use; plug-ins read them through getVMLua and
// getVMSquirrel (core/exports.h).
#pragma once

struct lua_State;
struct SQVM;

extern lua_State* g_pLuaState;  // defined by the Lua embedding (script_runtime/lua/lua_state.cpp)
extern SQVM* g_pSquirrelVM;

// The end signal's handler calls these on the main thread; each only sets a word, as a handler may.
// Makes the running Lua thread raise the end at its next instruction, also in a loop that never
// calls the engine (script_runtime/lua/lua_end.cpp).
void interruptLuaRun();
// Makes every Squirrel run fail at its next backward jump or call with an error that no try/catch
// of the script catches, through our patch of the library (script_runtime/squirrel/squirrel_end.cpp).
void interruptSquirrelRuns();
