// draw makes every pending sprite change visible and shows it in one frame; draw2 does so only while
// something on the screen moves, and otherwise just sleeps a millisecond, so a script's idle loop
// costs almost nothing.
#include "commands/frame_commands.h"

#include "commands/sound_commands.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/input.h"
#include "platform/os/clock.h"
#include "savedata/save_state.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"

namespace {

void commitAndPresent() {
  commitSprite();
  if (g_nRestoreMode == 0 && g_pfnDrawFrame) g_pfnDrawFrame(0, 0, 0, 0);
}

bool spriteMoving() {
  for (int n = 0; n < kSpriteCount; ++n) {
    SpriteSlot& slot = g_aSpriteSlot[n];
    if (slot.motionMask != 0) return true;
    int state = 0;
    if ((sourceKind(slot) & kSourceAnimation) && g_pfnSpriteHasAnimStream && g_pfnSpriteHasAnimStream(n, &state))
      return true;
  }
  return false;
}

}  // namespace

bool pictureMayChange() {
  if (g_nFrameDirty != 0 || !g_mapPendingSound.empty()) return true;
  if (g_pfnScreenQuakeX || g_pfnScreenQuakeY || !g_setSpriteQuake.empty()) return true;
  for (const ScreenTween& t : g_aScreenTween)
    if (t.change != 0) return true;
  return spriteMoving();
}

// The frame commands leave g_szErrorCmd to the command before them.
void bodyDraw(ScriptContext) { commitAndPresent(); }

void bodyDraw2(ScriptContext) {
  if (!pictureMayChange()) {
    platform::sleepMs(1);
    return;
  }
  commitAndPresent();
  g_nFrameDirty = 0;
}

void bodyDraw3(ScriptContext) { commitSprite(); }

void bodyFresh(ScriptContext) { ++g_nFrameDirty; }
