// The program's end inside a Lua run: once a signal asks the program to end, every engine call
// raises the end as a Lua error instead of running, so the run returns to the engine, which ends.
#pragma once
#include <lua.hpp>

// Raises the end in L (the call does not return) when the program is asked to end.
void raiseLuaEndWhenEnding(lua_State* L);
// Takes the end's hook off a state about to close, whose finalizers must run as written.
void dropLuaEndHook(lua_State* L);
