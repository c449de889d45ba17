// The result padding shared by every Lua entry.
#include "script_runtime/lua/lua_entry.h"

int finishLuaCall(lua_State* L, int base, int results) {
  int values = lua_gettop(L) - base;
  if (results > 1 && values > 0 && lua_type(L, base + 1) == LUA_TTABLE) --values;
  if (values < results) luaL_checkstack(L, results - values, "too many results");
  for (; values < results; ++values) lua_pushnil(L);
  return results;
}
