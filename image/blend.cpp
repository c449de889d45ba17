// The blend kernels of the 22 blend modes, blendImage with growth, colImage and the cross-fade.
#include "image/blend.h"

#include <cstdint>
#include <cstring>

#include "image/image_console.h"
#include "image/op_messages.h"

namespace {


// The overlap of src placed at (x, y) on dst, in destination coordinates (end exclusive).
struct Overlap {
  int x0, y0, x1, y1;
};

// Checks both images and the placement; prints the kernel's line and gives false on failure.
bool placeSource(const Image* dst, const Image* src, int x, int y, Overlap* out) {
  // A null image or one without pixels ends here, so blendImage can hand a null destination
  // straight to a kernel.
  if (!dst || !src || !dst->pixels || !src->pixels) {
    printImageConsole("%s", kBlendNoImage);
    return false;
  }
  // The sizes are widened to 64 bits so that -w and x + w below cannot overflow for placements
  // near the int limits.
  int64_t W = dst->width, H = dst->height, w = src->width, h = src->height;
  // A source that only touches an edge shares no pixel and is refused too: 30 wide at x = -30
  // fails, while x = -29 leaves one column.
  if (x <= -w || x >= W || y <= -h || y >= H) {
    printImageConsole("%s", kBlendBadPlace);
    return false;
  }
  // On a destination 100 wide, a source 30 wide at x = -10 gives columns 0 to 20, and at x = 90 it
  // gives 90 to 100.
  out->x0 = x > 0 ? x : 0;
  out->y0 = y > 0 ? y : 0;
  out->x1 = int(x + w < W ? x + w : W);
  out->y1 = int(y + h < H ? y + h : H);
  return true;
}

// 256 and -1 both count as full, but 255 does not: it goes through the scaling by opacity / 256.
bool isFullOpacity(int opacity) { return (uint32_t(opacity) & ~0xFFu) != 0; }

// Red and blue interpolated in one word, green alone, from D toward S by w/256 (alpha left 0).
inline uint32_t lerpColour(uint32_t D, uint32_t S, uint32_t w) {
  uint32_t drb = D & 0x00FF00FF;
  // A negative difference wraps and borrows from the lane above; adding drb back cancels that. The
  // mask drops the fraction red leaves in bits 8 to 15 and whatever spills above bit 23. w = 0
  // gives D and w = 256 gives S.
  uint32_t rb = (((((S & 0x00FF00FF) - drb) * w) >> 8) + drb) & 0x00FF00FF;
  int d = int((D >> 8) & 0xFF);
  int s = int((S >> 8) & 0xFF);
  int g = d + (((s - d) * int(w)) >> 8);  // arithmetic shift: floor division by 256
  return rb | (uint32_t(g & 0xFF) << 8);
}

inline uint32_t channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// ((x * a + y * (255 - a) + 1) * 257) >> 16: the weighted mix of two channel values by a/255.
inline uint32_t mix255(uint32_t x, uint32_t y, uint32_t a) { return ((x * a + y * (255 - a) + 1) * 257) >> 16; }

// Runs op on each overlapping pixel whose effective source alpha a is not 0 and stores the result.
// op may therefore rely on a being 1..255, and on a being the source's own alpha when full is set.
template <typename PixelOp>
int forEachOverlapPixel(Image* dst, Image* src, int x, int y, int opacity, PixelOp op) {
  Overlap o;
  if (!placeSource(dst, src, x, y, &o)) return 0;
  // Tested after the placement, so a bad image or position is still reported at opacity 0.
  if (opacity == 0) return 1;
  bool full = isFullOpacity(opacity);
  uint32_t scale = uint32_t(opacity) & 0xFF;
  for (int Y = o.y0; Y < o.y1; ++Y) {
    uint32_t* d = dst->pixels + size_t(Y) * size_t(dst->width);
    const uint32_t* s = src->pixels + size_t(Y - y) * size_t(src->width);
    for (int X = o.x0; X < o.x1; ++X) {
      uint32_t S = s[X - x];
      uint32_t sa = S >> 24;
      // Below full opacity a stays under 255: an opaque pixel at opacity 255 gives 255 * 255 >> 8
      // = 254. The pixel functions rely on this when they test for a == 255.
      uint32_t a = full ? sa : (sa * scale) >> 8;
      if (a == 0) continue;
      d[X] = op(d[X], S, a, full);
    }
  }
  return 1;
}

// Puts S over D with alpha a; the cases before the tables cover an opaque source, an empty
// destination and an opaque destination.
uint32_t normalPixel(uint32_t D, uint32_t S, uint32_t a, bool full) {
  uint32_t da = D >> 24;
  // An empty destination has no colour worth mixing, so the source colour is taken whole. At full
  // opacity S already carries the right alpha.
  if ((full && a == 255) || da == 0) return full ? S : (S & 0xFFFFFF) | (a << 24);
  if (da == 255) {
    return 0xFF000000u | (mix255(channel(S, 16), channel(D, 16), a) << 16) |
           (mix255(channel(S, 8), channel(D, 8), a) << 8) | mix255(channel(S, 0), channel(D, 0), a);
  }
  uint32_t A = g_overTable[a * 256 + da];
  // The source's share of the combined alpha, in 256ths. With a = 102 and da = 170, A is 102 + 153
  // * 170 / 255 = 204 and w is 128, so the colour lands halfway. A cannot be 0 because a is not.
  uint32_t w = g_ratioTable[A * 256 + a];
  return lerpColour(D, S, w) | (A << 24);
}

// One table mode per pixel, T = the mode's formula table.
inline uint32_t tablePixel(const uint8_t* T, uint32_t D, uint32_t S, uint32_t a, bool full) {
  uint32_t da = D >> 24;
  // With nothing beneath, the mode's formula has no destination value to work on, so the source
  // shows unchanged.
  if (da == 0) return full ? S : (S & 0xFFFFFF) | (a << 24);
  uint32_t out = 0;
  if (da == 255) {
    for (int sh = 0; sh <= 16; sh += 8) {
      // The table row is the destination value and the column the source value; swapping them
      // would break the modes that are not symmetric, such as subtract.
      uint32_t d = channel(D, sh), F = T[d * 256 + channel(S, sh)];
      out |= (a == 255 ? F : mix255(F, d, a)) << sh;
    }
    return out | 0xFF000000u;
  }
  if (a == 255) {  // only reachable at full opacity with an opaque source
    for (int sh = 0; sh <= 16; sh += 8) {
      uint32_t s = channel(S, sh), F = T[channel(D, sh) * 256 + s];
      // The formula counts only as far as the destination covers the pixel; the rest shows the
      // plain source.
      out |= mix255(F, s, da) << sh;
    }
    return out | 0xFF000000u;
  }
  // The combined alpha is split into three areas: both layers, destination only and source only.
  // For a = 102 and da = 170 they are 68, 102 and 34, which add up to A = 204.
  uint32_t both = g_blendTable[BLEND_MULTIPLY][a * 256 + da];
  uint32_t dOnly = g_invMulTable[a * 256 + da];
  uint32_t sOnly = a - both;
  uint32_t A = a + dOnly;
  uint32_t recip = uint32_t(g_recipTable[A]);
  for (int sh = 0; sh <= 16; sh += 8) {
    uint32_t d = channel(D, sh), s = channel(S, sh), F = T[d * 256 + s];
    // Each area brings its own colour, F where both layers lie, and recip divides the sum by A.
    // With the areas above, d = 200, s = 100 and F = 80 give 29241 * 321 >> 16 = 143.
    out |= (((d * dOnly + F * both + s * sOnly + 1) * recip) >> 16 & 0xFF) << sh;
  }
  return out | (A << 24);
}

int blendTableImage(int mode, Image* dst, Image* src, int x, int y, int opacity) {
  const uint8_t* T = blendTableOf(mode);
  return forEachOverlapPixel(dst, src, x, y, opacity,
                             [T](uint32_t D, uint32_t S, uint32_t a, bool full) { return tablePixel(T, D, S, a, full); });
}

}  // namespace

