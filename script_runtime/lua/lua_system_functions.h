// The 34 system functions every new Lua state receives as globals, before the script commands.
#pragma once
#include <cstddef>
#include <lua.hpp>

struct LuaSystemFunction {
  const char* name;
  lua_CFunction entry;
  int results;
};

// The functions in their registration order.
const LuaSystemFunction* luaSystemFunctions(size_t* count);
void registerLuaSystemFunctions(lua_State* L);
