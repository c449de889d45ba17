// A backlog page's picture composed on the CPU from its logged sprites, as the renderer showed
// them: cell, colour and effects, mask through the rule ramp, scale and view, rotation, anchor and
// the blend mode at the sprite's opacity.
#include "commands/log_image.h"

#include <cmath>
#include <cstring>
#include <string>

#include "commands/log_sprites.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "image/blend.h"
#include "image/colour_ops.h"
#include "image/composite.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "sprite/image_cache.h"
#include "sprite/image_loading.h"

int (*g_pfnLoadMovieFirstFrame)(const char* path, Image** out) = nullptr;

namespace {

// The sprite blend modes 0..8 as image blend kernels.
constexpr BlendMode kLogBlend[9] = {BLEND_COPY,   BLEND_NORMAL,  BLEND_ADD,    BLEND_SUBTRACT,  BLEND_MULTIPLY,
                                    BLEND_SCREEN, BLEND_LIGHTEN, BLEND_DARKEN, BLEND_DIFFERENCE};

int kindOf(const LogSprite& e) { return e.kindBlend & 0xF; }
int groupOf(const LogSprite& e) { return int(e.spriteGroup & 0xFFFF); }
int spriteOf(const LogSprite& e) { return int(e.spriteGroup >> 16); }

Image* blankImage(int width, int height) {
  Image* image = createImage(width, height, 32);
  // Pixels no sprite covers are transparent, never what the allocation held.
  if (image) std::memset(image->pixels, 0, size_t(uint32_t(image->count)) * 4);
  return image;
}

bool overlaps(const Image* canvas, const Image* image, int left, int top) {
  return int64_t(left) + image->width > 0 && int64_t(top) + image->height > 0 && left < canvas->width &&
         top < canvas->height;
}

int scaled(int v, float f) { return f == 1.0f ? v : int(std::floor(float(v) * f + 0.5f)); }

ImageLoadSettings clipOf(const LogSprite& e) {
  ImageLoadSettings s;
  s.clipX = e.clipX;
  s.clipY = e.clipY;
  s.clipW = e.clipW;
  s.clipH = e.clipH;
  return s;
}

ImageLoadSettings effectsOf(const LogSprite& e) {
  ImageLoadSettings s;
  s.negative = (e.effects & 16) ? 1 : 0;
  s.grayscale = (e.effects & 8) ? 1 : 0;
  s.flip = e.effects & 7;
  s.brightContrast = e.brightContrast;
  s.colorShift = e.colorShift;
  s.hsl = e.hsl;
  s.blur = uint32_t(e.blur);
  s.mosaic = uint32_t(e.mosaic);
  return s;
}

// The shown cell of an image cut into (code & 15) + 1 rows and ((code >> 4) & 15) + 1 columns;
// cells are numbered down each column first, as the renderer picks them.
int cutCell(Image** image, const LogSprite& e) {
  const int code = e.cellWord & 0xFF, index = e.cellWord >> 8;
  const int rows = (code & 15) + 1, columns = ((code >> 4) & 15) + 1;
  if (rows * columns == 1) return 1;
  const int w = (*image)->width / columns, h = (*image)->height / rows;
  const int column = (index / rows) % columns, row = index % rows;
  return clippingImage2(image, column * w, row * h, w, h);
}

int applyColourMode(Image* image, const LogSprite& e) {
  const int mode = int(e.colorWord >> 24);
  const int r = int(e.colorWord >> 16 & 0xFF), g = int(e.colorWord >> 8 & 0xFF), b = int(e.colorWord & 0xFF);
  // The renderer's texture operations: 4 modulates, 7 adds.
  if (mode == 4) return multiplyColorImage(image, b, g, r);
  if (mode == 7) return addColorImage(image, b, g, r);
  return 1;
}

// The entry's image as the sprite loaded it; *hiRes tells whether the "z/" variant was taken.
Image* loadEntryImage(const char* path, const LogSprite& e, bool* hiRes) {
  Image* image = nullptr;
  int kind = 1;
  if (!loadSlotImage(path, &image, clipOf(e), &kind, 0, 1)) return nullptr;
  *hiRes = kind == 2;
  if (!prepareLogImage(&image, e)) {
    freeImage(&image);
    return nullptr;
  }
  return image;
}

// An image switch shows its picture centred and standing on the bottom of the entry's canvas.
Image* switchedCanvas(const LogSprite& e, Image* picture, bool hiRes) {
  const float f = hiRes ? g_fHighResScale : 1.0f;
  const int w = scaled(e.widthWord >> 2, f), h = scaled(e.heightWord >> 2, f);
  Image* canvas = blankImage(w, h);
  if (!canvas) {
    reportError(std::string(e.imageName) + " createImage\nメモリを確保出来ませんでした", 1);
    return nullptr;
  }
  copyImageRect(canvas, picture, (w - picture->width) >> 1, h - picture->height);
  return canvas;
}

// The image for one entry, ready to draw; null when there is nothing to draw.
Image* entryImage(const LogSprite& e, const std::map<int, Image*>& groups, bool* hiRes) {
  *hiRes = false;
  const std::string name = e.imageName;
  switch (kindOf(e)) {
    case kLogKindSwitched: {
      Image* picture = loadEntryImage(name.substr(0, name.find('?')).c_str(), e, hiRes);
      if (!picture) return nullptr;
      Image* canvas = switchedCanvas(e, picture, *hiRes);
      freeImage(&picture);
      return canvas;
    }
    case kLogKindAnimation: {
      Image* frame = nullptr;
      if (!g_pfnLoadMovieFirstFrame || !g_pfnLoadMovieFirstFrame(name.c_str(), &frame) || !frame) return nullptr;
      applyImageEffects(&frame, effectsOf(e));
      return frame;
    }
    case kLogKindGroup: {
      auto it = groups.find(spriteOf(e));
      if (it == groups.end() || !it->second) return nullptr;
      Image* copy = nullptr;
      if (!copyImage(&copy, it->second)) return nullptr;
      *hiRes = logImageScale() > 1.0f;  // drawn at the log's scale already
      return copy;
    }
    default:
      return loadEntryImage(name.c_str(), e, hiRes);
  }
}

void applyMask(Image** image, const LogSprite& e, bool hiRes) {
  if (!e.maskName[0]) return;
  int kind = 1;
  Image* mask = loadImageCached(e.maskName, &kind, 1, 0);
  if (!mask) return;
  if (hiRes) resizeImage2(&mask, scaled(mask->width, g_fHighResScale), scaled(mask->height, g_fHighResScale), 1, 2, 1);
  const int x = ((*image)->width - mask->width) / 2 + e.maskOffsetX;
  const int y = ((*image)->height - mask->height) / 2 + e.maskOffsetY;
  const int first = int(e.maskWord >> 20), second = int(e.maskWord >> 10 & 0x3FF), mode = int(e.maskWord & 0x3FF);
  ruleAlphaImage(*image, mask, x, y, first, second, mode);
  freeImage(&mask);
}

}  // namespace

