// Loading commands of the other script languages: loadLua runs a Lua file in the engine's state,
// loadSqu a Squirrel file in the engine's VM.
#pragma once
#include "script_runtime/script_binding.h"

void bodyLoadLua(ScriptContext c);
void bodyLoadSqu(ScriptContext c);
