// Loading commands of the other script languages: loadLua runs a Lua file in the engine's state.
#pragma once
#include "script_runtime/script_binding.h"

void bodyLoadLua(ScriptContext c);
