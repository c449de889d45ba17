// The system functions of the Lua state: the Lua entries of the base library's commands offered to
// Lua, the script-variable functions and SetRenderTarget2, in their registration order.
#include "script_runtime/lua/lua_system_functions.h"

#include "core/error_report.h"
#include "display/renderer_device.h"
#include "display/textures.h"
#include "script_runtime/file_commands.h"
#include "script_runtime/lua/lua_entry.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/script_variable_commands.h"
#include "script_runtime/system_commands.h"
#include "script_runtime/text_commands.h"

namespace {

// Render target `index` to a sprite's render surface (or the screen for 0 and below); the
// device's result is the command's one result.
void bodySetRenderTarget2(ScriptContext c) {
  if (!g_pD3DDevice) {  // before `screen` there is nothing to draw into
    setErrorCmd("SetRenderTarget2");
    errorc("画面が作成されていません", 1);
    g_scriptBinding.pushNil(c);
    return;
  }
  gfx::Result result = 0;
  if (SetRenderTarget2(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2), &result))
    g_scriptBinding.setInt(c, 3, int32_t(result));
  else
    g_scriptBinding.pushNil(c);
}

#define SYSTEM(name, body, results) \
  LuaSystemFunction { #name, luaEntry<body, results>, results }

const LuaSystemFunction kSystemFunctions[] = {
    SYSTEM(console, bodyConsole, 0),
    SYSTEM(print, bodyPrint, 0),
    SYSTEM(error, bodyError, 0),
    SYSTEM(confirm, bodyConfirm, 1),
    SYSTEM(inform, bodyInform, 0),
    SYSTEM(end, bodyEnd, 0),
    SYSTEM(count, bodyCount, 1),
    SYSTEM(regexp_create, bodyRegexpCreate, 1),
    SYSTEM(regexp_count, bodyRegexpCount, 1),
    SYSTEM(regexp_replace, bodyRegexpReplace, 1),
    SYSTEM(regexp_trans, bodyRegexpTrans, 1),
    SYSTEM(getParentFolderName, bodyGetParentFolderName, 1),
    SYSTEM(getBaseName, bodyGetBaseName, 1),
    SYSTEM(getExtensionName, bodyGetExtensionName, 1),
    SYSTEM(getFileName, bodyGetFileName, 1),
    SYSTEM(existFile, bodyExistFile, 1),
    SYSTEM(copyFile, bodyCopyFile, 1),
    SYSTEM(moveFile, bodyMoveFile, 1),
    SYSTEM(deleteFile, bodyDeleteFile, 1),
    SYSTEM(getLocalTime, bodyGetLocalTime, 6),
    SYSTEM(getWeek, bodyGetWeek, 1),
    SYSTEM(loadLibrary, bodyLoadLibrary, 0),
    SYSTEM(match, bodyMatchList, 1),
    SYSTEM(split, bodySplitList, 1),
    SYSTEM(regexp_match, bodyRegexpMatchList, 1),
    SYSTEM(regexp_split, bodyRegexpSplitList, 1),
    SYSTEM(getFileList, bodyGetFileListList, 1),
    SYSTEM(newScriptInteger, bodyNewScriptInteger, 0),
    SYSTEM(newScriptString, bodyNewScriptString, 0),
    SYSTEM(setScriptInteger, bodySetScriptInteger, 1),
    SYSTEM(setScriptString, bodySetScriptString, 1),
    SYSTEM(getScriptInteger, bodyGetScriptInteger, 1),
    SYSTEM(getScriptString, bodyGetScriptString, 1),
    SYSTEM(SetRenderTarget2, bodySetRenderTarget2, 1),
};
static_assert(sizeof kSystemFunctions / sizeof kSystemFunctions[0] == 34);

#undef SYSTEM

}  // namespace

const LuaSystemFunction* luaSystemFunctions(size_t* count) {
  *count = sizeof kSystemFunctions / sizeof kSystemFunctions[0];
  return kSystemFunctions;
}

void registerLuaSystemFunctions(lua_State* L) {
  for (const LuaSystemFunction& f : kSystemFunctions) {
    lua_pushcclosure(L, f.entry, 0);
    lua_setglobal(L, f.name);
  }
}
