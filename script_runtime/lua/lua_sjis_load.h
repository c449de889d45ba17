// Compiling inside the Lua state by the Shift-JIS literal rules.
#pragma once
#include <lua.hpp>

// Replaces load (and loadstring), loadfile, dofile and require's file searcher so that the chunks
// they compile go through the literal pass first, and files are looked up as game files (archives,
// then the program folder). Runs after the standard libraries are open.
void installSjisLoaders(lua_State* L);
