// Blend modes: the image tables built once at start-up, the 22 blend kernels, blendImage with
// growth, colImage and the cross-fade, with the two replaceable kernel pointers.
#pragma once
#include <cstdint>

#include "image/image.h"

enum BlendMode : int {
  BLEND_COPY = 0,
  BLEND_NORMAL = 1,
  BLEND_ADD = 2,
  BLEND_SUBTRACT = 3,
  BLEND_MULTIPLY = 4,
  BLEND_DIVIDE = 5,
  BLEND_SCREEN = 6,
  BLEND_LIGHTEN = 7,
  BLEND_DARKEN = 8,
  BLEND_DIFFERENCE = 9,
  BLEND_EXCLUSION = 10,
  BLEND_LINEAR_DODGE = 11,
  BLEND_COLOR_DODGE = 12,
  BLEND_LINEAR_BURN = 13,
  BLEND_COLOR_BURN = 14,
  BLEND_OVERLAY = 15,
  BLEND_HARD_LIGHT = 16,
  BLEND_SOFT_LIGHT = 17,
  BLEND_VIVID_LIGHT = 18,
  BLEND_LINEAR_LIGHT = 19,
  BLEND_PIN_LIGHT = 20,
  BLEND_HARD_MIX = 21,
  BLEND_MODE_COUNT = 22
};

// ---- Image tables (image_tables.cpp); empty until initImageTables, constant afterwards. ----
// A 256 x 256 byte table is indexed [j * 256 + k]; for the blend formulas j = destination, k = source.

// One formula table per BlendMode: [d*256+s] = F(d, s). Entries 0 and 1 hold the copy table (s),
// entry 11 the add table. initImageTables fills the copy, add and multiply ones; blendTableOf gives
// any mode's, filled at its first call (from any thread).
extern uint8_t g_blendTable[BLEND_MODE_COUNT][256 * 256];
const uint8_t* blendTableOf(int mode);
extern uint8_t g_overTable[256 * 256];      // j + (255 - j) * k / 255: alpha of j over k
extern uint8_t g_invMulTable[256 * 256];    // (255 - j) * k / 255
extern uint32_t g_ratioTable[256 * 256];    // j = 0: 0; else trunc(256 * k / j + 0.5)
extern int32_t g_recipTable[256];           // n = 0: 0; else trunc(65535 / n + 0.5)
extern uint8_t g_unpremulTable[256 * 256];  // [j][i]: j = 0: 0; j < i: 255; else 255 * i / j
// g_divTable[k][n] = n / k for n < 256 * k, filled for k = 3, 5, 6, 7, 9 and 10.
extern uint8_t g_divTable[11][256 * 10];
// Grey weights: i * 0.298912, i * 0.586611, i * 0.114477.
extern double g_lumaR[256];
extern double g_lumaG[256];
extern double g_lumaB[256];
// Rule ramps: row f is a softness, entry i the difference (i - 255) (16 levels: i - 15) between
// the progress and the rule value.
extern uint8_t g_ruleRamp[512 * 1024];
extern uint8_t g_ruleRamp16[32 * 64];

// Builds the tables above (the formula tables as said there); call once at start-up before any image
// operation or worker thread.
void initImageTables();

// Grey value of a pixel 0xAARRGGBB: trunc(R*0.298912 + G*0.586611 + B*0.114477 + 0.5).
uint8_t greyOfPixel(uint32_t pixel);

// ---- Blend kernels (blend.cpp); each returns 1, or 0 after a "-BLD:" console line. ----
// Opacity: any bit above the low eight set = full, 0 = no change, 1..255 scale the source alpha.
using BlendKernel = int (*)(Image* dst, Image* src, int x, int y, int opacity);

int blendCopyImage(Image* dst, Image* src, int x, int y, int opacity);
int blendAlphaImage(Image* dst, Image* src, int x, int y, int opacity);
int blendAddImage(Image* dst, Image* src, int x, int y, int opacity);
int blendSubtractImage(Image* dst, Image* src, int x, int y, int opacity);
int blendMultiplyImage(Image* dst, Image* src, int x, int y, int opacity);
int blendDivideImage(Image* dst, Image* src, int x, int y, int opacity);
int blendScreenImage(Image* dst, Image* src, int x, int y, int opacity);
int blendLightenImage(Image* dst, Image* src, int x, int y, int opacity);
int blendDarkenImage(Image* dst, Image* src, int x, int y, int opacity);
int blendDifferenceImage(Image* dst, Image* src, int x, int y, int opacity);
int blendExclusionImage(Image* dst, Image* src, int x, int y, int opacity);
int blendColorDodgeImage(Image* dst, Image* src, int x, int y, int opacity);
int blendLinearBurnImage(Image* dst, Image* src, int x, int y, int opacity);
int blendColorBurnImage(Image* dst, Image* src, int x, int y, int opacity);
int blendOverlayImage(Image* dst, Image* src, int x, int y, int opacity);
int blendHardLightImage(Image* dst, Image* src, int x, int y, int opacity);
int blendSoftLightImage(Image* dst, Image* src, int x, int y, int opacity);
int blendVividLightImage(Image* dst, Image* src, int x, int y, int opacity);
int blendLinearLightImage(Image* dst, Image* src, int x, int y, int opacity);
int blendPinLightImage(Image* dst, Image* src, int x, int y, int opacity);
int blendHardMixImage(Image* dst, Image* src, int x, int y, int opacity);

// The kernels in BlendMode order (mode 11 is blendAddImage again).
extern const BlendKernel g_pfnBlendImage[BLEND_MODE_COUNT];

// Cross-fade from pixel array a (weight 0) to b (weight 256) into out's pixels; a and b hold at
// least out->count pixels and may be out's own. Weights outside 0..256 are clamped.
int crossFadeImage(Image* out, const uint32_t* a, const uint32_t* b, int weight);
using CrossFadeKernel = int (*)(Image* out, const uint32_t* a, const uint32_t* b, int weight);

// Replaceable entries used by the sprite and screen code; they hold the plain kernels until the
// processor dispatch installs faster forms.
extern BlendKernel g_pfnAlphaBlendImage;
extern CrossFadeKernel g_pfnCrossFadeImage;

// Blends src onto *dst at (x, y) with mode 0..21 (another mode gives 0). grow != 0 enlarges *dst
// to hold src when it reaches beyond it.
int blendImage(Image** dst, Image* src, int mode, int x, int y, int opacity, int grow);
// Blends the colour argb (AA = opacity) into every pixel with mode 1..21; a null image gives 0.
int colImage(Image* image, int mode, uint32_t argb);
