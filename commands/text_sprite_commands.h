// Bodies of the text-sprite commands: the text-sprite style, one-line text sprites, their redraw
// and text drawn over a loaded picture.
#pragma once
#include "script_runtime/script_binding.h"

// The sprite text and ruby take the text-sprite style (the ruby at half size).
void applyTextSpriteStyle();

void bodySspSet(ScriptContext c);
void bodySsp(ScriptContext c);
void bodySspReset(ScriptContext c);
void bodySspDraw(ScriptContext c);
