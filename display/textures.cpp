// Texture creation, uploads through the pixel converters, read-back and render-target sprites.
#include "display/textures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "display/renderer_device.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

// Creates textures, fills their levels under a lock, reads the screen back and rebuilds
// render-target sprites around a device reset. Image pixels pass through g_pfnUploadPixels on the
// way in and g_pfnReadbackPixels on the way out, so the choice made in setRendererConverters
// governs every later transfer. The two image writers lock with lockLevel, copy with writeRows and
// unlock; the text functions lock the same way but hand the locked memory to a hook. Before a
// reset releaseRenderTargetSprites nulls the sprite fields, and those nulls tell
// recreateRenderTargetSprites what to rebuild afterwards.
TextLineRenderer g_pfnRenderTextLine;
TextBoxRenderer g_pfnRenderTextBox;
// A result of 1 only says that the slot is filled: *surface can still come back null when the
// sprite has no render surface. On 0 *surface is left untouched.
int findSpriteRenderSurface(int sprite, Surface** surface) {
  if (sprite < 0 || sprite >= kSpriteCount) return 0;
  const Sprite* s = *frontSprite(sprite);
  if (!s) return 0;
  *surface = s->renderSurface;
  return 1;
}

int (*g_pfnFindSpriteRenderSurface)(int sprite, Surface** surface);

// The two pointers have to change together. The 16-bit upload produces 4444 texels, while the
// 16-bit read-back expects the 565 layout of the screen, so one converter is not the inverse of
// the other.
void setRendererConverters(bool sixteenBit) {
  g_pfnUploadPixels = sixteenBit ? convertArgbTo4444 : memcpy_simd;
  g_pfnReadbackPixels = sixteenBit ? convert565ToArgb : memcpy_simd;
}

namespace {

Result lockLevel(Texture* t, int level, LockedRect* lr) {
  // Must come before the casts below, which would turn -1 into a huge unsigned level.
  if (level < 0) return kErrInvalidCall;
  Result r = t->lockRect(static_cast<uint32_t>(level), lr, nullptr, LOCK_DISCARD);
  // Direct3D 9 allows a discarding lock only on dynamic textures, so a refusal is expected for
  // others and the plain lock is tried before giving up.
  if (failed(r)) r = t->lockRect(static_cast<uint32_t>(level), lr, nullptr, 0);
  return r;
}

// A negative size counts as 0, and a small one can reach 0 at a deep level: 5 at level 3 gives 0.
// writeRows then copies nothing, although the level itself is still at least 1 pixel wide.
int shifted(const int* value, int level) { return std::max(*value, 0) >> level; }

// Writes `rows` rows of `w` pixels from src (row step srcStep) into the locked level, clipped to
// the level and the pitch, and zeroes what lies right of and below the picture down to rowsTotal.
void writeRows(Texture* t, int level, const LockedRect& lr, const uint8_t* src, int srcStep, int w, int rows,
               int rowsTotal) {
  // Size of a destination pixel; the source is 4 bytes per pixel throughout. With a 2-byte format,
  // 100 pixels read 400 bytes and fill 200, so the converter is given the source count and the row
  // arithmetic uses d.
  const int bpp = formatBytes(t->format());
  const int levelW = static_cast<int>(std::max<uint32_t>(t->width() >> level, 1));
  const int levelH = static_cast<int>(std::max<uint32_t>(t->height() >> level, 1));
  const int pitch = lr.pitch;
  // An image wider or taller than its texture is clipped, never written past the level.
  const int cw = std::min({w, levelW, pitch / bpp});
  const int total = std::min(rowsTotal, levelH);
  const int ch = std::min(rows, total);
  const int d = cw * bpp;
  uint8_t* dst = static_cast<uint8_t*>(lr.bits);
  // One call can cover the whole picture only if neither side has gaps between rows and nothing
  // was clipped. For 64 pixels of 4 bytes that means a pitch of 256 and a srcStep of 256;
  // otherwise the rows go one by one.
  if (pitch == d && cw == w && srcStep == w * 4) {
    g_pfnUploadPixels(dst, src, static_cast<uint32_t>(w) * 4 * static_cast<uint32_t>(std::max(ch, 0)));
  } else {
    for (int y = 0; y < ch; ++y) {
      uint8_t* row = dst + static_cast<size_t>(y) * pitch;
      g_pfnUploadPixels(row, src + static_cast<size_t>(y) * srcStep, static_cast<uint32_t>(cw) * 4);
      // Clears from the end of the copied pixels to the end of the pitch, so old texels do not
      // show beside a picture narrower than its texture.
      std::memset(row + d, 0, static_cast<size_t>(pitch - d));
    }
  }
  // Example: 30 picture rows, rowsTotal 64 and a level 32 high give total 32 and ch 30, so two
  // rows are zeroed.
  if (total > ch && ch >= 0)
    std::memset(dst + static_cast<size_t>(ch) * pitch, 0, static_cast<size_t>(total - ch) * pitch);
}

}  // namespace

