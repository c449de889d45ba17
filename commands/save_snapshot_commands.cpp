// The snapshot commands. Neither names itself in the error context: the command before them stays.
#include "commands/save_snapshot_commands.h"

#include "savedata/save_state.h"

void bodyMakeSave(ScriptContext) { makeSave(); }

void bodyClearSave(ScriptContext) { g_strSaveSnapshot.clear(); }
