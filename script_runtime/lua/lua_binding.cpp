// The Lua column of the script binding. Numbers are doubles truncated like the own script's; an
// argument that is neither a number nor a text reads as 0 and as an empty text.
#include "script_runtime/lua/lua_binding.h"

#include "script_runtime/expression.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/script_machines.h"

namespace {

lua_State* L(ScriptContext c) { return static_cast<lua_State*>(c); }

template <int K>
int luaArgCount(ScriptContext c) {
  return lua_gettop(L(c)) + K;
}
int luaArgType(ScriptContext c, int i) { return lua_type(L(c), i); }
int luaAlways(ScriptContext, int) { return 1; }
double luaNumber(ScriptContext c, int i) {
  int isNumber = 0;
  double d = lua_tonumberx(L(c), i, &isNumber);
  return isNumber ? d : 0.0;
}
int32_t luaGetInt(ScriptContext c, int i) { return truncateToInt32(luaNumber(c, i)); }
int32_t luaGetIntWide(ScriptContext c, int i) { return truncToInt32Wide(luaNumber(c, i)); }
float luaGetFloat(ScriptContext c, int i) { return float(luaNumber(c, i)); }
double luaGetDouble(ScriptContext c, int i) { return luaNumber(c, i); }
const char* luaGetStringLen(ScriptContext c, int i, int* length) {
  size_t n = 0;
  const char* s = lua_isstring(L(c), i) ? lua_tolstring(L(c), i, &n) : nullptr;
  if (length) *length = s ? int(n) : 0;
  return s ? s : "";
}
const char* luaGetString(ScriptContext c, int i) { return luaGetStringLen(c, i, nullptr); }
void luaPopValues(ScriptContext c, int n) { lua_settop(L(c), -n - 1); }
void luaSetInt(ScriptContext c, int, int32_t v) { lua_pushnumber(L(c), v); }
void luaSetString(ScriptContext c, int, const char* s) { lua_pushstring(L(c), s ? s : ""); }
void luaSetStringLen(ScriptContext c, int, const char* s, int n) { lua_pushlstring(L(c), s, size_t(n < 0 ? 0 : n)); }
void luaPushNil(ScriptContext c) { lua_pushnil(L(c)); }
void luaNewList(ScriptContext c) { lua_createtable(L(c), 0, 0); }
void luaSetListField(ScriptContext c, int k) { lua_rawseti(L(c), -2, k); }
void luaAppendList(ScriptContext, int) {}
// The running code unwinds from the call (lua_entry.h raises the end when the body returns); the
// state is closed once the run has returned to the engine, never under it.
void luaRequestEnd(ScriptContext) {
  endLuaState();
  endMachineRuns();
}

constexpr ScriptBinding kLuaColumn = {
    {luaArgCount<0>, luaArgCount<1>, luaArgCount<2>, luaArgCount<3>, luaArgCount<4>, luaArgCount<5>,
     luaArgCount<6>},
    luaArgType, luaAlways, luaAlways, luaGetInt, luaGetIntWide, luaGetFloat, luaGetDouble, luaGetString,
    luaGetStringLen, luaPopValues, luaSetInt, luaSetString, luaSetStringLen, luaPushNil, luaNewList,
    luaSetListField, luaAppendList, luaRequestEnd, LUA_TSTRING, 2,
};

}  // namespace

const ScriptBinding& luaColumn() { return kLuaColumn; }

void bindLua(lua_State* L) { bindLanguage(kLuaColumn, LUA_TNUMBER, L, luaPositionSource()); }

LuaBindingScope::LuaBindingScope(lua_State* L) : BindingScope(kLuaColumn, LUA_TNUMBER, L, luaPositionSource()) {}
