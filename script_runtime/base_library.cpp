// The base library's command table, in its registration order.
#include "script_runtime/base_library.h"

#include "core/crc.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/file_commands.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/random.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/system_commands.h"
#include "script_runtime/text_buffer.h"
#include "script_runtime/text_commands.h"
#include "script_runtime/variables.h"

namespace {

// Maps the names of the script runtime's built-in commands to their handlers. Two kinds of handler
// share the table: functions used as they are, and bodies passed as template arguments to
// ownScriptEntry, which gives each body its own entry function. registerBaseCommands enters the
// rows into a caller's map under the hash of the name, and baseCommandTable hands out the same
// array for callers that need the names or the order. The array is constant and lives as long as
// the program, so neither function uses it up.
const BaseCommand kBaseCommands[] = {
    {"console", ownScriptEntry<bodyConsole>},
    {"print", ownScriptEntry<bodyPrint>},
    {"error", ownScriptEntry<bodyError>},
    {"confirm", ownScriptEntry<bodyConfirm>},
    {"inform", ownScriptEntry<bodyInform>},
    {"end", ownScriptEntry<bodyEnd>},
    {"count", ownScriptEntry<bodyCount>},
    {"regexp_create", ownScriptEntry<bodyRegexpCreate>},
    {"regexp_count", ownScriptEntry<bodyRegexpCount>},
    {"regexp_replace", ownScriptEntry<bodyRegexpReplace>},
    {"regexp_trans", ownScriptEntry<bodyRegexpTrans>},
    {"getParentFolderName", ownScriptEntry<bodyGetParentFolderName>},
    {"getBaseName", ownScriptEntry<bodyGetBaseName>},
    {"getExtensionName", ownScriptEntry<bodyGetExtensionName>},
    {"getFileName", ownScriptEntry<bodyGetFileName>},
    {"existFile", ownScriptEntry<bodyExistFile>},
    {"copyFile", ownScriptEntry<bodyCopyFile>},
    {"moveFile", ownScriptEntry<bodyMoveFile>},
    {"deleteFile", ownScriptEntry<bodyDeleteFile>},
    {"getLocalTime", ownScriptEntry<bodyGetLocalTime>},
    {"getWeek", ownScriptEntry<bodyGetWeek>},
    {"loadLibrary", ownScriptEntry<bodyLoadLibrary>},
    {"int", cmdInt},
    {"string", cmdString},
    {"variableExist", cmdVariableExist},
    {"variableErase", cmdVariableErase},
    {"cal", cmdCal},
    {"rand", ownScriptEntry<bodyRand>},
    {"itos16", ownScriptEntry<bodyItos16>},
    {"len", ownScriptEntry<bodyLen>},
    {"mid", ownScriptEntry<bodyMid>},
    {"upper", cmdUpper},
    {"lower", cmdLower},
    {"kana", cmdKana},
    {"match", ownScriptEntry<bodyMatch>},
    {"split", cmdSplit},
    {"regexp_match", cmdRegexpMatch},
    {"regexp_split", cmdRegexpSplit},
    {"loadFile", ownScriptEntry<bodyLoadFile>},
    {"saveFile", ownScriptEntry<bodySaveFile>},
    {"setFileList", ownScriptEntry<bodySetFileList>},
    {"getFileList", ownScriptEntry<bodyGetFileList>},
    {"loadText", ownScriptEntry<bodyLoadText>},
    {"saveText", ownScriptEntry<bodySaveText>},
    {"getText", ownScriptEntry<bodyGetText>},
    {"setText", ownScriptEntry<bodySetText>},
    {"insertText", ownScriptEntry<bodyInsertText>},
    {"addText", ownScriptEntry<bodyAddText>},
    {"sortText", ownScriptEntry<bodySortText>},
    {"clearText", ownScriptEntry<bodyClearText>},
    {"for", cmdFor},
    {"next", cmdNext},
    {"break", cmdBreak},
    {"continue", cmdContinue},
    {"if", cmdIf},
    {"elseif", cmdElseif},
    {"else", cmdElse},
    {"defsub", cmdDefsub},
    {"undefsub", cmdUndefsub},
    {"getParam", cmdGetParam},
    {"goto", cmdGoto},
    {"gosub", cmdGosub},
    {"return", cmdReturn},
    {"labelExist", cmdLabelExist},
    {"funcLua", cmdFuncLua},
    {"funcSqu", cmdFuncSqu},
};
// Breaks the build when a row is added or dropped without changing the number here, which the
// header's comment also states.
static_assert(sizeof(kBaseCommands) / sizeof(kBaseCommands[0]) == 66);

}  // namespace

// Adds to the map without clearing it. Assignment through [] replaces a handler already stored
// under the same hash, so the later entry wins and the order of registrations matters where names
// coincide.
void registerBaseCommands(std::unordered_map<uint32_t, CommandHandler>& map) {
  for (const BaseCommand& c : kBaseCommands) map[crc32_hash(c.name)] = c.handler;
}

// The caller needs the count, 66, because no null row marks the end of the array. It is written
// without a test, so the pointer must not be null.
const BaseCommand* baseCommandTable(size_t* count) {
  *count = sizeof kBaseCommands / sizeof kBaseCommands[0];
  return kBaseCommands;
}
