// loadLua: makes the Lua state on first use (again after an error or `end` closed it) with every
// command registered, and runs the file in it. Called from Lua, the file runs on the calling
// thread with the Lua binding kept; from any other language the binding is Lua while it runs.
#include "commands/script_loading_commands.h"

#include <string>

#include "commands/command_registry.h"
#include "core/error_report.h"
#include "script_runtime/lua/lua_state.h"

void bodyLoadLua(ScriptContext c) {
  setErrorCmd("loadLua");
  closeEndedLuaState();
  if (!g_pLuaState) {
    g_pLuaState = createLuaState();
    if (!g_pLuaState) {
      errorc("Lua の状態を作成できませんでした", 1);
      return;
    }
    registerLuaCommands(g_pLuaState);
  }
  const bool fromLua = g_scriptBinding.vmKind == 2;
  const std::string path = g_scriptBinding.getString(c, 1);
  lua_State* thread = fromLua ? static_cast<lua_State*>(c) : g_pLuaState;
  runLuaFileOn(&g_pLuaState, thread, path.c_str(), c != g_pLuaState);
}
