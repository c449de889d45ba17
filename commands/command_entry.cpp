// Shared parts of the entry points: the Lua result padding and the report of a pending body.
#include "commands/command_entry.h"

#include <lauxlib.h>

#include "core/error_report.h"

int finishLuaCall(lua_State* L, int base, int results) {
  int values = lua_gettop(L) - base;
  if (values > 0 && lua_type(L, base + 1) == LUA_TTABLE) --values;
  if (values < results) luaL_checkstack(L, results - values, "too many results");
  for (; values < results; ++values) lua_pushnil(L);
  return results;
}

void reportPendingCommand(const char* name) {
  setErrorCmd(name);
  errorc("未実装", 1);
}
