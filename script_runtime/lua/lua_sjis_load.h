// Compiling inside the Lua state by the Shift-JIS literal rules.
#pragma once
#include <lua.hpp>

// Replaces load (and loadstring), loadfile and dofile so that the chunks they compile go through
// the literal pass first. Runs after the standard libraries are open.
void installSjisLoaders(lua_State* L);
