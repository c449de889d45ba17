// Bodies of the screen commands that act on the whole picture, and the named-transition test.
#pragma once
#include "script_runtime/script_binding.h"

// sc_mb (on, alpha): effect 0 draws with the motion blur while on is not 0; alpha & 255 is its opacity.
void bodyScMb(ScriptContext c);
// existStretch (name) -> 1 when a named transition of exactly that name exists, else 0.
void bodyExistStretch(ScriptContext c);
