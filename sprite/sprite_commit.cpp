// The commit that makes every flagged sprite slot visible together (deletes, buffer swaps,
// property copies), and the reset of all sprite tables at exit.
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "sprite/startup_prefetch.h"

namespace {

// Everything from bufferIndex through the shake fields; the load-time effects that follow stay.
constexpr size_t kClearedSlotBytes = offsetof(SpriteSlot, negative);

int spriteGroup(int n) {
  const SpriteSlot& slot = g_aSpriteSlot[n];
  if (const Sprite* f = *spriteBuffer(n, slot.bufferIndex & 1)) return f->group;
  if (const Sprite* b = *spriteBuffer(n, (slot.bufferIndex & 1) ^ 1)) return b->group;
  return 0;
}

void destroyBuffers(int n) {
  for (int b = 0; b < 2; ++b)
    if (*spriteBuffer(n, b)) destroySprite(spriteBuffer(n, b));
}

// Deletes one sprite: its motions, stream, button and shake go, both buffers are destroyed, the
// slot is cleared up to its load-time effects and the sprite leaves its group.
void deleteSprite(int n) {
  if (g_pfnStopAnimStream) g_pfnStopAnimStream(n);
  if (g_pfnForgetSpriteMotions) g_pfnForgetSpriteMotions(n);
  if (g_pfnForgetSpriteButtons) g_pfnForgetSpriteButtons(n);
  g_setSpriteQuake.erase(n);
  const int group = spriteGroup(n);
  destroyBuffers(n);
  std::memset(static_cast<void*>(&g_aSpriteSlot[n]), 0, kClearedSlotBytes);
  unlinkSpriteLayer(n, group);
}

}  // namespace

void applySpriteChange(const int* spriteNumber, SpriteSlot* slot) {
  if (!spriteNumber || *spriteNumber < 0 || *spriteNumber >= kSpriteCount) return;
  const int n = *spriteNumber;
  if (!slot) slot = &g_aSpriteSlot[n];
  const uint32_t flags = slot->changeFlags;
  if (flags == 0) return;
  if (flags & kChangeDelete) {
    // Members of a group sprite go first, each before its own group sprite; sprite 0 never takes
    // the screen's sprites with it.
    for (int m : collectSpriteDeletion(n)) deleteSprite(m);
    return;
  }
  if ((flags & kChangeSwitch) && slot->switchState != 0) return;  // motion S swaps by itself
  Sprite** front = spriteBuffer(n, slot->bufferIndex & 1);
  Sprite** back = spriteBuffer(n, (slot->bufferIndex & 1) ^ 1);
  if (flags & kChangeReplace) {
    if (*front) releaseSpriteTexture(front);
    if (*front && *back) copySpriteProperty(front, back);
    slot->bufferIndex ^= 1;
  } else if (flags == kChangeProperty) {
    if (*front && *back) copySpriteProperty(front, back);
  } else {
    if ((sourceKind(*slot) & 1) && *front) releaseSpriteTexture(front);
    if (*front && *back) copySpriteProperty(front, back);
    slot->bufferIndex ^= 1;
  }
  slot->changeFlags = 0;
}

void applySpriteChangeNow(const int* spriteNumber, SpriteSlot* slot) { applySpriteChange(spriteNumber, slot); }

void commitSprite() {
  // The walk runs over a copy of the membership: a delete removes members (and whole groups'
  // members) from the maps, which must not pull entries from under the walk.
  std::vector<int> members;
  for (const auto& group : g_mapSpriteChild)
    for (const auto& member : group.second) members.push_back(member.first);
  for (int n : members) applySpriteChange(&n, &g_aSpriteSlot[n]);
  dropOrphanGroups();
  if (g_pfnRunPendingSounds) g_pfnRunPendingSounds(getTime());
  commitScreenView();
}

void clearSpriteAll() {
  if (g_pfnClearAnimStreams) g_pfnClearAnimStreams();
  if (g_pfnClearPendingSounds) g_pfnClearPendingSounds();
  if (g_pfnClearSpriteMotions) g_pfnClearSpriteMotions();
  g_setSpriteQuake.clear();
  // Every buffer goes, also those of a sprite that never reached a group (a blank of jump mode
  // whose commit did not come).
  for (int n = 0; n < kSpriteCount; ++n) {
    destroyBuffers(n);
    std::memset(static_cast<void*>(&g_aSpriteSlot[n]), 0, kClearedSlotBytes);
  }
  clearSpriteLayers();
  freeMemory(g_pFileMemory);
  g_pFileMemory = nullptr;
  g_nFileMemorySize = 0;
  endStartupPrefetch();
  clearImageCache();
  freeImage(&g_pScreenShot);
}
