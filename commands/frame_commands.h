// Bodies of the frame commands: the commit of the sprite changes and the presentation of a frame.
#pragma once
#include "script_runtime/script_binding.h"

// draw: commits the sprites and, outside jump mode, draws and presents one frame.
void bodyDraw(ScriptContext c);
