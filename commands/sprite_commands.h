// Bodies of the sprite loading commands: images from files, cut and switched images, reloads,
// masks, group sprites, and the commands that test, delete and commit a slot.
#pragma once
#include "script_runtime/script_binding.h"

void bodySp(ScriptContext c);        // n, path, kind, cellCode
void bodySpCut(ScriptContext c);     // n, path, kind, cellCode, x, y, w, h
void bodySpSt(ScriptContext c);      // n, path, kind, width, height, crossfadeMs, delayMs
void bodySpReload(ScriptContext c);  // n
void bodySpMask(ScriptContext c);    // n, path, maskValue0, maskValue1, maskModePlusOne, offsetX, offsetY
void bodySpg(ScriptContext c);       // n, width, height, flags
void bodySpExist(ScriptContext c);   // n -> 0 none, 1 on its way out, 2 there
void bodySpD(ScriptContext c);       // n
void bodySpDx(ScriptContext c);      // first, last
void bodySpRef(ScriptContext c);     // n
