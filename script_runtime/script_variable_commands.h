// The own script's variables offered to Lua and Squirrel: declaring them, and reading and writing
// the numbered (by a number key) and named (by a text key) integer and string variables.
#pragma once
#include "script_runtime/script_binding.h"

void bodyNewScriptInteger(ScriptContext c);
void bodyNewScriptString(ScriptContext c);
void bodySetScriptInteger(ScriptContext c);
void bodySetScriptString(ScriptContext c);
void bodyGetScriptInteger(ScriptContext c);
void bodyGetScriptString(ScriptContext c);
