// The Lua entry of a command around its one body: a Lua C function that returns the command's
// fixed result count.
#pragma once
#include <lua.hpp>

#include "script_runtime/lua/lua_end.h"
#include "script_runtime/script_binding.h"

// Pads what the body left short with nil (a body that stopped at an error pushes fewer values), so
// the caller always receives the command's result count. Below several plain results lies the table
// newList made, which is no result; a single result may be that table itself (a list).
int finishLuaCall(lua_State* L, int base, int results);

// Once the program is asked to end, a command neither starts nor returns into the script: the end
// is raised instead (lua_end.h), before the body or after it, never inside it.
template <CommandBody Body, int Results>
int luaEntry(lua_State* L) {
  raiseLuaEndWhenEnding(L);
  const int base = lua_gettop(L);
  Body(L);
  raiseLuaEndWhenEnding(L);
  return finishLuaCall(L, base, Results);
}
