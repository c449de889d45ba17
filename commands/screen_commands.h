// Bodies of the screen commands that act on the whole picture: screen shakes, the view tweens that
// slide and zoom it, the motion-blur switch, and the test for a named transition.
#pragma once
#include <cstdint>

#include "script_runtime/script_binding.h"

// sc_qx, sc_qy (target, amplitude, period, count, easing, mode, delayMs).
void bodyScQx(ScriptContext c);
void bodyScQy(ScriptContext c);
// sc_x, sc_y, sc_w, sc_h (value, duration, easing, delayMs); sc_xy, sc_wh (value, value, ...).
void bodyScX(ScriptContext c);
void bodyScY(ScriptContext c);
void bodyScXy(ScriptContext c);
void bodyScW(ScriptContext c);
void bodyScH(ScriptContext c);
void bodyScWh(ScriptContext c);
// sc_mb (on, alpha): effect 0 draws with the motion blur while on is not 0; alpha & 255 is its opacity.
void bodyScMb(ScriptContext c);
// existStretch (name) -> 1 when a named transition of exactly that name exists, else 0.
void bodyExistStretch(ScriptContext c);

// Every sprite of every group whose back buffer has none of skipBits in its attributes recomputes
// its place and is flagged for the commit (0: every sprite; 3: ordinary sprites only).
void flagSpritesDirty(uint32_t skipBits);
