// The engine's one Lua state: its creation with the standard libraries and the system functions,
// running a Lua file, the message handler and error report of failed runs, and the state's end.
#pragma once
#include <lua.hpp>

#include "script_runtime/lua/lua_end.h"

class ScriptPositionSource;

// None until the first loadLua, and none again once an error or `end` has closed the state.
extern lua_State* g_pLuaState;

// Plug-in export: stores g_pLuaState into *out when out is not null; returns out.
lua_State** getVMLua(lua_State** out);

// A new state: the ten standard libraries (the lexer and string library read Shift-JIS; the
// coroutine functions name the coroutine they run) and the 34 system functions as globals.
lua_State* createLuaState();
// Runs a Lua file (archives first, then the disk) in the state of the holder. With bind set (the
// caller is not Lua) the Lua binding is in place while it runs and the caller's afterwards.
void runLuaFile(lua_State** holder, const char* path, int bind);
// The same on a thread of the holder's state: a file run from Lua runs on the calling thread.
void runLuaFileOn(lua_State** holder, lua_State* thread, const char* path, int bind);
// Message handler of file runs: the error text with a traceback.
int luaMessageHandler(lua_State* L);
// Reports the error left on top of the state's stack by a failed load or call and ends the state;
// 1 when there was none, 0 after a report.
int reportLuaError(lua_State** holder, int status);
int reportLuaErrorOn(lua_State** holder, lua_State* thread, int status);

// Ends the state: it is closed (and the holder cleared) once no run of the engine is inside it.
void endLuaState();
// Closes an ended state when no run is inside it; the next loadLua then makes a fresh one.
void closeEndedLuaState();
// True while the state is usable: it exists and has not been ended.
bool luaStateUsable();

// Counts a run of the engine inside the state (a file or a bound function) for its lifetime, and
// names the thread it runs on as the running one.
class LuaRun {
 public:
  explicit LuaRun(lua_State* thread);
  ~LuaRun();
  LuaRun(const LuaRun&) = delete;
  LuaRun& operator=(const LuaRun&) = delete;

 private:
  RunningLua running_;
};

// The Lua traceback of the bound state as the error report prints it.
const ScriptPositionSource* luaPositionSource();
