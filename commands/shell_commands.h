// Bodies of the system commands that reach outside the game: starting programs and documents, the
// base folder, and the system-message stand-in.
#pragma once
#include "script_runtime/script_binding.h"

void bodyShellExecute(ScriptContext c);
void bodyGetCurrentDirectory(ScriptContext c);
void bodySystemMessage(ScriptContext c);