// The managed pool lets Direct3D restore these textures after a device reset, so they need no
// counterpart to the release and recreate pair at the end. A levels value of 0 asks for the full
// mip chain.
int createTexture(Texture** out, const int* width, const int* height, unsigned levels) {
  Result r = g_pD3DDevice->createTexture(static_cast<uint32_t>(std::max(*width, 0)),
                                         static_cast<uint32_t>(std::max(*height, 0)), levels, 0, g_nTextureFormat,
                                         POOL_MANAGED, out, nullptr);
  if (failed(r)) {
    reportRendererError("CreateTexture " + d3dErrorName(r));
    return 0;
  }
  return 1;
}

// Textures in the default pool do not survive a device reset, hence the release and recreate pair
// below. If a step after the creation fails, the result is 0 but *tile, and possibly *surface,
// already hold references that the caller must release.
int createRenderTargetTexture(Texture** tile, Surface** surface, int width, int height) {
  Result r = g_pD3DDevice->createTexture(static_cast<uint32_t>(std::max(width, 0)),
                                         static_cast<uint32_t>(std::max(height, 0)), 1, USAGE_RENDERTARGET,
                                         g_nTextureFormat, POOL_DEFAULT, tile, nullptr);
  if (failed(r)) {
    showRendererBox("CreateTexture RenderTarget " + d3dErrorName(r));
    return 0;
  }
  r = (*tile)->getSurfaceLevel(0, surface);
  if (failed(r)) {
    showRendererBox("GetSurfaceLevel RenderTarget " + d3dErrorName(r));
    return 0;
  }
  // Bound only so that clear can reach it: a new render target has undefined contents, and colour
  // 0 makes it fully transparent black.
  r = g_pD3DDevice->setRenderTarget(0, *surface);
  if (failed(r)) {
    showRendererBox("CreateTexture RenderTarget " + d3dErrorName(r));
    return 0;
  }
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
  // Puts the screen back as the target. A failure here is shown but the result stays 1, because
  // the new texture itself is complete.
  if (g_pRenderTarget) {
    r = g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    if (failed(r)) showRendererBox("CreateTexture RenderTarget " + d3dErrorName(r));
  }
  return 1;
}

// Sizes are given for level 0 and shifted here, while pixels must already be the reduced image,
// packed without gaps: width 256 at level 1 means rows of 128 pixels, 512 bytes apart. Returns the
// device's Result, not the 1 or 0 of the creation functions.
int writeTexture2(Texture** texture, const void* pixels, int level, const int* width, const int* height,
                  const void*, const int* textureHeight) {
  Texture* t = *texture;
  LockedRect lr{};
  Result r = lockLevel(t, level, &lr);
  if (failed(r)) {
    reportRendererError("writeTexture2 LockRect " + d3dErrorName(r));
    return r;
  }
  const int w = shifted(width, level), h = shifted(height, level), H = shifted(textureHeight, level);
  writeRows(t, level, lr, static_cast<const uint8_t*>(pixels), w * 4, w, h, H);
  r = t->unlockRect(static_cast<uint32_t>(level));
  if (failed(r)) reportRendererError("writeTexture2 UnlockRect " + d3dErrorName(r));
  return r;
}

