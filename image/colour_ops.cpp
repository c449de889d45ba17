// Colour, alpha and mask operations.
#include "image/colour_ops.h"

#include <algorithm>
#include <cmath>

#include "image/blend.h"
#include "image/copy_ops.h"
#include "image/image_console.h"
#include "image/result_image.h"

namespace {

// Maps blue, green and red through 256-entry tables, alpha kept.
void mapChannels(Image* image, const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
  for (int i = 0; i < image->count; ++i) {
    uint32_t p = image->pixels[i];
    image->pixels[i] = (p & 0xFF000000u) | uint32_t(red[(p >> 16) & 0xFF]) << 16 |
                       uint32_t(green[(p >> 8) & 0xFF]) << 8 | blue[p & 0xFF];
  }
}

// Table rows of the constant colour operations for the low byte of an argument.
const uint8_t* tableRow(const uint8_t* table, int k) { return table + (k & 0xFF); }

int withConstantColour(Image* image, int blue, int green, int red, const uint8_t* table) {
  if (!image) {
    printImageConsole("%s", "-: 画像データが読み込まれてません\n");
    return 0;
  }
  const uint8_t* rows[3] = {tableRow(table, blue), tableRow(table, green), tableRow(table, red)};
  for (int i = 0; i < image->count; ++i) {
    uint32_t p = image->pixels[i], out = p & 0xFF000000u;
    // A table entry sits at value * 256 + constant. The row pointers already include the constant,
    // so value 200 with constant 50 reads entry 200 * 256 + 50 = 51250.
    for (int c = 0; c < 3; ++c) out |= uint32_t(rows[c][((p >> (8 * c)) & 0xFF) * 256]) << (8 * c);
    image->pixels[i] = out;
  }
  return 1;
}

// The new alpha of a pixel with alpha `alpha` from mask pixel m, by kind; -1 for no change.
inline int maskedAlpha(int kind, uint32_t alpha, uint32_t m) {
  const uint8_t* mul = g_blendTable[BLEND_MULTIPLY];
  uint32_t blue = m & 0xFF, ma = m >> 24;
  switch (kind) {
    case 0: return int(blue);
    case 1: return int(255 - blue);
    case 2: return int(ma);
    case 3: return int(255 - ma);
    case 4: return mul[alpha * 256 + blue];
    case 5: return mul[alpha * 256 + (255 - blue)];
    case 6: return mul[alpha * 256 + ma];
    case 7: return mul[alpha * 256 + (255 - ma)];
    default: return -1;
  }
}

// Sets the alpha of dst's overlap pixels from src's pixels, src placed at (x, y); srcStride and
// srcOffset let src be the right half of a wider image.
void applyMask(Image* dst, const uint32_t* src, int64_t srcStride, const ImageOverlap& o, int x, int y,
               int kind) {
  // Has to come before the loop: the -1 of maskedAlpha, shifted into place, would set alpha 255.
  if (kind < 0 || kind > 7) return;
  for (int64_t Y = o.top; Y < o.bottom; ++Y) {
    uint32_t* d = dst->pixels + Y * dst->width;
    // Shifted so that m can be indexed with dst's X: with x = 10, m[10] is column 0 of the mask
    // row.
    const uint32_t* m = src + (Y - y) * srcStride - x;
    for (int64_t X = o.left; X < o.right; ++X) {
      int a = maskedAlpha(kind, d[X] >> 24, m[X]);
      d[X] = (d[X] & 0x00FFFFFF) | uint32_t(a) << 24;
    }
  }
}

}  // namespace

int negaposiImage(Image* image) {
  if (!image) {
    printImageConsole("%s", "-REV: 画像データを読み込めませんでした\n");
    return 0;
  }
  for (int i = 0; i < image->count; ++i) image->pixels[i] ^= 0x00FFFFFF;
  return 1;
}

int grayscalImage(Image* image) {
  if (!image) {
    printImageConsole("%s", "-GRY: 画像データを読み込めませんでした\n");
    return 0;
  }
  for (int i = 0; i < image->count; ++i) {
    uint32_t p = image->pixels[i];
    image->pixels[i] = (p & 0xFF000000u) | uint32_t(greyOfPixel(p)) * 0x010101u;
  }
  return 1;
}

int bcImage(Image* image, int brightness, int contrast) {
  if (!image) {
    printImageConsole("%s", "-BC: 画像データを読み込めませんでした\n");
    return 0;
  }
  uint8_t curve[256];
  // Contrast scales the distance from 128: 0 gives factor 1, -100 gives 0. With brightness 10 and
  // contrast 50, v = 200 becomes 1.5 * 72 + 10 + 128 = 246.
  double factor = (double(contrast) + 100) / 100.0;
  for (int v = 0; v < 256; ++v) {
    // In double: truncated product plus the offsets, so no int can overflow for any argument.
    double out = std::trunc(factor * (v - 128)) + double(brightness) + 128;
    curve[v] = uint8_t(std::clamp(out, 0.0, 255.0));
  }
  mapChannels(image, curve, curve, curve);
  return 1;
}

