// The moving-sprite scene of the drawing benchmarks: count pictures of side x side pixels in the
// screen layer, each crossing a width x height screen and back while it fades and turns, and the
// same quads for the raw-GL reference.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/gfx_reference.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_object.h"
#include "sprite/sprite_slots.h"

// Pixel i of picture n: every picture its own, three quarters opaque.
inline uint32_t benchPicturePixel(int n, int i) { return 0xC0000000u | ((n * 2654435761u + i) & 0xFFFFFF); }

// Both buffers of slots 0 .. count-1 hold their picture, linked into the screen layer.
inline bool buildBenchSprites(int count, int side) {
  for (int n = 0; n < count; ++n) {
    for (int b = 0; b < 2; ++b) {
      auto* px = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(side) * side * 4));
      if (!px) return false;
      for (int i = 0; i < side * side; ++i) px[i] = benchPicturePixel(n, i);
      int w = side, h = side;
      const int scaleMode = 1;
      const uint32_t attributes = 0;
      if (!buildSprite(spriteBuffer(n, b), px, &w, &h, 0, &scaleMode, &attributes)) return false;
      resetSpriteProperty(spriteBuffer(n, b), 0);
    }
    copySlotText(g_aSpriteSlot[n].name, sizeof g_aSpriteSlot[n].name, "bench.png");
    linkSpriteLayer(n, 0, 0);
  }
  return true;
}

// The motions that move them, as a game's motions move sprites.
inline void startBenchMotions(int count, int side, int width, int height) {
  const int spanX = width - side, spanY = height - side;
  for (int n = 0; n < count; ++n) {
    const int d = 500 + n % 400;
    addSpriteMotionHook(MOTION_X, n, side / 2 + (n * 97) % spanX, 0, d, 11, 0x000);
    addSpriteMotionHook(MOTION_X, n, width - side / 2 - (n * 97) % spanX, 0, d, 11, 0x001);
    addSpriteMotionHook(MOTION_Y, n, side / 2 + (n * 61) % spanY, 0, d + 70, 2, 0x000);
    addSpriteMotionHook(MOTION_Y, n, height - side / 2 - (n * 61) % spanY, 0, d + 70, -2, 0x001);
    addSpriteMotionHook(MOTION_A, n, 96, 0, d, 0, 0x000);
    addSpriteMotionHook(MOTION_A, n, 255, 0, d, 0, 0x001);
    addSpriteMotionHook(MOTION_RZ, n, -360, 0, d * 3, 0, 0x000);
  }
}

// The reference's pictures and its quads at a clock time: moving, turning and fading as the motions
// above move the sprites.
inline std::vector<std::vector<uint32_t>> benchPictures(int count, int side) {
  std::vector<std::vector<uint32_t>> pictures(static_cast<size_t>(count), std::vector<uint32_t>(static_cast<size_t>(side) * side));
  for (int n = 0; n < count; ++n)
    for (int i = 0; i < side * side; ++i) pictures[static_cast<size_t>(n)][static_cast<size_t>(i)] = benchPicturePixel(n, i);
  return pictures;
}

inline void placeBenchQuads(std::vector<gfx::AtlasQuadReference::Quad>& quads, uint32_t clock, int side, int width,
                            int height) {
  const int spanX = width - side, spanY = height - side;
  for (size_t k = 0; k < quads.size(); ++k) {
    const int n = static_cast<int>(k);
    const float d = 500.0f + static_cast<float>(n % 400), t = static_cast<float>(clock) / d;
    const float swing = 0.5f - 0.5f * std::cos(t * 3.14159265f);
    const int x0 = (n * 97) % spanX, y0 = (n * 61) % spanY;
    quads[k] = {static_cast<float>(side / 2 + x0) + swing * static_cast<float>(spanX - 2 * x0),
                static_cast<float>(side / 2 + y0) + swing * static_cast<float>(spanY - 2 * y0), -t / 3 * 6.2831853f,
                (96 + swing * 159) / 255.0f, n};
  }
}
