// What the sprite command bodies share: the sprite number argument with its range check, the
// reports that follow a sprite number, and the buffers the commands check.
#pragma once
#include "script_runtime/script_binding.h"
#include "sprite/sprite_slots.h"

// The integer argument i as a sprite number; outside 0..999 it is reported (" スプライト番号が不正です")
// and false returned.
bool spriteArg(ScriptContext c, int i, int* spriteNumber);
bool isSpriteNumber(int n);
// The front buffer, or null after " 画像が読み込まれていません".
Sprite** checkedFront(int spriteNumber);
// The back buffer while a first image waits for its commit, else the front.
Sprite** workingBuffer(int spriteNumber);
// The working buffer, or null after " 画像が読み込まれていません".
Sprite** checkedWorking(int spriteNumber);
// A range of sprite numbers held inside the table; false when it is empty.
bool clampSpriteRange(int* first, int* last);
// A button bound to the sprite follows its new position.
void moveBoundButton(int spriteNumber);
