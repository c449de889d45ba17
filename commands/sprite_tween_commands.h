// Bodies of the sprite tween and shake commands: adding motions, finishing them, asking whether
// sprites still move, and the sprite shakes; and the relink of restored motion lists.
#pragma once
#include <cstdint>

#include "script_runtime/script_binding.h"
#include "sprite/sprite_motion.h"

void bodySpAx(ScriptContext c);
void bodySpAy(ScriptContext c);
void bodySpAxy(ScriptContext c);
void bodySpAa(ScriptContext c);
void bodySpAxya(ScriptContext c);
void bodySpAw(ScriptContext c);
void bodySpAh(ScriptContext c);
void bodySpAwh(ScriptContext c);
void bodySpArx(ScriptContext c);
void bodySpAry(ScriptContext c);
void bodySpArz(ScriptContext c);
void bodySpArxyz(ScriptContext c);
void bodySpAl(ScriptContext c);
void bodySpAc(ScriptContext c);
void bodySpAm(ScriptContext c);

void bodySpAe(ScriptContext c);
void bodySpAex(ScriptContext c);
void bodySpAey(ScriptContext c);
void bodySpAexy(ScriptContext c);
void bodySpAew(ScriptContext c);
void bodySpAeh(ScriptContext c);
void bodySpAewh(ScriptContext c);
void bodySpAerx(ScriptContext c);
void bodySpAery(ScriptContext c);
void bodySpAerz(ScriptContext c);
void bodySpAerxyz(ScriptContext c);
void bodySpAea(ScriptContext c);
void bodySpAel(ScriptContext c);
void bodySpAec(ScriptContext c);
void bodySpAem(ScriptContext c);
void bodySpAes(ScriptContext c);

void bodySpAlv(ScriptContext c);  // first, last -> the motion bits of the sprites in the range
void bodySpQx(ScriptContext c);   // n, amplitude, period, count, easing, mode, delayMs
void bodySpQy(ScriptContext c);

// The save-state reader's last step for one motion map: every list's first entry runs again, its
// stored elapsed time turned back into a start time before now.
void relinkSpriteMotions(MotionMap* map, int type, const uint32_t* now);
