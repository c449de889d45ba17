// Bodies of the save-slot commands: slot files, the rollback stack, the comment, slot queries,
// protection flags and the save thumbnail.
#pragma once
#include "script_runtime/script_binding.h"

void bodyPushSave(ScriptContext c);
void bodySaveSave(ScriptContext c);
void bodyLoadSave(ScriptContext c);
void bodyPopSave(ScriptContext c);
void bodySetSaveText(ScriptContext c);
void bodyGetSaveText(ScriptContext c);
void bodyLoadSaveText(ScriptContext c);
void bodyExistSave(ScriptContext c);
void bodyDeleteSave(ScriptContext c);
void bodyGetSaveTime(ScriptContext c);
void bodyGetSaveNew(ScriptContext c);
void bodySetSaveProtect(ScriptContext c);
void bodyGetSaveProtect(ScriptContext c);
void bodySetScreenShot(ScriptContext c);
void bodySaveScreenShot(ScriptContext c);