// Uploads one tile cut out of a larger image: the source pointer moves to the tile's corner and
// the rows advance by the width of the whole image.
int writeTexture3(Texture** texture, const void* pixels, int level, const int* imageWidth, const void*,
                  const void*, const int* textureHeight, const int* tileColumn, const int* tileRow, const int* width,
                  const int* height) {
  Texture* t = *texture;
  LockedRect lr{};
  Result r = lockLevel(t, level, &lr);
  if (failed(r)) {
    reportRendererError("writeTexture3 LockRect " + d3dErrorName(r));
    return r;
  }
  const int tile = std::max(g_nTileMax, 0) >> level;
  const int w = shifted(width, level), h = shifted(height, level), H = shifted(textureHeight, level);
  const int srcStep = shifted(imageWidth, level) * 4;
  // Example: with a tile of 256, an image 1024 wide, row 1 and column 2 at level 0, srcStep is
  // 4096 and the offset is (4096 + 8) * 256 = 1050624 bytes, which is 256 rows down and 512 pixels
  // across.
  const size_t offset = (static_cast<size_t>(std::max(*tileRow, 0)) * srcStep +
                         static_cast<size_t>(std::max(*tileColumn, 0)) * 4) *
                        static_cast<size_t>(tile);
  writeRows(t, level, lr, static_cast<const uint8_t*>(pixels) + offset, srcStep, w, h, H);
  r = t->unlockRect(static_cast<uint32_t>(level));
  if (failed(r)) reportRendererError("writeTexture3 UnlockRect " + d3dErrorName(r));
  return r;
}

namespace {

// Appended in place: GCC 12 takes a temporary string + literal for a write past the string
// (-Warray-bounds) once it is inlined here.
std::string lockReport(const char* name, const char* step, Result r) {
  std::string text(name);
  text += step;
  text += d3dErrorName(r);
  return text;
}

// Shared lock, draw and unlock for both text functions. The draw callback writes straight into the
// level, without the pixel converter, and is not called when the lock fails.
template <typename Draw>
void drawTextInto(Texture* texture, const char* name, const int* height, Draw draw) {
  LockedRect lr{};
  Result r = lockLevel(texture, 0, &lr);
  if (failed(r)) {
    reportRendererError(lockReport(name, " LockRect ", r));
    return;
  }
  // The text object gets the bytes of the rows the level really has.
  int rows = std::min(std::max(*height, 0), static_cast<int>(texture->height()));
  draw(lr.bits, lr.pitch, lr.pitch * rows);
  r = texture->unlockRect(0);
  if (failed(r)) reportRendererError(lockReport(name, " UnlockRect ", r));
}

}  // namespace

void spStrSetString(Texture* texture, const char* text, int, const int* height) {
  drawTextInto(texture, "spStrSetString", height, [&](void* bits, int pitch, int bytes) {
    // With no hook installed the level is still locked and unlocked, but nothing is drawn.
    if (g_pfnRenderTextLine) g_pfnRenderTextLine(bits, pitch, text, bytes);
  });
}

void spStrSetString2(Texture* texture, const char* text, int, const int* height, const int* a, const int* b) {
  drawTextInto(texture, "spStrSetString2", height, [&](void* bits, int pitch, int bytes) {
    if (g_pfnRenderTextBox) g_pfnRenderTextBox(bits, pitch, text, bytes, a, b);
  });
}

