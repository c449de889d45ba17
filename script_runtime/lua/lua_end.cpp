// Raising the program's end in Lua: an error whose value is a marker, and a hook that raises it
// again at every instruction, so a script's pcall that caught it cannot keep its loop running. The
// signal's handler sets that hook on the running thread, which the coroutine functions keep named.
#include "script_runtime/lua/lua_end.h"

#include <atomic>

#include "script_runtime/lua/lua_state.h"
#include "script_runtime/machine_life.h"
#include "script_runtime/script_machines.h"

namespace {

const char kEndMarker = 0;
// The Lua thread whose code runs now; none outside Lua. Read by the signal's handler.
std::atomic<lua_State*> g_runningLua{nullptr};
static_assert(std::atomic<lua_State*>::is_always_lock_free, "read in a signal handler");

void raiseEnd(lua_State* L);

void raiseAgain(lua_State* L, lua_Debug*) { raiseEnd(L); }

void setEndHook(lua_State* L) { lua_sethook(L, raiseAgain, LUA_MASKCOUNT, 1); }

void raiseEnd(lua_State* L) {
  // The main thread too: the end may be raised in a coroutine that its caller resumed under pcall.
  setEndHook(L);
  if (g_pLuaState && g_pLuaState != L) setEndHook(g_pLuaState);
  lua_pushlightuserdata(L, const_cast<char*>(&kEndMarker));
  lua_error(L);
}

// coroutine.resume: the library's own (upvalue 1) run on this call's stack, whose first value is
// the coroutine, with the coroutine named while it runs. A coroutine that the end stopped leaves its
// resumer a failure it may catch: the end goes on there.
int resumeNamed(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
  const lua_CFunction libraryResume = lua_tocfunction(L, lua_upvalueindex(1));
  int results;
  {
    RunningLua running(co);
    results = libraryResume(L);
  }
  raiseLuaEndWhenEnding(L);
  return results;
}

// The function coroutine.wrap makes: resumes its coroutine (upvalue 2) as resumeNamed does; a
// failure goes on as an error, a text one after the caller's position, as the library's does.
int callWrapped(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  const int results = resumeNamed(L);
  if (lua_toboolean(L, -results)) return results - 1;
  if (lua_isstring(L, -1)) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// coroutine.wrap: a coroutine of the function, called through callWrapped.
int wrapNamed(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, callWrapped, 2);
  return 1;
}

}  // namespace

void raiseLuaEndWhenEnding(lua_State* L) {
  if (machineRunEnding()) raiseEnd(L);
}

void dropLuaEndHook(lua_State* L) {
  if (lua_gethook(L) == raiseAgain) lua_sethook(L, nullptr, 0, 0);
}

RunningLua::RunningLua(lua_State* L) : previous_(g_runningLua.exchange(L)) {
  // A signal whose handler came before the thread was named (while its file loaded, while a bound
  // call's arguments were got ready) found no thread to stop: its code must not start.
  if (machineRunEnding()) setEndHook(L);
}
RunningLua::~RunningLua() { g_runningLua.store(previous_); }

void interruptLuaRun() {
  // Whatever the handler reads is alive: the running thread, or one that has just returned to its
  // resumer, which still holds it.
  if (lua_State* L = g_runningLua.load()) setEndHook(L);
}

void installLuaCoroutineNaming(lua_State* L) {
  lua_getglobal(L, "coroutine");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "resume");
    if (lua_tocfunction(L, -1)) {  // the library's, which ours call on their own stack
      lua_pushvalue(L, -1);
      lua_pushcclosure(L, resumeNamed, 1);
      lua_setfield(L, -3, "resume");
      lua_pushcclosure(L, wrapNamed, 1);
      lua_setfield(L, -2, "wrap");
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}
