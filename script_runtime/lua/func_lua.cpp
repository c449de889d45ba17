// Calling a Lua function from the own script through a word bound by funcLua. A word never reaches
// a state that an error or `end` has closed: with no usable state the call is reported instead.
#include "script_runtime/lua/func_lua.h"

#include "core/error_report.h"
#include "script_runtime/expression.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/lua/lua_binding.h"
#include "script_runtime/lua/lua_state.h"

namespace {

// Pushes the call's arguments; false after a report when one is neither a number nor a text.
bool pushArguments(lua_State* L, const BoundCall& call) {
  if (!lua_checkstack(L, call.count + 1)) {
    errorc("引数の数が不正です", 1);
    return false;
  }
  for (int i = 0; i < call.count; ++i) {
    const ScriptValue& v = call.args.values[size_t(i)];
    if (v.type == 0) {
      lua_pushnumber(L, v.number);
    } else if (v.type == 1) {
      lua_pushlstring(L, v.text.data(), v.text.size());
    } else {
      errorc("引数の型が不正です", 1);
      return false;
    }
  }
  return true;
}

void storeResult(lua_State* L, const BoundCall& call) {
  if (call.intResult) {
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, -1, &isNumber);
    *call.intResult = isNumber ? truncToInt32Wide(n) : 0;
  } else if (call.stringResult) {
    if (const char* s = lua_tostring(L, -1)) *call.stringResult = s;  // up to its first zero byte
    else errorc("戻り値が文字列ではありません", 1);
  }
}

}  // namespace

void cmdFuncLua(const char* args, int length) { bindScriptFunction(args, length, "funcLua", callLuaFunc); }

void callLuaFunc(const char* name, const char* args, int length) {
  setErrorCmd(name);
  const int kind = boundKind(name);
  BoundCall call(args, length);
  if (!prepareBoundCall(call, kind)) return;
  if (!luaStateUsable()) {
    errorc("Lua が読み込まれていません", 1);
    return;
  }
  lua_State* L = g_pLuaState;
  lua_settop(L, 0);
  lua_getglobal(L, name);
  if (!pushArguments(L, call)) {
    lua_settop(L, 0);
    return;
  }
  int status;
  {
    LuaRun run(L);
    LuaBindingScope scope(L);
    status = lua_pcallk(L, call.count, kind != 0 ? 1 : 0, 0, 0, nullptr);
  }
  setErrorCmd(name);  // the function's code wrote the names of the commands it called
  if (!reportLuaError(&g_pLuaState, status)) return;  // the state is ended: nothing to read
  if (kind != 0) storeResult(L, call);
  lua_settop(L, 0);
  closeEndedLuaState();  // `end` ran inside
}
