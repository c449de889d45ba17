// The animation step of the per-frame sprite update: the end of each cycle with its repeat
// countdown, the frames the decoder threads handed over, and the image lists shown frame by frame.
#include <cstring>
#include <vector>

#include "display/engine_hooks.h"
#include "image/image.h"
#include "platform/os/clock.h"
#include "savedata/settings_store.h"
#include "sprite/anim_stream.h"
#include "sprite/sprite_slots.h"

namespace {

// Writes pixels of the displayed size into the buffer's textures, when the buffer is of that size.
void writeFramePixels(Sprite** target, const uint32_t* pixels, int width, int height) {
  const Sprite* sprite = *target;
  if (!sprite || sprite->imageWidth != width || sprite->imageHeight != height) return;
  writeSpriteTexture(target, pixels, 0, width, height);
}

// An image list frame of another size than the sprite's is cut or padded to it.
void writeFrameImage(Sprite** target, const Image* image, int width, int height) {
  if (image->width == width && image->height == height) {
    writeFramePixels(target, image->pixels, width, height);
    return;
  }
  std::vector<uint32_t> fitted(size_t(width) * size_t(height), 0);
  const int w = std::min(width, image->width), h = std::min(height, image->height);
  for (int r = 0; r < h; ++r)
    std::memcpy(fitted.data() + size_t(r) * size_t(width), image->pixels + size_t(r) * size_t(image->width),
                size_t(w) * 4);
  writeFramePixels(target, fitted.data(), width, height);
}

// Ends the cycle when its time is over: the last one deletes the sprite, the others start again.
// False when the sprite is to be deleted.
bool endCycle(AnimStream* s, SpriteSlot& slot, uint32_t now) {
  if (s->durationMs == 0) return true;  // never opened (jump mode): nothing is timed
  const int32_t elapsed = platform::timeDiff(now, s->startTime.load());
  if (elapsed < 0 || uint32_t(elapsed) < s->durationMs) return true;
  int left = s->repeatCount.load();
  // 0 (or a negative count) repeats for ever.
  if (left > 0) {
    s->repeatCount = --left;
    if (left == 0) {
      slot.changeFlags |= kChangeDelete;
      return false;
    }
  }
  s->currentFrame = 0;
  s->startTime = getTime();
  s->cycle.fetch_add(1);
  return true;
}

void uploadStagedFrame(AnimStream* s, Sprite** target) {
  FrameStaging& st = s->staging;
  std::lock_guard<std::mutex> hold(st.lock);
  if (!st.dirty) return;
  st.dirty = false;
  writeFramePixels(target, st.pixels.data(), st.width, st.height);
}

// Image lists show each frame in turn when it is due, never skipping one.
void showListFrame(AnimStream* s, Sprite** target, uint32_t now) {
  const uint32_t kindBit = ((*target)->attributes & kSpriteKindMask) ? 2u : 1u;
  if (uint32_t(g_nEffectSkip) & kindBit) return;
  const uint32_t start = s->startTime.load();
  if (platform::timeDiff(now, start) < 0) return;
  const uint32_t index = s->currentFrame.load();
  const Image* image = s->frameAt(index);
  if (!image || dueFrame(now, start, s->frameCount, s->durationMs) < index) return;
  writeFrameImage(target, image, s->width, s->height);
  // A decoder still at work copies the frame before it for a chunk of size 0: it may be read
  // until the thread has ended.
  if (s->repeatCount.load() == 1 && s->state.load() == -1) {
    Image* shown = s->frames[index].exchange(nullptr);
    freeImage(&shown);
  }
  if (index + 1 < s->frameCount) s->currentFrame = index + 1;
}

}  // namespace

void updateAnimStreams(uint32_t now) {
  flushAnimReports();
  for (auto& entry : g_mapAnimStream) {
    const int n = entry.first;
    AnimStream* s = entry.second.get();
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot& slot = g_aSpriteSlot[n];
    if (slot.changeFlags & kChangeDelete) continue;
    Sprite** target = animStreamTarget(n);
    if (!target || !*target) continue;
    if (!endCycle(s, slot, now)) continue;
    uploadStagedFrame(s, target);
    if (s->type == 0) showListFrame(s, target, now);
  }
}
