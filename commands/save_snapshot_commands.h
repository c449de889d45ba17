// The snapshot commands: take the save-state text of this moment, and let it go.
#pragma once
#include "script_runtime/script_binding.h"

void bodyMakeSave(ScriptContext c);
void bodyClearSave(ScriptContext c);
