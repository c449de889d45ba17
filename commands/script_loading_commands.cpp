// loadLua and loadSqu: make the language's machine on first use (again after an error or `end`
// closed it) with every command registered, and run the file in it. Called from the same language,
// the file runs on the calling thread with the binding kept; from any other language the binding
// is the file's while it runs and the caller's again afterwards.
#include "commands/script_loading_commands.h"

#include <string>

#include "commands/command_registry.h"
#include "core/error_report.h"
#include "script_runtime/lua/lua_state.h"
#include "script_runtime/squirrel/squirrel_vm.h"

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

void bodyLoadSqu(ScriptContext c) {
  setErrorCmd("loadSqu");
  closeEndedSquirrelVM();
  if (!g_pSquirrelVM) {
    g_pSquirrelVM = createSquirrelVM();
    if (!g_pSquirrelVM) {
      errorc("Squirrel の VM を作成できませんでした", 1);
      return;
    }
    registerSquirrelCommands(g_pSquirrelVM);
  }
  const bool fromSquirrel = g_scriptBinding.vmKind == 3;
  const std::string path = g_scriptBinding.getString(c, 1);
  HSQUIRRELVM v = fromSquirrel ? static_cast<HSQUIRRELVM>(c) : g_pSquirrelVM;
  runSquirrelFile(v, path.c_str(), c != v);
}
