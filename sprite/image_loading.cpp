// Image loading for sprites: difference images, clip, load-time effects, the switch canvas, and
// building slot images and masks into Sprites.
#include "sprite/image_loading.h"

#include <cmath>
#include <cstring>
#include <string>

#include "display/engine_hooks.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "image/blur.h"
#include "image/colour_ops.h"
#include "image/composite.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "sprite/image_cache.h"
#include "sprite/shared_pictures.h"
#include "sprite/sprite_slots.h"

namespace {

// Sizes given for the plain image, turned into the high-resolution image's pixels.
bool usesHighRes(int kind) { return kind == 2 && g_fResolutionScale > 1.0f; }
int scaleToHighRes(int v) {
  double r = std::floor(static_cast<double>(v) * g_fHighResScale + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// A difference image (its layer name, or baseName when given, names the base in the folder of
// path) drawn onto a copy of its base; null when the base does not load.
Image* compositeDiffImage(const char* path, const char* baseName, const Image& diff, int useCache) {
  std::string base = baseName && *baseName ? baseName : diff.name;
  std::string p = path ? path : "";
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  int baseKind = 1;
  Image* result = loadImageCached((folder + base).c_str(), &baseKind, useCache, 1);
  if (!result) return nullptr;
  // The record keeps its offsets as 16-bit unsigned values.
  int x = static_cast<uint16_t>(diff.left), y = static_cast<uint16_t>(diff.top);
  compositeImage(&result, const_cast<Image*>(&diff), static_cast<int>(diff.mode), x, y, 0);
  return result;
}

}  // namespace

int applyImageEffects(Image** image, const ImageLoadSettings& s) {
  if (!image || !*image) return 0;
  int ok = 1;
  auto sbyte = [](uint32_t v, int shift) { return static_cast<int>(static_cast<int8_t>(v >> shift)); };
  if (s.negative & 0xFF) ok &= negaposiImage(*image);
  if (s.grayscale & 0xFF) ok &= grayscalImage(*image);
  switch (s.flip & 0xFF) {
    case 1: ok &= flipHorizontalImage2(image); break;
    case 2: ok &= flipVerticalImage2(image); break;
    case 3: ok &= rotateImage2(image, 180.0, 1.0, 0); break;
    default: break;
  }
  const uint32_t bc = static_cast<uint32_t>(s.brightContrast);
  if (bc) ok &= bcImage(*image, sbyte(bc, 8), sbyte(bc, 0));
  const uint32_t cs = static_cast<uint32_t>(s.colorShift);
  if (cs) ok &= colorImage(*image, sbyte(cs, 16), sbyte(cs, 8), sbyte(cs, 0));
  const uint32_t h = static_cast<uint32_t>(s.hsl);
  if (h) ok &= hslImage(*image, static_cast<int16_t>(h >> 16), sbyte(h, 8), sbyte(h, 0));
  if (s.blur) ok &= blurImage(*image, static_cast<int>(s.blur >> 16), static_cast<int>(s.blur & 0xFFFF));
  if (s.mosaic)
    ok &= mosaicImage(*image, static_cast<int>(s.mosaic >> 16), static_cast<int>(s.mosaic & 0xFFFF));
  return ok;
}

namespace {

bool hasEffects(const ImageLoadSettings& s) {
  return (s.negative & 0xFF) || (s.grayscale & 0xFF) || (s.flip & 0xFF) || s.brightContrast || s.colorShift ||
         s.hsl || s.blur || s.mosaic;
}

bool hasClip(const ImageLoadSettings& s) { return s.clipW != 0 && s.clipH != 0; }

// The slot's clip of image into a new image; image itself when the cut cannot be made.
SharedImage clipImage(SharedImage image, const ImageLoadSettings& slot, int kind) {
  int x = slot.clipX, y = slot.clipY, w = slot.clipW, h = slot.clipH;
  if (usesHighRes(kind)) {
    w = scaleToHighRes(w);
    h = scaleToHighRes(h);
    y = scaleToHighRes(y);
    if (x != -1) x = scaleToHighRes(x);
  }
  if (x == -1) x = (image->width - w) >> 1;
  Image* cut = nullptr;
  if (!clippingImage(&cut, const_cast<Image*>(image.get()), x, y, w, h)) {
    freeImage(&cut);
    return image;
  }
  cut->mode = image->mode;
  return shareImage(cut);
}

// The slot pipeline without copies: the cached image itself when nothing changes it; a difference
// image, a clip or an effect makes an image of the load's own. Null when the load failed.
SharedImage loadSlotShared(const char* path, const ImageLoadSettings& slot, int* kind, int attributes,
                           int allowHiRes) {
  std::string full = path ? path : "";
  std::string imagePath = full, baseName;
  size_t q = full.find('?');
  if (q != std::string::npos) {
    imagePath = full.substr(0, q);
    baseName = full.substr(q + 1);
  }
  const int useCache = (attributes & kSpriteNoCache) ? 0 : 1;
  int taken = 1;
  SharedImage image = loadImageShared(imagePath.c_str(), &taken, useCache, allowHiRes);
  if (kind) *kind = taken;
  if (!image) return nullptr;
  if (image->name[0] != '\0') {
    image = shareImage(compositeDiffImage(imagePath.c_str(), baseName.c_str(), *image, useCache));
    if (!image) return nullptr;
  }
  if (hasClip(slot)) image = clipImage(std::move(image), slot, taken);
  if (hasEffects(slot)) {
    // The effects work in place: on a copy unless the image is the load's own already.
    Image* own = takeImage(&image);
    if (!own) {
      reportError(imagePath + " をキャッシュから読み込めませんでした", 1);
      return nullptr;
    }
    applyImageEffects(&own, slot);
    image = shareImage(own);
  }
  return image;
}

}  // namespace

int loadSlotImage(const char* path, Image** out, const ImageLoadSettings& slot, int* kind,
                  int attributes, int allowHiRes) {
  if (!out) return 0;
  *out = nullptr;
  SharedImage image = loadSlotShared(path, slot, kind, attributes, allowHiRes);
  if (!image) return 0;
  *out = takeImage(&image);
  if (!*out) {
    reportError(std::string(path ? path : "") + " をキャッシュから読み込めませんでした", 1);
    return 0;
  }
  return 1;
}

Image* loadImage3(const char* path, const ImageLoadSettings& slot, int* width, int* height, int* kind) {
  int taken = 1;
  // Only read: placed on the canvas without a copy of its own.
  const SharedImage image = loadSlotShared(path, slot, &taken, 0, 1);
  if (kind) *kind = taken;
  if (!image) return nullptr;
  int w = width ? *width : image->width, h = height ? *height : image->height;
  if (usesHighRes(taken)) {
    w = scaleToHighRes(w);
    h = scaleToHighRes(h);
  }
  if (width) *width = w;
  if (height) *height = h;
  Image* canvas = createImage(w, h, 32);
  if (!canvas) {
    reportError(std::string(path ? path : "") + " loadImage3\n" + std::to_string(w) + "," +
                    std::to_string(h) + " メモリを確保出来ませんでした",
                1);
    return nullptr;
  }
  // The canvas starts transparent everywhere, not with whatever the allocation held.
  std::memset(canvas->pixels, 0, static_cast<size_t>(static_cast<uint32_t>(canvas->count)) * 4);
  const int left = (w - image->width) >> 1;
  const int top = h - image->height;
  copyImageRect(canvas, const_cast<Image*>(image.get()), left, top);
  canvas->left = left;
  canvas->top = top;
  return canvas;
}

ImageLoadSettings slotLoadSettings(const SpriteSlot& slot) {
  ImageLoadSettings s;
  s.clipX = slot.clipX;
  s.clipY = slot.clipY;
  s.clipW = slot.clipW;
  s.clipH = slot.clipH;
  s.negative = slot.negative;
  s.grayscale = slot.grayscale;
  s.flip = slot.flip;
  s.brightContrast = slot.brightContrast;
  s.colorShift = slot.colorShift;
  s.hsl = slot.hsl;
  s.blur = slot.blur;
  s.mosaic = slot.mosaic;
  return s;
}

ImageLoadSettings pictureLoadSettings(const SpriteSlot& slot) { return slot.pictureLoad; }

int buildSpriteFromImage(Sprite** buffer, Image** image, int cellCode, int scaleMode, int attributes) {
  if (!buffer || !image || !*image || !(*image)->pixels) return 0;
  Image* img = *image;
  const int width = img->width, height = img->height;
  const uint32_t attr = static_cast<uint32_t>(attributes);
  uint32_t* pixels = img->pixels;
  img->pixels = nullptr;  // buildSprite takes them over, also when it fails
  if (!buildSprite(buffer, pixels, &width, &height, cellCode, &scaleMode, &attr)) return 0;
  (*buffer)->imageLeft = img->left;
  (*buffer)->imageTop = img->top;
  return 1;
}

namespace {

// The key of the picture a load would show, when the load may share it: the file as the loader
// resolves it (and the base of a difference image), the cell grid and the mip-mapping. Loads that
// bypass the cache read the file anew each time and share nothing, nor do loads with effects.
bool sharedPictureKey(const char* path, const ImageLoadSettings& slot, int cellCode, int attributes,
                      std::string* key) {
  if ((attributes & kSpriteNoCache) || hasClip(slot) || hasEffects(slot)) return false;
  const std::string full = path ? path : "";
  const size_t q = full.find('?');
  int kind = 1;
  const std::string name = getHiResName(full.substr(0, q).c_str(), &kind);
  const bool mipMap = g_bMipMapTexture && (attributes & static_cast<int>(kSpriteMipMap));
  *key = name + (q == std::string::npos ? std::string() : full.substr(q)) + '\n' + std::to_string(cellCode) + '\n' +
         std::to_string(kind) + (mipMap ? "\nmip" : "");
  return true;
}

}  // namespace

int loadSpriteImage(const char* path, Sprite** buffer, const ImageLoadSettings& settings, int cellCode,
                    int attributes) {
  if (!buffer) return 0;
  const uint32_t attr = static_cast<uint32_t>(attributes);
  std::string key;
  if (sharedPictureKey(path, settings, cellCode, attributes, &key)) {
    SharedPicture* picture = findSharedPicture(key);
    if (!picture) {
      // The picture reads the cache's own pixels: an unchanged load makes no copy of them.
      int kind = 1;
      SharedImage image = loadSlotShared(path, settings, &kind, attributes, 1);
      if (!image) return 0;
      picture = makeSharedPicture(key, std::move(image), cellCode, kind);
    }
    return buildSpriteFromPicture(buffer, picture, &attr);
  }
  Image* image = nullptr;
  int kind = 1;
  if (!loadSlotImage(path, &image, settings, &kind, attributes, 1)) return 0;
  int ok = buildSpriteFromImage(buffer, &image, cellCode, kind, attributes);
  freeImage(&image);
  return ok;
}

int loadTexture2(const char* path, Sprite** buffer, int x, int y) {
  if (!buffer || !*buffer) return 0;
  int kind = 1;
  // Only read: resized or placed into images of its own when it must be.
  SharedImage mask = loadImageShared(path, &kind, 1, 0);
  if (!mask) return 0;
  if ((*buffer)->scaleMode == 2) {
    const int w = scaleToHighRes(mask->width), h = scaleToHighRes(mask->height);
    Image* large = nullptr;
    if (!resizeImage(&large, const_cast<Image*>(mask.get()), w, h, 1, 2, 1)) {
      freeImage(&large);
      return 0;
    }
    mask = shareImage(large);
  }
  const int W = (*buffer)->width, H = (*buffer)->height;
  if (mask->width != W || mask->height != H || x != 0 || y != 0) {
    Image* canvas = createImage(W, H, 32);
    if (!canvas) {
      reportError("loadTexture2 " + std::string(path ? path : ""), 1);
      return 0;
    }
    // Outside the mask image the canvas is transparent, not what the allocation held.
    std::memset(canvas->pixels, 0, static_cast<size_t>(static_cast<uint32_t>(canvas->count)) * 4);
    const int64_t left = (static_cast<int64_t>(W) - mask->width) / 2 + x;
    const int64_t top = (static_cast<int64_t>(H) - mask->height) / 2 + y;
    if (left > INT32_MIN && left < INT32_MAX && top > INT32_MIN && top < INT32_MAX)
      copyImageRect(canvas, const_cast<Image*>(mask.get()), static_cast<int>(left), static_cast<int>(top));
    mask = shareImage(canvas);
  }
  const int w = mask->width, h = mask->height;
  int ok = createSpriteTexture(buffer, mask->pixels, &w, &h);
  if (!ok) reportError("loadTexture2 " + std::string(path ? path : ""), 1);
  return ok;
}
