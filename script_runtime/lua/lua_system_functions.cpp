// The system functions of the Lua state: the Lua entries of the shared system-function list, in its
// registration order.
#include "script_runtime/lua/lua_system_functions.h"

#include "script_runtime/lua/lua_entry.h"
#include "script_runtime/system_functions.h"

namespace {

#define LUA_SYSTEM_FUNCTION(name, body, results) LuaSystemFunction{#name, luaEntry<body, results>, results},
const LuaSystemFunction kSystemFunctions[] = {ENGINE_SYSTEM_FUNCTIONS(LUA_SYSTEM_FUNCTION)};
#undef LUA_SYSTEM_FUNCTION
static_assert(sizeof kSystemFunctions / sizeof kSystemFunctions[0] == 34);

}  // namespace

const LuaSystemFunction* luaSystemFunctions(size_t* count) {
  *count = sizeof kSystemFunctions / sizeof kSystemFunctions[0];
  return kSystemFunctions;
}

void registerLuaSystemFunctions(lua_State* L) {
  for (const LuaSystemFunction& f : kSystemFunctions) {
    lua_pushcclosure(L, f.entry, 0);
    lua_setglobal(L, f.name);
  }
}
