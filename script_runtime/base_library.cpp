// The base library's command table, in its registration order.
#include "script_runtime/base_library.h"

#include "core/crc.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/system_commands.h"
#include "script_runtime/variables.h"

namespace {

struct BaseCommand {
  const char* name;
  CommandHandler handler;
};

// Commands of the base library that are not built yet are left out of the table.
const BaseCommand kBaseCommands[] = {
    {"console", ownScriptEntry<bodyConsole>},
    {"print", ownScriptEntry<bodyPrint>},
    {"error", ownScriptEntry<bodyError>},
    {"confirm", ownScriptEntry<bodyConfirm>},
    {"inform", ownScriptEntry<bodyInform>},
    {"end", ownScriptEntry<bodyEnd>},
    {"getLocalTime", ownScriptEntry<bodyGetLocalTime>},
    {"getWeek", ownScriptEntry<bodyGetWeek>},
    {"loadLibrary", ownScriptEntry<bodyLoadLibrary>},
    {"int", cmdInt},
    {"string", cmdString},
    {"variableExist", cmdVariableExist},
    {"variableErase", cmdVariableErase},
    {"cal", cmdCal},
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
};

}  // namespace

void registerBaseCommands(std::unordered_map<uint32_t, CommandHandler>& map) {
  for (const BaseCommand& c : kBaseCommands) map[crc32_hash(c.name)] = c.handler;
}
