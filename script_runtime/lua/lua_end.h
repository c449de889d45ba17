// The program's end inside a Lua run: once a signal asks the program to end, the running Lua code
// is stopped where it stands and every engine call raises the end as a Lua error instead of
// running, so the run returns to the engine, which ends.
#pragma once
#include <lua.hpp>

// Raises the end in L (the call does not return) when the program is asked to end.
void raiseLuaEndWhenEnding(lua_State* L);
// Takes the end's hook off a state about to close, whose finalizers must run as written.
void dropLuaEndHook(lua_State* L);

// Names the Lua thread (a state or a coroutine) whose code runs now, for the life of the scope: the
// engine's runs of Lua code and the coroutine functions of the state set it. A thread named once the
// program is asked to end raises the end at its first instruction.
class RunningLua {
 public:
  explicit RunningLua(lua_State* L);
  ~RunningLua();
  RunningLua(const RunningLua&) = delete;
  RunningLua& operator=(const RunningLua&) = delete;

 private:
  lua_State* previous_;
};
// Replaces coroutine.resume and coroutine.wrap of a new state by ones that name the coroutine they
// run, and raise the end in its resumer once the program is asked to end.
void installLuaCoroutineNaming(lua_State* L);