// Replaces pixels, alpha included, instead of mixing them. It has its own loop because
// forEachOverlapPixel skips transparent source pixels, which here must overwrite the destination.
int blendCopyImage(Image* dst, Image* src, int x, int y, int opacity) {
  Overlap o;
  if (!placeSource(dst, src, x, y, &o)) return 0;
  if (opacity == 0) return 1;
  bool full = isFullOpacity(opacity);
  uint32_t scale = uint32_t(opacity) & 0xFF;
  for (int Y = o.y0; Y < o.y1; ++Y) {
    uint32_t* d = dst->pixels + size_t(Y) * size_t(dst->width);
    const uint32_t* s = src->pixels + size_t(Y - y) * size_t(src->width) + (o.x0 - x);
    if (full) {
      // memmove keeps a row intact when it is copied within its own image, where the two ranges
      // may overlap.
      std::memmove(d + o.x0, s, size_t(o.x1 - o.x0) * 4);
      continue;
    }
    // Only the alpha is scaled: 200 at opacity 128 becomes 100, with the colour unchanged.
    for (int X = o.x0; X < o.x1; ++X, ++s) d[X] = (*s & 0xFFFFFF) | ((((*s >> 24) * scale) >> 8) << 24);
  }
  return 1;
}

int blendAlphaImage(Image* dst, Image* src, int x, int y, int opacity) {
  return forEachOverlapPixel(dst, src, x, y, opacity, normalPixel);
}

int blendAddImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_ADD, d, s, x, y, o); }
int blendSubtractImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_SUBTRACT, d, s, x, y, o); }
int blendMultiplyImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_MULTIPLY, d, s, x, y, o); }
int blendDivideImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_DIVIDE, d, s, x, y, o); }
int blendScreenImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_SCREEN, d, s, x, y, o); }
int blendLightenImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_LIGHTEN, d, s, x, y, o); }
int blendDarkenImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_DARKEN, d, s, x, y, o); }
int blendDifferenceImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_DIFFERENCE, d, s, x, y, o); }
int blendExclusionImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_EXCLUSION, d, s, x, y, o); }
int blendColorDodgeImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_COLOR_DODGE, d, s, x, y, o); }
int blendLinearBurnImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_LINEAR_BURN, d, s, x, y, o); }
int blendColorBurnImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_COLOR_BURN, d, s, x, y, o); }
int blendOverlayImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_OVERLAY, d, s, x, y, o); }
int blendHardLightImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_HARD_LIGHT, d, s, x, y, o); }
int blendSoftLightImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_SOFT_LIGHT, d, s, x, y, o); }
int blendVividLightImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_VIVID_LIGHT, d, s, x, y, o); }
int blendLinearLightImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_LINEAR_LIGHT, d, s, x, y, o); }
int blendPinLightImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_PIN_LIGHT, d, s, x, y, o); }
int blendHardMixImage(Image* d, Image* s, int x, int y, int o) { return blendTableImage(BLEND_HARD_MIX, d, s, x, y, o); }

// blendImage indexes this table with the mode number, so the order must follow BlendMode.
const BlendKernel g_pfnBlendImage[BLEND_MODE_COUNT] = {
    blendCopyImage,       blendAlphaImage,      blendAddImage,         blendSubtractImage,
    blendMultiplyImage,   blendDivideImage,     blendScreenImage,      blendLightenImage,
    blendDarkenImage,     blendDifferenceImage, blendExclusionImage,   blendAddImage,
    blendColorDodgeImage, blendLinearBurnImage, blendColorBurnImage,   blendOverlayImage,
    blendHardLightImage,  blendSoftLightImage,  blendVividLightImage,  blendLinearLightImage,
    blendPinLightImage,   blendHardMixImage};

// Only callers that go through this pointer see a replacement; blendImage takes its kernels from
// the table above.
BlendKernel g_pfnAlphaBlendImage = blendAlphaImage;
CrossFadeKernel g_pfnCrossFadeImage = crossFadeImage;

int crossFadeImage(Image* out, const uint32_t* a, const uint32_t* b, int weight) {
  if (!out || !out->pixels || !a || !b) {
    printImageConsole("%s", kBlendNoImage);
    return 0;
  }
  // A weight past 0..256 would index past the over and ratio tables.
  uint32_t wq = uint32_t(weight < 0 ? 0 : weight > 256 ? 256 : weight);
  uint32_t wp = 256 - wq;
  uint32_t* o = out->pixels;
  for (int i = 0; i < out->count; ++i) {
    uint32_t P = a[i], Q = b[i];
    uint32_t pa = P >> 24, qa = Q >> 24;
    uint32_t r;
    // Equal pixels are kept as they are, since fading them would lose alpha: 100 on both sides at
    // weight 128 would give 50 over 50, about 90.
    if (P == Q) {
      r = P;
    } else if (qa == 0) {
      // Only the alpha fades and the colour stays, so an edge does not darken toward the empty
      // side's colour. Alpha 200 at weight 64 gives 200 * 192 >> 8 = 150.
      r = pa == 0 ? 0 : (P & 0xFFFFFF) | (((pa * wp) >> 8) << 24);
    } else if (pa == 0) {
      r = (Q & 0xFFFFFF) | (((qa * wq) >> 8) << 24);
    } else if (pa >= 254 && qa >= 254) {
      // 254 counts as opaque here, and the result is forced to 255.
      r = lerpColour(P, Q, (qa * wq) >> 8) | 0xFF000000u;
    } else {
      // Each side's alpha is scaled by its weight, then b is laid over a. If both round down to 0,
      // A is 0 and the ratio table gives 0, so the division by zero never arises.
      uint32_t q = (qa * wq) >> 8, p = (pa * wp) >> 8;
      uint32_t A = g_overTable[q * 256 + p];
      r = lerpColour(P, Q, g_ratioTable[A * 256 + q]) | (A << 24);
    }
    o[i] = r;
  }
  return 1;
}

