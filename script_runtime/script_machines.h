// The script machines beside the own script: the Lua state and the Squirrel machine. Each stays
// null until the engine makes it on first use; plug-ins read them through getVMLua and
// getVMSquirrel (core/exports.h).
#pragma once

struct lua_State;
struct SQVM;

extern lua_State* g_pLuaState;  // defined by the Lua embedding (script_runtime/lua/lua_state.cpp)
extern SQVM* g_pSquirrelVM;
