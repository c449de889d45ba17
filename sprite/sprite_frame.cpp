// The per-frame sprite update the renderer runs before each frame: screen shakes and view tweens
// (and the sprites they move), sprite shakes, animation streams and motions.
#include <string>
#include <vector>

#include "display/engine_hooks.h"
#include "savedata/settings_store.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"

namespace {

// Sprites on the screen that the screen shake or the view tween moves must recompute their place.
void markMovedSprites(bool quakeRan, bool tweenRan) {
  for (const auto& group : g_mapSpriteChild) {
    for (const auto& member : group.second) {
      const int n = member.first;
      if (n < 0 || n >= kSpriteCount) continue;
      Sprite* b1 = *spriteBuffer(n, 1);
      if (!b1 || b1->group != 0) continue;
      const uint32_t attributes = b1->attributes;
      bool moved;
      if (attributes & kSpriteKindMask)
        moved = !(g_nEffectSkip & 2) && (g_nScreenQuakeTarget & 2) && !(attributes & 2) && quakeRan;
      else
        moved = !(g_nEffectSkip & 1) && (((g_nScreenQuakeTarget & 1) && quakeRan) || tweenRan);
      if (!moved) continue;
      b1->dirty = 1;
      if (Sprite* b0 = *spriteBuffer(n, 0)) b0->dirty = 1;
    }
  }
}

// One step of every sprite shake; a sprite whose two channels have run out leaves the set.
void stepSpriteQuakes(uint32_t now) {
  std::vector<int> shaking(g_setSpriteQuake.begin(), g_setSpriteQuake.end());
  for (int n : shaking) {
    if (n < 0 || n >= kSpriteCount) {
      g_setSpriteQuake.erase(n);
      continue;
    }
    SpriteSlot& s = g_aSpriteSlot[n];
    bool finished[2];
    for (int c = 0; c < 2; ++c) {
      if (s.quakeAmplitude[c] != 0) {
        if (s.quakeMode[c] != 0)
          stepFullWave(now, &s.quakeStart[c], &s.quakePeriod[c], &s.quakeOffset[c], &s.quakeAmplitude[c],
                       &s.quakeEasing[c], &s.quakeCount[c]);
        else
          stepHalfWave(now, &s.quakeStart[c], &s.quakePeriod[c], &s.quakeOffset[c], &s.quakeAmplitude[c],
                       &s.quakeEasing[c], &s.quakeCount[c]);
      }
      finished[c] = s.quakeAmplitude[c] == 0;
    }
    if (finished[0] && finished[1]) g_setSpriteQuake.erase(n);
    if (Sprite* f = *frontSprite(n)) f->dirty = 1;
  }
}

}  // namespace

Sprite** animStreamTarget(int spriteNumber) {
  if (spriteNumber < 0 || spriteNumber >= kSpriteCount) return nullptr;
  SpriteSlot& slot = g_aSpriteSlot[spriteNumber];
  if (!*spriteBuffer(spriteNumber, 0) || slot.name[0] == '\0') {
    reportError(std::to_string(spriteNumber) + " 画像が読み込まれていません(ifList)", 1);
    slot.changeFlags |= kChangeDelete;
    return nullptr;
  }
  return (slot.changeFlags & kChangeImage) ? backSprite(spriteNumber) : frontSprite(spriteNumber);
}

void updateSpriteFrame() {
  // Exactly 1: freeze while the window is inactive (bit 1, the active window, is clear).
  if (g_nSystemActive == 1) return;
  const uint32_t now = getTime();
  bool quakeRan = false;
  if (g_pfnScreenQuakeX) {
    g_pfnScreenQuakeX(now);
    quakeRan = true;
  }
  if (g_pfnScreenQuakeY) {
    g_pfnScreenQuakeY(now);
    quakeRan = true;
  }
  const bool tweenRan = updateScreenTweens(now);
  if (quakeRan || tweenRan) markMovedSprites(quakeRan, tweenRan);
  stepSpriteQuakes(now);
  if (g_pfnUpdateAnimStreams) g_pfnUpdateAnimStreams(now);
  if (g_pfnUpdateMotionType)
    for (int type = 0; type < kMotionTypeCount; ++type) g_pfnUpdateMotionType(type, now);
}
