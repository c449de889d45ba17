// Raising the program's end in Lua: an error whose value is a marker, and a hook that raises it
// again at every instruction, so a script's pcall that caught it cannot keep its loop running.
#include "script_runtime/lua/lua_end.h"

#include "script_runtime/lua/lua_state.h"
#include "script_runtime/machine_life.h"

namespace {

const char kEndMarker = 0;

void raiseEnd(lua_State* L);

void raiseAgain(lua_State* L, lua_Debug*) { raiseEnd(L); }

void raiseEnd(lua_State* L) {
  // The main thread too: the end may be raised in a coroutine that its caller resumed under pcall.
  lua_sethook(L, raiseAgain, LUA_MASKCOUNT, 1);
  if (g_pLuaState && g_pLuaState != L) lua_sethook(g_pLuaState, raiseAgain, LUA_MASKCOUNT, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&kEndMarker));
  lua_error(L);
}

}  // namespace

void raiseLuaEndWhenEnding(lua_State* L) {
  if (machineRunEnding()) raiseEnd(L);
}

void dropLuaEndHook(lua_State* L) {
  if (lua_gethook(L) == raiseAgain) lua_sethook(L, nullptr, 0, 0);
}
