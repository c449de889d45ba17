// The save thumbnail: the screen read back from the render target, or, when that is not possible
// (jump mode, no device), the screen's image sprites composed again from their files.
#include <cmath>
#include <cstring>
#include <string>

#include "core/convert.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "display/textures.h"
#include "image/blend.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/resize.h"
#include "savedata/save_state.h"
#include "sprite/image_loading.h"
#include "sprite/sprite_slots.h"

namespace {

// trunc(position) - anchor * size / 2, in whole numbers and held inside int.
int placeEdge(float position, int anchor, int size) {
  const int64_t edge = static_cast<int64_t>(truncToInt(position)) - static_cast<int64_t>(anchor) * size / 2;
  if (edge < INT32_MIN) return INT32_MIN;
  if (edge > INT32_MAX) return INT32_MAX;
  return static_cast<int>(edge);
}

int cropHeight(int width) { return static_cast<int>(static_cast<int64_t>(width) * 9 / 16); }

// The render target as a 24-bit image, or null.
Image* readScreen(int crop) {
  Image* shot = createImage(g_nScreenWidth, g_nScreenHeight, 24);
  if (!shot) return nullptr;
  void* pixels = shot->pixels;
  const int w = shot->width, h = shot->height;
  if (!getRenderImage(&pixels, &w, &h)) {
    freeImage(&shot);
    return nullptr;
  }
  // The back buffer's fourth byte is undefined; a 24-bit image is opaque.
  for (int i = 0; i < shot->count; ++i) shot->pixels[i] |= 0xFF000000u;
  if (crop) {
    const int ch = cropHeight(w);
    // Only a cut: a screen already wider than 16:9 keeps its height.
    if (ch >= 1 && ch < h) clippingImage2(&shot, 0, 0, w, ch);
  }
  return shot;
}

// One screen sprite's picture as its files give it, or null when it is not drawn from a file.
Image* loadSpritePicture(SpriteSlot& slot, const Sprite* front) {
  if (slot.name[0] == '\0') return nullptr;
  const uint8_t kind = sourceKind(slot);
  Image* image = nullptr;
  int taken = 1;
  if (kind & 1) {
    int w = front->imageWidth, h = front->imageHeight;
    image = loadImage3(slot.name, pictureLoadSettings(slot), &w, &h, &taken);
  } else if (!(kind & 2)) {
    loadSlotImage(slot.name, &image, pictureLoadSettings(slot), &taken, 0, 0);
  }
  return image;
}

// The members of the screen group in the renderer's order, onto the canvas: largest key first, so
// a lower sprite number (or draw order) ends up in front.
void composeScreenSprites(Image* shot) {
  auto layer = g_mapSpriteLayer.find(0);
  if (layer == g_mapSpriteLayer.end()) return;
  for (auto it = layer->second.crbegin(); it != layer->second.crend(); ++it) {
    const int n = it->second;
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot& slot = g_aSpriteSlot[n];
    const Sprite* front = *frontSprite(n);
    if (!front || front->alpha == 0 || (front->attributes & kSpriteKindMask) != 0 || isTextSprite(slot)) continue;
    int state = 0;
    if (g_pfnSpriteHasAnimStream && g_pfnSpriteHasAnimStream(n, &state)) continue;
    Image* image = loadSpritePicture(slot, front);
    if (!image) continue;
    const int x = placeEdge(front->x, front->anchorX, image->width);
    const int y = placeEdge(front->y, front->anchorY, image->height);
    // An opaque sprite is put on whole; the opacity scale would take 1/256 off every pixel.
    const int opacity = front->alpha >= 255 ? 0x100 : front->alpha;
    g_pfnAlphaBlendImage(shot, image, x, y, opacity);
    freeImage(&image);
  }
}

}  // namespace

int makeScreenShot(int width, int height, int crop16x9) {
  freeImage(&g_pScreenShot);
  Image* shot = g_nRestoreMode == 0 ? readScreen(crop16x9) : nullptr;
  if (!shot) {
    const int h = crop16x9 ? cropHeight(g_nBaseWidth) : g_nBaseHeight;
    shot = createImage(g_nBaseWidth, h, 24);
    if (!shot) {
      reportError("スクリーンショットのメモリの確保に失敗しました", 1);
      return 0;
    }
    // The sprites are composed onto black, not onto what the allocation held.
    for (int i = 0; i < shot->count; ++i) shot->pixels[i] = 0xFF000000u;
    composeScreenSprites(shot);
  }
  if (shot->width != width || shot->height != height) {
    if (width < 1 || height < 1 || !resizeImage2(&shot, width, height, 1, 2, 1)) {
      freeImage(&shot);
      return 0;
    }
  }
  g_pScreenShot = shot;
  return 1;
}