int colorImage(Image* image, int red, int green, int blue) {
  if (!image) {
    printImageConsole("%s", "-RGB: 画像データを読み込めませんでした\n");
    return 0;
  }
  uint8_t curves[3][256];
  const int amounts[3] = {blue, green, red};
  for (int c = 0; c < 3; ++c) {
    // The exponent is 0.5 for amount 100 and 2 for -100, so v = 64 becomes 127 or 16.
    double k = std::pow(0.5, amounts[c] / 100.0);
    for (int v = 0; v < 256; ++v) curves[c][v] = uint8_t(255 * std::pow(v / 255.0, k));
  }
  mapChannels(image, curves[0], curves[1], curves[2]);
  return 1;
}

namespace {

// The lightness mapping L of hslImage for t = lightness * 255 / 100.
inline uint32_t lighten(int x, int t) {
  // x can be 256, because the upper level in shiftHsl reaches that at full saturation. Scaling by
  // 255/256 brings it back to 255 and also lowers the values 1 to 255 by one, even with t = 0.
  if (t == 0) return uint32_t((x * 255) >> 8) & 0xFF;
  if (t < 0) return uint32_t((x * (t + 255)) >> 8) & 0xFF;
  return uint32_t(t) + (uint32_t((x * (255 - t)) >> 8) & 0xFF);
}

// An integer round trip through hue, saturation on a 0 to 256 scale, and lightness; alpha passes
// through.
uint32_t shiftHsl(uint32_t pixel, int hue, int s, int t) {
  int c0 = int(pixel & 0xFF), c1 = int((pixel >> 8) & 0xFF), c2 = int((pixel >> 16) & 0xFF);
  int mx = std::max({c0, c1, c2}), mn = std::min({c0, c1, c2});
  int l = (mx + mn) >> 1;
  int h = 0, sat = 0;
  if (mx != mn) {
    int d = mx - mn;
    // Cannot be 0 here: the channels differ, so mx + mn lies between 1 and 509. It also holds sat
    // to 256 at most; pure red gives 255 * 256 / 255 = 256.
    int m = l > 127 ? 510 - (mx + mn) : mx + mn;
    sat = d * 256 / m;
    if (mx == c0) h = (c1 - c2) * 60 / d;
    else if (mx == c1) h = (c2 - c0) * 60 / d + 120;
    else h = (c0 - c1) * 60 / d + 240;
  }
  // Positive s covers part of the way to 256, negative s part of the way to 0: sat 128 becomes 192
  // with s = 128 and 64 with s = -128.
  sat += ((s > 0 ? 256 - sat : sat) * s) >> 8;
  uint32_t alpha = pixel & 0xFF000000u;
  if (sat == 0) return alpha | lighten(l, t) * 0x010101u;
  // The hue wraps by modulo, whatever its size.
  int64_t turned = (int64_t(h) - hue) % 360;
  // The remainder keeps the sign of its dividend: pure blue (h 0) turned by 120 gives -120, then
  // 240, which is red.
  if (turned < 0) turned += 360;
  int hh = int(turned);
  // q is the highest channel and p the lowest, placed so that they average l: with l = 127 and sat
  // = 256 they are 254 and 0.
  int q = l < 128 ? ((sat + 256) * l) >> 8 : (((256 - sat) * l) >> 8) + sat;
  int p = 2 * l - q;
  int n = hh / 60, f = hh - 60 * n;
  int rise = p + (q - p) * f / 60, fall = q - (q - p) * f / 60;
  int v[3];
  switch (n) {
    case 0: v[0] = q; v[1] = rise; v[2] = p; break;
    case 1: v[0] = fall; v[1] = q; v[2] = p; break;
    case 2: v[0] = p; v[1] = q; v[2] = rise; break;
    case 3: v[0] = p; v[1] = fall; v[2] = q; break;
    case 4: v[0] = rise; v[1] = p; v[2] = q; break;
    default: v[0] = q; v[1] = p; v[2] = fall; break;
  }
  return alpha | lighten(v[2], t) << 16 | lighten(v[1], t) << 8 | lighten(v[0], t);
}

}  // namespace

int hslImage(Image* image, int hue, int saturation, int lightness) {
  if (!image) {
    printImageConsole("%s", "-HLB: 画像データを読み込めませんでした\n");
    return 0;
  }
  // Beyond +-100 the channels would leave 0..255 and wrap into unrelated colours.
  saturation = std::clamp(saturation, -100, 100);
  lightness = std::clamp(lightness, -100, 100);
  int s = saturation * 256 / 100, t = lightness * 255 / 100;
  for (int i = 0; i < image->count; ++i) image->pixels[i] = shiftHsl(image->pixels[i], hue, s, t);
  return 1;
}

