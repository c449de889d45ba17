// Bodies of the frame commands: the commit of the sprite changes and the presentation of a frame,
// at once (draw), only while something can change the picture (draw2) or without presenting
// (draw3). The wait for the effect's lookahead driver is waitLookaheadDriver (sprite/lookahead.h).
#pragma once
#include "script_runtime/script_binding.h"

// draw: commits the sprites and, outside jump mode, draws and presents one frame.
void bodyDraw(ScriptContext c);
void bodyDraw2(ScriptContext c);
void bodyDraw3(ScriptContext c);
// fresh: the next draw2 presents even when nothing moves.
void bodyFresh(ScriptContext c);

// True while something can change the picture: an animation stream, a delayed sound, a running
// motion, screen tween or shake, a sprite shake, or the fresh counter.
bool pictureMayChange();
