// Bodies of the screen commands that act on the whole picture.
#pragma once
#include "script_runtime/script_binding.h"

// sc_mb (on, alpha): effect 0 draws with the motion blur while on is not 0; alpha & 255 is its opacity.
void bodyScMb(ScriptContext c);