int blendImage(Image** dst, Image* src, int mode, int x, int y, int opacity, int grow) {
  // A mode from a plug-in or a script outside the table must not index past it.
  if (mode < 0 || mode >= BLEND_MODE_COUNT) return 0;
  BlendKernel kernel = g_pfnBlendImage[mode];
  if (!grow) return kernel(dst ? *dst : nullptr, src, x, y, opacity);
  if (!dst || !*dst || !src) {
    printImageConsole("%s", kBlendNoImage);
    return 0;
  }
  Image* old = *dst;
  int64_t W = old->width, H = old->height, w = src->width, h = src->height;
  // A source that fits needs no new image, so *dst keeps its pointer.
  if (x >= 0 && y >= 0 && x + w <= W && y + h <= H) return kernel(old, src, x, y, opacity);
  // The width spans both images: 100 wide with a source 50 wide at x = -20 gives 120, and at x =
  // 80 gives 130.
  int64_t nw = (x + w > W ? x + w : W) - (x < 0 ? x : 0);
  int64_t nh = (y + h > H ? y + h : H) - (y < 0 ? y : 0);
  Image* grown = nw <= INT32_MAX && nh <= INT32_MAX ? createImage(int(nw), int(nh), old->bpp) : nullptr;
  if (!grown) {
    printImageConsole("%s", kBlendNoMemory);
    return 0;
  }
  // Areas that neither image covers must stay transparent, as when the source lies apart from the
  // old picture.
  std::memset(grown->pixels, 0, size_t(grown->count) * 4);
  // A negative position moves the old picture right or down by that much, and the source then
  // starts at 0.
  int ox = x < 0 ? -x : 0, oy = y < 0 ? -y : 0;
  for (int row = 0; row < old->height; ++row)
    std::memcpy(grown->pixels + size_t(row + oy) * size_t(grown->width) + ox,
                old->pixels + size_t(row) * size_t(old->width), size_t(old->width) * 4);
  int result = kernel(grown, src, x > 0 ? x : 0, y > 0 ? y : 0, opacity);
  // The old image is freed only after the kernel has run, so src may be that same image. *dst
  // changes to the grown one even if the kernel returned 0, and earlier copies of the old pointer
  // are no longer valid.
  freeImage(dst);
  *dst = grown;
  return result;
}

int colImage(Image* image, int mode, uint32_t argb) {
  if (!image || !image->pixels) {
    printImageConsole("%s", kBlendNoImage);
    return 0;
  }
  uint32_t A = argb >> 24;
  // Opacity 0 and modes outside 1..21 leave the image alone and still count as success.
  if (A == 0 || mode < 1 || mode >= BLEND_MODE_COUNT) return 1;
  const uint8_t* T = blendTableOf(mode);  // entry 1 is the copy table
  uint32_t k[3] = {argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF};
  uint32_t* p = image->pixels;
  for (int i = 0; i < image->count; ++i) {
    // Each pixel keeps its own alpha, and transparent pixels have their colour changed too.
    uint32_t P = p[i], out = P & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      // k holds blue, green, red, matching the shifts c * 8. In mode 1 F is the colour itself, so
      // v = 200 toward 100 at A = 128 gives 149.
      uint32_t v = channel(P, c * 8), F = T[v * 256 + k[c]];
      out |= (A == 255 ? F : mix255(F, v, A)) << (c * 8);
    }
    p[i] = out;
  }
  return 1;
}
