// Bodies of the animation commands: an animation or movie on a sprite, and the loading of the
// movie plug-in.
#pragma once
#include "script_runtime/script_binding.h"

void bodySpAni(ScriptContext c);         // n, path, kind, repeatCount, streamType, frameRate, delayMs
void bodyTheoraCreate(ScriptContext c);  // none
