// The image tables: blend formulas, compositing helpers, grey weights and rule ramps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "image/blend.h"

// Builds the lookup tables for blending, compositing, grey conversion and rule ramps.
// initImageTables fills the shared tables and four blend modes; blendTableOf fills any other mode
// when it is first requested. greyOfPixel reads the luma tables, so it gives 0 until
// initImageTables has run. The 256 * 256 tables are indexed by first operand * 256 + second.
uint8_t g_blendTable[BLEND_MODE_COUNT][256 * 256];
uint8_t g_overTable[256 * 256];
uint8_t g_invMulTable[256 * 256];
uint32_t g_ratioTable[256 * 256];
int32_t g_recipTable[256];
uint8_t g_unpremulTable[256 * 256];
uint8_t g_divTable[11][256 * 10];
double g_lumaR[256];
double g_lumaG[256];
double g_lumaB[256];
uint8_t g_ruleRamp[512 * 1024];
uint8_t g_ruleRamp16[32 * 64];

namespace {

int clampByte(int v) { return std::clamp(v, 0, 255); }

int vividLight(int d, int s) {
  // The end values 0 and 255 are handled apart because they would make the divisor 0. For d = 200,
  // s = 64 the result is -14025 / 128 + 255 = 146.
  if (s < 128) return s == 0 ? 0 : std::max(0, (d - 255) * 255 / (2 * s) + 255);
  return s == 255 ? 255 : std::min(255, 255 * d / (2 * (255 - s)));
}

// F(d, s) of a table mode (2..21); integer divisions truncate toward zero as C++ does.
int blendFormula(int mode, int d, int s) {
  switch (mode) {
    case BLEND_ADD:
    case BLEND_LINEAR_DODGE: return std::min(255, d + s);
    case BLEND_SUBTRACT: return std::max(0, d - s);
    case BLEND_MULTIPLY: return d * s / 255;
    case BLEND_DIVIDE: return s == 0 ? d : std::min(255, 255 * d / s);
    case BLEND_SCREEN: return d + s - d * s / 255;
    case BLEND_LIGHTEN: return std::max(d, s);
    case BLEND_DARKEN: return std::min(d, s);
    case BLEND_DIFFERENCE: return std::abs(d - s);
    case BLEND_EXCLUSION: return d + s - 2 * d * s / 255;
    case BLEND_COLOR_DODGE: return s == 255 ? 255 : std::min(255, 255 * d / (255 - s));
    case BLEND_LINEAR_BURN: return std::max(0, d + s - 255);
    case BLEND_COLOR_BURN: return s == 0 ? 0 : std::max(0, (d - 255) * 255 / s + 255);
    case BLEND_OVERLAY: {
      // Overlay picks its half by d, hard light by s; the arithmetic is the same. For d = 200, s =
      // 100, m is 156 and the result is 600 - 156 - 255 = 189.
      int m = 2 * d * s / 255;
      return d < 128 ? m : 2 * (d + s) - m - 255;
    }
    case BLEND_HARD_LIGHT: {
      int m = 2 * d * s / 255;
      return s < 128 ? m : 2 * (d + s) - m - 255;
    }
    case BLEND_SOFT_LIGHT: {
      // The exponent falls from 2 at s = 0 through about 1 in the middle to 0.5 at s = 255, so a
      // dark s darkens d and a bright s lightens it.
      double e = s > 127 ? 127.5 / s : 2.0 - s / 127.5;
      return int(std::pow(d / 255.0, e) * 255.0);
    }
    case BLEND_VIVID_LIGHT: return vividLight(d, s);
    case BLEND_LINEAR_LIGHT:
      return s < 128 ? std::max(0, d + 2 * s - 255) : std::min(255, d + 2 * s - 255);
    case BLEND_PIN_LIGHT: return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
    case BLEND_HARD_MIX: return vividLight(d, s) >= 128 ? 255 : 0;
    default: return s;  // copy
  }
}

std::once_flag g_formulaBuilt[BLEND_MODE_COUNT];

void fillFormulaTable(int mode) {
  for (int d = 0; d < 256; ++d)
    for (int s = 0; s < 256; ++s) g_blendTable[mode][d * 256 + s] = uint8_t(blendFormula(mode, d, s));
}

}  // namespace

const uint8_t* blendTableOf(int mode) {
  // Callers racing for the same mode wait until its table is complete. mode must be below
  // BLEND_MODE_COUNT, as it indexes both arrays unchecked.
  std::call_once(g_formulaBuilt[mode], fillFormulaTable, mode);
  return g_blendTable[mode];
}

uint8_t greyOfPixel(uint32_t pixel) {
  double v = g_lumaR[(pixel >> 16) & 0xFF] + g_lumaG[(pixel >> 8) & 0xFF] + g_lumaB[pixel & 0xFF];
  // The three weights add up to 1, so white stays 255; adding 0.5 rounds to nearest.
  return uint8_t(int(v + 0.5));
}

void initImageTables() {
  // The tables never change once built: a second start-up (or test) has nothing to do.
  static bool built = false;
  if (built) return;
  built = true;
  // The formulas the kernels index directly; each other one is made at its mode's first blend
  // (most games use few of them, and together they are the bulk of the start-up's table work).
  for (int mode : {BLEND_COPY, BLEND_NORMAL, BLEND_ADD, BLEND_MULTIPLY}) blendTableOf(mode);

  for (int j = 0; j < 256; ++j) {
    for (int k = 0; k < 256; ++k) {
      int at = j * 256 + k;
      g_overTable[at] = uint8_t(j + (255 - j) * k / 255);
      g_invMulTable[at] = uint8_t((255 - j) * k / 255);
      // The ratio k / j in 1/256 steps: j = 128, k = 64 gives 128. Zero divisors give 0 here and
      // in the next tables.
      g_ratioTable[at] = j == 0 ? 0u : uint32_t(256.0 * k / j + 0.5);
      g_unpremulTable[at] = j == 0 ? 0 : j < k ? 255 : uint8_t(255 * k / j);
    }
    g_recipTable[j] = j == 0 ? 0 : int32_t(65535.0 / j + 0.5);
    g_lumaR[j] = j * 0.298912;
    g_lumaG[j] = j * 0.586611;
    g_lumaB[j] = j * 0.114477;
  }

  // n stays below 256 * k, so the quotient fits a byte. Rows for other divisors remain 0.
  for (int k : {3, 5, 6, 7, 9, 10})
    for (int n = 0; n < 256 * k; ++n) g_divTable[k][n] = uint8_t(n / k);

  // Row 0 is set apart because the formula divides by f.
  std::fill_n(g_ruleRamp, 1024, uint8_t(255));
  // 65025 is 255 * 255, so row f rises from 0 at i = 255 to 255 at i = 255 + f: f = 100, i = 305
  // gives 127.
  for (int f = 1; f < 512; ++f)
    for (int i = 0; i < 1024; ++i) g_ruleRamp[f * 1024 + i] = uint8_t(clampByte((255 * i - 65025) / f));

  std::fill_n(g_ruleRamp16, 64, uint8_t(0xF0));
  // The same ramp with 16 levels, kept in the high four bits: f = 10, i = 20 gives level 7, stored
  // as 0x70.
  for (int f = 1; f < 32; ++f)
    for (int i = 0; i < 64; ++i)
      g_ruleRamp16[f * 64 + i] = uint8_t(std::clamp((15 * i - 225) / f, 0, 15) << 4);
}
