// The 34 system functions that every Lua state and Squirrel VM receives before the script commands:
// the base library's commands offered to those languages, the script-variable functions and
// SetRenderTarget2, in their registration order. Each language builds its entries from this list.
#pragma once
#include "script_runtime/file_commands.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_variable_commands.h"
#include "script_runtime/system_commands.h"
#include "script_runtime/text_commands.h"

// Render target `index` to a sprite's render surface (or the screen for 0 and below); the device's
// result is the command's one result.
void bodySetRenderTarget2(ScriptContext c);

// X(name, body, result count: what Lua receives, and the shape of the Squirrel result)
#define ENGINE_SYSTEM_FUNCTIONS(X)                         \
  X(console, bodyConsole, 0)                               \
  X(print, bodyPrint, 0)                                   \
  X(error, bodyError, 0)                                   \
  X(confirm, bodyConfirm, 1)                               \
  X(inform, bodyInform, 0)                                 \
  X(end, bodyEnd, 0)                                       \
  X(count, bodyCount, 1)                                   \
  X(regexp_create, bodyRegexpCreate, 1)                    \
  X(regexp_count, bodyRegexpCount, 1)                      \
  X(regexp_replace, bodyRegexpReplace, 1)                  \
  X(regexp_trans, bodyRegexpTrans, 1)                      \
  X(getParentFolderName, bodyGetParentFolderName, 1)       \
  X(getBaseName, bodyGetBaseName, 1)                       \
  X(getExtensionName, bodyGetExtensionName, 1)             \
  X(getFileName, bodyGetFileName, 1)                       \
  X(existFile, bodyExistFile, 1)                           \
  X(copyFile, bodyCopyFile, 1)                             \
  X(moveFile, bodyMoveFile, 1)                             \
  X(deleteFile, bodyDeleteFile, 1)                         \
  X(getLocalTime, bodyGetLocalTime, 6)                     \
  X(getWeek, bodyGetWeek, 1)                               \
  X(loadLibrary, bodyLoadLibrary, 0)                       \
  X(match, bodyMatchList, 1)                               \
  X(split, bodySplitList, 1)                               \
  X(regexp_match, bodyRegexpMatchList, 1)                  \
  X(regexp_split, bodyRegexpSplitList, 1)                  \
  X(getFileList, bodyGetFileListList, 1)                   \
  X(newScriptInteger, bodyNewScriptInteger, 0)             \
  X(newScriptString, bodyNewScriptString, 0)               \
  X(setScriptInteger, bodySetScriptInteger, 1)             \
  X(setScriptString, bodySetScriptString, 1)               \
  X(getScriptInteger, bodyGetScriptInteger, 1)             \
  X(getScriptString, bodyGetScriptString, 1)               \
  X(SetRenderTarget2, bodySetRenderTarget2, 1)