int color2colorImage(Image* image, uint32_t from, uint32_t to, int pick) {
  if (!image) {
    printImageConsole("%s", "-C2C: 画像データを読み込めませんでした\n");
    return 0;
  }
  if (pick == 1) from = image->pixels[0];
  else if (pick == 2) from = image->pixels[image->width - 1];
  if (to > 0x00FFFFFFu) image->bpp = 32;
  // All 32 bits are compared, alpha included, so a from of 0x00FFFFFF does not match an opaque
  // white pixel. from is a local copy, so overwriting the picked pixel does not change it.
  std::replace(image->pixels, image->pixels + image->count, from, to);
  return 1;
}

int addColorImage(Image* image, int blue, int green, int red) {
  return withConstantColour(image, blue, green, red, g_blendTable[BLEND_ADD]);
}

int multiplyColorImage(Image* image, int blue, int green, int red) {
  return withConstantColour(image, blue, green, red, g_blendTable[BLEND_MULTIPLY]);
}

int ruleAlphaImage(Image* dst, Image* rule, int x, int y, int normal, int progress, int vague) {
  if (!dst || !rule) {
    printImageConsole("%s", "-BLD: 画像データが読み込まれてません\n");
    return 0;
  }
  ImageOverlap o;
  if (!findOverlap(dst, rule, x, y, &o)) {
    printImageConsole("%s", "-BLD: 座標の指定が不正です\n");
    return 0;
  }
  // The ramp has 512 rows of 1024 entries: larger values would read past a row or the table.
  vague = std::clamp(vague, 0, 511);
  progress = std::clamp(progress, 0, 512);
  // Points at the entry for rule byte 0. The rule byte is subtracted later, so the index runs from
  // 255 - 255 = 0 up to 255 + 766 = 1021 (progress 512, vague 511) and stays in its row.
  const uint8_t* ramp = g_ruleRamp + size_t(vague) * 1024 + 255 + ((progress * (vague + 255)) >> 9);
  // Gives the pixels outside the rule image their alpha 0 and lets the loop OR the new alpha in.
  for (int i = 0; i < dst->count; ++i) dst->pixels[i] &= 0x00FFFFFF;
  for (int64_t Y = o.top; Y < o.bottom; ++Y) {
    uint32_t* d = dst->pixels + Y * dst->width;
    const uint32_t* r = rule->pixels + (Y - y) * rule->width - x;
    for (int64_t X = o.left; X < o.right; ++X) {
      uint32_t a = ramp[-int(r[X] & 0xFF)];
      if (!normal) a = 255 - a;
      d[X] |= a << 24;
    }
  }
  return 1;
}

int maskToAlphaImage(Image** dst, Image* mask, int kind, int x, int y) {
  if (!dst || !*dst || !mask) {
    printImageConsole("%s", "-M2A: 画像データが読み込まれてません\n");
    return 0;
  }
  ImageOverlap o;
  if (!findOverlap(*dst, mask, x, y, &o)) {
    printImageConsole("%s", "-M2A: 座標の指定が不正です\n");
    return 0;
  }
  // A kind outside 0 to 7 leaves the alpha alone, yet the image still becomes 32-bit and the call
  // returns 1.
  applyMask(*dst, mask->pixels, mask->width, o, x, y, kind);
  (*dst)->bpp = 32;
  return 1;
}

int splitMaskImage(Image** image, Image* other, int kind, int x, int y) {
  (void)other;
  if (!image || !*image) {
    printImageConsole("%s", "-M2A: 画像データを読み込めませんでした\n");
    return 0;
  }
  Image* old = *image;
  // With an odd width the last column is in neither half: width 5 gives picture columns 0 to 1 and
  // mask columns 2 to 3.
  int half = old->width / 2, height = old->height;
  // Tests that the placed mask half touches the picture half, so the result of findOverlap below
  // is not tested. Negating in 64 bits keeps x = INT_MIN from overflowing; a half of 0 fails for
  // every x.
  if (!(-int64_t(x) < half && x < half && -int64_t(y) < height && y < height)) {
    printImageConsole("%s", "-M2A: 座標の指定が不正です\n");
    return 0;
  }
  Image* cut = nullptr;
  if (!clippingImage(&cut, old, 0, 0, half, height)) {
    printImageConsole("%s", "-M2A: メモリを確保出来ませんでした\n");
    return 0;
  }
  ImageOverlap o;
  Image maskHalf = *old;  // the right half seen as an image of half x height
  maskHalf.width = half;
  findOverlap(cut, &maskHalf, x, y, &o);
  applyMask(cut, old->pixels + half, old->width, o, x, y, kind);
  cut->bpp = 32;
  // Only now may old go: applyMask was still reading the mask from its pixels.
  freeImage(image);
  *image = cut;
  return 1;
}