float logImageScale() { return g_fResolutionScale > 1.0f && g_fHighResScale > 0.0f ? g_fHighResScale : 1.0f; }

int prepareLogImage(Image** image, const LogSprite& e) {
  if (!image || !*image) return 0;
  int ok = 1;
  if (e.cellWord != 0) ok &= cutCell(image, e);
  ok &= applyColourMode(*image, e);
  ok &= applyImageEffects(image, effectsOf(e));
  return ok;
}

void drawLogSprite(Image* canvas, Image* image, const LogSprite& e, int page, bool hiResImage) {
  if (!canvas || !image) return;
  Image* img = image;
  Image* work = nullptr;  // an image made here, freed here
  applyMask(&img, e, hiResImage);
  int x = e.x, y = e.y;
  double sw = e.scaleW, sh = e.scaleH;
  const LogView& view = g_aLogView[page];
  if (groupOf(e) == 0 && !(view.x == 0 && view.y == 0 && view.w == 100 && view.h == 100)) {
    const int halfW = g_nBaseWidth / 2, halfH = g_nBaseHeight / 2;
    x += view.x + (x - halfW) * (int(view.w) - 100) / 100;
    y += view.y + (y - halfH) * (int(view.h) - 100) / 100;
    sw = sw * view.w / 100.0;
    sh = sh * view.h / 100.0;
  }
  const float f = logImageScale();
  double fw = img->width * sw / 100.0, fh = img->height * sh / 100.0;
  if (f > 1.0f) {
    x = scaled(x, f);
    y = scaled(y, f);
    if (!hiResImage) {
      fw *= f;
      fh *= f;
    }
  }
  const int w = int(fw), h = int(fh);
  if (w < 1 || h < 1) return;
  const int degrees = e.rotation;
  if (degrees != 0 && sw == sh) {
    if (!rotateImage(&work, img, double(degrees), double(w) / img->width, 1)) return;
  } else {
    if (w != img->width || h != img->height) {
      if (!resizeImage(&work, img, w, h, 1, 1, 1)) return;
    }
    if (degrees != 0) {
      Image* turned = nullptr;
      if (!rotateImage(&turned, work ? work : img, double(degrees), 1.0, 1)) {
        freeImage(&work);
        return;
      }
      freeImage(&work);
      work = turned;
    }
  }
  Image* drawn = work ? work : img;
  const int ax = (e.widthWord & 3), ay = (e.heightWord & 3);
  int left, top;
  if (degrees == 0) {
    left = x - ax * w / 2;
    top = y - ay * h / 2;
  } else {
    // The anchor's offset from the centre turns with the picture.
    const float radians = float(degrees) * 3.14159265f / 180.0f;
    const float ox = float(ax * w / 2 - w / 2), oy = float(ay * h / 2 - h / 2);
    const float c = std::cos(radians), s = std::sin(radians);
    const int rx = int(std::floor(ox * c - oy * s + 0.5f)), ry = int(std::floor(ox * s + oy * c + 0.5f));
    left = x - rx - drawn->width / 2;
    top = y - ry - drawn->height / 2;
  }
  const int mode = e.kindBlend >> 4;
  // A sprite wholly off the canvas is not drawn, as on the screen: no word from the blend.
  if (mode < 9 && overlaps(canvas, drawn, left, top))
    g_pfnBlendImage[kLogBlend[mode]](canvas, drawn, left, top, int(e.alpha) + 1);
  freeImage(&work);
}