// The caller supplies the buffer: *pixels must have room for width * height * 4 bytes. The result
// is 1 only if the copy and the final unlock both succeed.
int getRenderImage(void** pixels, const int* width, const int* height) {
  if (!pixels || !*pixels || *width <= 0 || *height <= 0 || !g_pRenderTarget) return 0;
  Surface* mem = nullptr;
  // GetRenderTargetData requires a system-memory surface with the size and format of the target,
  // so width and height have to match g_pRenderTarget.
  Result r = g_pD3DDevice->createOffscreenPlainSurface(static_cast<uint32_t>(*width), static_cast<uint32_t>(*height),
                                                       g_nBackBufferFormat, POOL_SYSTEMMEM, &mem, nullptr);
  if (failed(r)) {
    showRendererBox("CreateOffscreenPlainSurface " + d3dErrorName(r));
    return 0;
  }
  int ok = 0;
  r = g_pD3DDevice->getRenderTargetData(g_pRenderTarget, mem);
  if (failed(r)) {
    showRendererBox("GetRenderTargetData " + d3dErrorName(r));
  } else {
    LockedRect lr{};
    r = mem->lockRect(&lr, nullptr, LOCK_DISCARD);
    if (failed(r)) r = mem->lockRect(&lr, nullptr, 0);
    if (failed(r)) {
      reportRendererError("getRenderImage LockRect " + d3dErrorName(r));
    } else {
      uint8_t* out = static_cast<uint8_t*>(*pixels);
      const size_t rowBytes = static_cast<size_t>(*width) * 4;
      // Goes row by row because the surface pitch may exceed the picture row, while the output is
      // packed.
      for (int y = 0; y < *height; ++y)
        g_pfnReadbackPixels(out + y * rowBytes, static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch,
                            static_cast<uint32_t>(rowBytes));
      r = mem->unlockRect();
      if (failed(r))
        reportRendererError("getRenderImage UnlockRect " + d3dErrorName(r));
      else
        ok = 1;
    }
  }
  mem->release();
  return ok;
}

// Clears whichever target is bound at the moment, to opaque black rather than the transparent
// black given to new render targets.
void clearRenderTarget() {
  if (g_pD3DDevice) g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
}

int SetRenderTarget2(int index, int sprite, Result* result) {
  setErrorCmd("SetRenderTarget2");
  Surface* surface = nullptr;
  if (sprite <= 0) {
    surface = g_pRenderTarget;
  } else {
    // Numbers past the 1000 slots have no sprite: they read as an empty slot.
    int found = sprite <= 999 && g_pfnFindSpriteRenderSurface && g_pfnFindSpriteRenderSurface(sprite, &surface);
    if (!found) {
      reportRendererError(std::to_string(sprite) + " 画像が読み込まれていません");
      return 0;
    }
  }
  Result r = g_pD3DDevice->setRenderTarget(static_cast<uint32_t>(index), surface);
  if (result) *result = r;
  return 1;
}

namespace {

// Takes the pointer by reference so that the field itself becomes null; a second call then does
// nothing.
template <typename T>
void releaseAndClear(T*& p) {
  if (p) {
    p->release();
    p = nullptr;
  }
}

// The render-target sprites: the layers of the sprite-layer map other than the screen.
template <typename Visit>
void forEachRenderTargetSprite(Visit visit) {
  for (const auto& layer : g_mapSpriteLayer)
    if (layer.first >= 1 && layer.first < kSpriteCount) visit(layer.first);
}

}  // namespace

// Run this after releaseRenderTargetSprites: a sprite that still has a render surface is skipped.
void recreateRenderTargetSprites() {
  forEachRenderTargetSprite([](int n) {
    Sprite** buffer = frontSprite(n);
    Sprite* s = *buffer;
    // An image sprite used as a group keeps its picture; only a released render target is rebuilt.
    if (!s || s->renderSurface || s->tileTexture[0]) return;
    // createRenderTargetTexture overwrites this field, so a texture left in it must be released
    // first or its reference would be lost.
    releaseAndClear(s->renderTexture);
    if (!createRenderTargetTexture(&s->renderTexture, &s->renderSurface, s->textureWidth, s->textureHeight)) {
      destroySprite(buffer);
      return;
    }
    // The render texture is the sprite's first tile as well, holding a reference of its own.
    s->tileTexture[0] = s->renderTexture;
    s->tileTexture[0]->addRef();
  });
}

void releaseRenderTargetSprites() {
  forEachRenderTargetSprite([](int n) {
    for (int b = 0; b < 2; ++b) {
      Sprite* s = *spriteBuffer(n, b);
      if (!s || (!s->renderSurface && !s->renderTexture)) continue;  // an image sprite as a group
      // The three releases answer three references: one from getSurfaceLevel, one from the addRef
      // on the first tile and one from the creation. Direct3D 9 refuses a reset while a
      // default-pool resource is alive, so all three must go, in both buffers.
      releaseAndClear(s->renderSurface);
      releaseAndClear(s->tileTexture[0]);
      releaseAndClear(s->renderTexture);
    }
  });
}
