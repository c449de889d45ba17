// Sprite number arguments, sprite reports and the buffers the sprite commands check.
#include "commands/sprite_args.h"

#include <algorithm>
#include <string>

#include "display/engine_hooks.h"

bool isSpriteNumber(int n) { return n >= 0 && n < kSpriteCount; }


// The number is stored even when it is out of range, so a caller must test the result before it
// indexes a slot with it.
bool spriteArg(ScriptContext c, int i, int* spriteNumber) {
  const int n = g_scriptBinding.getInt(c, i);
  *spriteNumber = n;
  if (isSpriteNumber(n)) return true;
  reportSprite(n, " スプライト番号が不正です");
  return false;
}

Sprite** checkedFront(int n) {
  Sprite** front = frontSprite(n);
  if (*front) return front;
  reportSpriteNotLoaded(n);
  return nullptr;
}

Sprite** workingBuffer(int n) {
  return (g_aSpriteSlot[n].changeFlags & kChangeImage) ? backSprite(n) : frontSprite(n);
}

Sprite** checkedWorking(int n) {
  Sprite** b = workingBuffer(n);
  if (*b) return b;
  reportSpriteNotLoaded(n);
  return nullptr;
}

// The range is cut to the table: -5..3 becomes 0..3 and 990..1200 becomes 990..999. A reversed
// range such as 5..2 counts as empty and is not swapped.
bool clampSpriteRange(int* first, int* last) {
  if (*first > *last) return false;
  if (*last < 0 || *first >= kSpriteCount) return false;
  *first = std::max(*first, 0);
  *last = std::min(*last, kSpriteCount - 1);
  return true;
}

// The hook pointer may be unset; the call then does nothing.
void moveBoundButton(int spriteNumber) {
  if (isSpriteNumber(spriteNumber) && g_pfnUpdateBtnRect) g_pfnUpdateBtnRect(spriteNumber);
}