Image* composeLogImage(int page, int group, int width, int height, const std::map<int, Image*>& groups) {
  if (page < 0 || page >= kBacklogPages) return nullptr;
  const float f = logImageScale();
  Image* canvas = blankImage(scaled(width, f), scaled(height, f));
  if (!canvas) {
    reportError("画像が確保出来ませんでした", 1);
    return nullptr;
  }
  for (const LogSprite& e : g_aLogSprite[page]) {
    if (!e.imageName[0]) break;
    if (groupOf(e) != group) continue;
    bool hiRes = false;
    Image* image = entryImage(e, groups, &hiRes);
    if (!image) continue;  // reported by the loader; the page picture is still made
    drawLogSprite(canvas, image, e, page, hiRes);
    freeImage(&image);
  }
  return canvas;
}

Image* renderLogPage(int pagesBack) { return renderLogPageAt(backlogPageBack(pagesBack)); }

int buildLogPicture(Sprite** buffer, Image** picture) {
  const int scaleMode = logImageScale() > 1.0f ? 2 : 1;
  const int built = buildSpriteFromImage(buffer, picture, 0, scaleMode, 0);
  freeImage(picture);
  return built;
}

Image* renderLogPageAt(int page) {
  if (page < 0 || page >= kBacklogPages || !g_aLogSprite[page][0].imageName[0]) return nullptr;
  std::map<int, Image*> groups;
  for (const LogSprite& e : g_aLogSprite[page]) {
    if (!e.imageName[0]) break;
    if (!(kindOf(e) & kLogKindGroup)) continue;
    const int n = spriteOf(e);
    Image* picture = composeLogImage(page, n, e.widthWord >> 2, e.heightWord >> 2, groups);
    Image*& slot = groups[n];
    freeImage(&slot);
    slot = picture;
  }
  Image* screen = composeLogImage(page, 0, g_nBaseWidth, g_nBaseHeight, groups);
  for (auto& entry : groups) freeImage(&entry.second);
  return screen;
}
