// Each interpolation mode scaling a picture 2x, against a processor reference of its formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "display/frame.h"
#include "display/interpolation.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/textures.h"
#include "renderer_fixture.h"

using namespace gfx;

namespace {

// Draws a small generated picture through the renderer at twice its size and compares the back
// buffer, channel by channel, with the same filter worked out in doubles. picturePixel is the one
// source of the picture: the test fills the texture from it, and reference reads it through
// channelAt and texel. The smaller tests below pin the sharpness factor, the choice of stretch
// filter and the quad coordinates that the formulas rely on. Settings live in globals, so a test
// sets them first and then calls the function that derives state from them.
constexpr int W = 64, H = 48, DW = 128, DH = 96;

// Mixes a slope, a checkerboard of 4 x 4 cells and a fast-changing product, so that a shifted tap
// or a swapped axis shows. Pixel (5, 2) gives red 26, green 230 and blue 81, that is 0xFF1AE651.
uint32_t picturePixel(int x, int y) {
  uint32_t r = static_cast<uint32_t>((x * 4 + y * 3) & 255);
  uint32_t g = ((x / 4 + y / 4) % 2) ? 230u : 30u;
  uint32_t b = static_cast<uint32_t>((x * y * 7 + 11) & 255);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Global because drawPicture is a plain function pointer with no context argument; it must be
// created before a frame is drawn.
Texture* g_picture;

// The effect: the picture 1:1 through the screen quad, as the effect code draws its scenes.
int drawPicture(unsigned, unsigned, int) {
  Device* d = g_pD3DDevice;
  // ONE and ZERO replace the target's pixels, so nothing from an earlier frame mixes in.
  d->setRenderState(RS_SRCBLEND, BLEND_ONE);
  d->setRenderState(RS_DESTBLEND, BLEND_ZERO);
  d->setSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
  d->setSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
  d->setTexture(0, g_picture);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxColorQuad, sizeof(ColorVertex));
  return 1;
}

// Coordinates outside the picture repeat its edge texel; shift 16, 8 or 0 picks red, green or
// blue.
double channelAt(int x, int y, int shift) {
  x = std::clamp(x, 0, W - 1);
  y = std::clamp(y, 0, H - 1);
  return ((picturePixel(x, y) >> shift) & 0xFF) / 255.0;
}

// Point sample of a coordinate, with clamped addressing.
int texel(double s, int size) { return std::clamp(static_cast<int>(std::floor(s * size)), 0, size - 1); }

// Squared sinc. The lower bound keeps d = 0 from dividing zero by zero and gives almost 1 there.
double lanczos1(double d) {
  double x = std::max(M_PI * d, 0.00392);
  double s = std::sin(x) / x;
  return s * s;
}

double lanczos2(double d) {
  double x = std::max(M_PI * d, 0.00392);
  return std::sin(x) * std::sin(x / 2) / (x * x / 2);
}

// Reference of one destination pixel channel for a mode; (u, v) is the tap quads' base coordinate.
double reference(int mode, int x, int y, int shift) {
  const double a = 1.0 / W, c = 1.0 / H;
  const double t = (x + 0.5) / DW, s = (y + 0.5) / DH;
  if (mode == 1) return channelAt(texel(t, W), texel(s, H), shift);
  if (mode == 2) {
    // Texel centres lie at half coordinates. Destination x = 0 gives sx = -0.25, so x0 = -1 and fx
    // = 0.75; floor is needed because a cast alone would round towards zero.
    double sx = t * W - 0.5, sy = s * H - 0.5;
    int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
    double fx = sx - x0, fy = sy - y0;
    return (channelAt(x0, y0, shift) * (1 - fx) + channelAt(x0 + 1, y0, shift) * fx) * (1 - fy) +
           (channelAt(x0, y0 + 1, shift) * (1 - fx) + channelAt(x0 + 1, y0 + 1, shift) * fx) * fy;
  }
  const double u = t * (1 - 0.0001);
  // The base coordinate is shrunk by the same factors that ScreenQuadsFollowTheScreenSize expects
  // in the tap quads.
  const double v = s * (mode <= 4 ? (1 - 0.0001) : (1 - 0.000001));
  const double px = (u - a / 2) * W, py = (v - c / 2) * H;
  // Distance from the centre of the texel that tap offset -0.5 reads; offset 0.5 reads its right
  // or lower neighbour.
  const double fx = px - std::floor(px), fy = py - std::floor(py);
  const int n = texel(u - a / 2, W), m = texel(v - c / 2, H);
  // Texels of the taps, each point-sampled at its own coordinate (so clamping happens per tap).
  auto at = [&](double du, double dv) { return channelAt(texel(u + du * a, W), texel(v + dv * c, H), shift); };
  double out = 0;
  switch (mode) {
    case 3: {
      // The value SharpFactorFollowsTheZoom expects for a doubled size. It steepens the blend: a
      // fraction of 0.75 becomes 0.875, and 0.25 becomes 0.125.
      const double k = 1.5;
      double wx = std::clamp((fx - 0.5) * k + 0.5, 0.0, 1.0), wy = std::clamp((fy - 0.5) * k + 0.5, 0.0, 1.0);
      double top = at(-0.5, -0.5) * (1 - wx) + at(0.5, -0.5) * wx;
      double bottom = at(-0.5, 0.5) * (1 - wx) + at(0.5, 0.5) * wx;
      out = top * (1 - wy) + bottom * wy;
      break;
    }
    case 4: {
      // The two weights do not add up to one (about 0.90 at a fraction of 0.25), hence the
      // division by their sums.
      double wx0 = lanczos1(fx), wx1 = lanczos1(1 - fx), wy0 = lanczos1(fy), wy1 = lanczos1(1 - fy);
      out = (at(-0.5, -0.5) * wx0 * wy0 + at(0.5, -0.5) * wx1 * wy0 + at(-0.5, 0.5) * wx0 * wy1 +
             at(0.5, 0.5) * wx1 * wy1) /
            ((wx0 + wx1) * (wy0 + wy1));
      break;
    }
    case 5: {
      // These add up to one for any f, so no division follows: f = 0.25 gives -0.1875, 0.9375 and
      // 0.25.
      auto weights = [](double f) { return std::array<double, 3>{f * f - f, 1 - f * f, f}; };
      auto wx = weights(fx), wy = weights(fy);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) out += wx[i] * wy[j] * at(i - 1.5, j - 1.5);
      break;
    }
    case 6:
    case 7: {
      std::array<double, 4> wx, wy;
      if (mode == 6) {
        // Also adds up to one: f = 0.5 gives -0.125, 0.625, 0.625 and -0.125.
        auto cubic = [](double f) {
          return std::array<double, 4>{-f * f * f + 2 * f * f - f, f * f * f - 2 * f * f + 1, -f * f * f + f * f + f,
                                       f * f * f - f * f};
        };
        wx = cubic(fx);
        wy = cubic(fy);
      } else {
        auto l2 = [](double f) { return std::array<double, 4>{lanczos2(f + 1), lanczos2(f), lanczos2(1 - f), lanczos2(2 - f)}; };
        wx = l2(fx);
        wy = l2(fy);
      }
      // Twelve taps: the outer rows carry the outer columns' weights on their inner columns.
      double rows[4];
      rows[0] = at(-0.5, -1.5) * (wx[0] + wx[1]) + at(0.5, -1.5) * (wx[2] + wx[3]);
      rows[1] = at(-1.5, -0.5) * wx[0] + at(-0.5, -0.5) * wx[1] + at(0.5, -0.5) * wx[2] + at(1.5, -0.5) * wx[3];
      rows[2] = at(-1.5, 0.5) * wx[0] + at(-0.5, 0.5) * wx[1] + at(0.5, 0.5) * wx[2] + at(1.5, 0.5) * wx[3];
      rows[3] = at(-0.5, 1.5) * (wx[0] + wx[1]) + at(0.5, 1.5) * (wx[2] + wx[3]);
      for (int j = 0; j < 4; ++j) out += rows[j] * wy[j];
      // Folding the corner weights inwards keeps each row's total, so the full product of sums is
      // still the right divisor.
      if (mode == 7) out /= (wx[0] + wx[1] + wx[2] + wx[3]) * (wy[0] + wy[1] + wy[2] + wy[3]);
      break;
    }
  }
  (void)n;
  (void)m;
  // Negative weights can push the sum outside the range a colour channel can hold.
  return std::clamp(out, 0.0, 1.0);
}

}  // namespace

TEST_F(RendererTest, EachModeScalesTwiceWithinOneStepOfItsFormula) {
  const char* names[] = {"", "NearestNeighbor", "BiLinear", "BiLinearSharp", "Lanczos1", "BiQuad", "BiCubic",
                         "Lanczos2"};
  openWindow(DW, DH);
  g_nInterpolation = 2;
  ASSERT_EQ(start(), 1);
  std::vector<uint32_t> pic(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) pic[y * W + x] = picturePixel(x, y);
  int w = W, h = H;
  ASSERT_EQ(createTexture(&g_picture, &w, &h, 1), 1);
  ASSERT_EQ(writeTexture2(&g_picture, pic.data(), 0, &w, &h, nullptr, &h), kOk);
  g_pfnEffectDraw[0] = drawPicture;
  for (int mode = 1; mode <= 7; ++mode) {
    SCOPED_TRACE(names[mode]);
    g_nInterpolation = mode;
    // The filter is derived from g_nInterpolation, so this must follow the assignment.
    selectStretchFilter();
    setClientSize(DW, DH);
    ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    std::vector<uint32_t> got = readSurface(g_pBackBuffer);
    ASSERT_EQ(got.size(), static_cast<size_t>(DW * DH));
    int worst = 0, wrong = 0;
    for (int y = 0; y < DH; ++y)
      for (int x = 0; x < DW; ++x)
        for (int shift : {16, 8, 0}) {
          int g = static_cast<int>((got[y * DW + x] >> shift) & 0xFF);
          double want = reference(mode, x, y, shift) * 255.0;
          int diff = static_cast<int>(std::lround(std::fabs(g - want)));
          worst = std::max(worst, diff);
          // Counts on the unrounded difference: 1.2 is wrong although worst shows it as 1.
          wrong += std::fabs(g - want) > 1.0;
        }
    EXPECT_EQ(wrong, 0) << "worst difference " << worst;
    if (wrong) dump(std::string("interpolation_") + names[mode], got, DW, DH);
  }
  g_picture->release();
  g_picture = nullptr;
}

// The expected values follow 1 + (zoom - 1) / 2, so 2400 over 800 gives 2. Shrinking, or a screen
// size of zero, gives 1.
TEST(Interpolation, SharpFactorFollowsTheZoom) {
  struct Case {
    int dest, screen;
    float k;
  } cases[] = {{800, 800, 1.0f}, {400, 800, 1.0f}, {1600, 800, 1.5f}, {2400, 800, 2.0f}, {1200, 800, 1.25f}, {5, 0, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(sharpFactor(c.dest, c.screen), c.k) << c.dest << "/" << c.screen;
}

// Mode 1 takes point or nothing, even with linear available; mode 2 tries linear, then point, then
// nothing. Except in the last row, before differs from after, so a stale value fails.
TEST(Interpolation, StretchFilterFallsBackWithTheCaps) {
  struct Case {
    int interpolation, point, linear;
    uint32_t before, after;
  } cases[] = {{0, 1, 1, TEXF_LINEAR, TEXF_NONE},  {1, 1, 1, TEXF_NONE, TEXF_POINT},  {1, 0, 1, TEXF_POINT, TEXF_NONE},
               {2, 1, 1, TEXF_NONE, TEXF_LINEAR}, {2, 1, 0, TEXF_NONE, TEXF_POINT},  {2, 0, 0, TEXF_LINEAR, TEXF_NONE},
               {5, 1, 1, TEXF_POINT, TEXF_POINT}};
  for (const Case& c : cases) {
    g_nInterpolation = c.interpolation;
    g_bStretchPoint = c.point;
    g_bStretchLinear = c.linear;
    g_nStretchFilter = c.before;
    selectStretchFilter();
    EXPECT_EQ(g_nStretchFilter, c.after) << c.interpolation << c.point << c.linear;
  }
  resetRenderSettings();
}

TEST(Interpolation, ScreenQuadsFollowTheScreenSize) {
  g_nScreenWidth = 640;
  g_nScreenHeight = 480;
  updateScreenQuads();
  // Half a pixel less than the size, because Direct3D 9 puts pixel centres at whole coordinates
  // for pre-transformed vertices.
  EXPECT_FLOAT_EQ(g_vtxColorQuad[3].x, 639.5f);
  EXPECT_FLOAT_EQ(g_vtxColorQuad[3].y, 479.5f);
  EXPECT_FLOAT_EQ(g_vtxMaskQuad[0].x, -0.5f);
  // Top-left tap-4 pairs: the 2 x 2 texels around the sample point.
  EXPECT_FLOAT_EQ(g_vtxTap4Quad[0].uv[0][0], -0.5f / 640);
  EXPECT_FLOAT_EQ(g_vtxTap4Quad[0].uv[3][1], 0.5f / 480);
  // Fan order: vertex 2 is the bottom-right corner.
  EXPECT_FLOAT_EQ(g_vtxTap8Quad[2].uv[0][0], 1.0f - 0.0001f - 1.5f / 640);
  // The ninth tap is the last of the 3 x 3 block, at offset 0.5 as in mode 5 of reference.
  EXPECT_FLOAT_EQ(g_vtxTap9Quad[2].uv[8][1], 1.0f - 0.000001f + 0.5f / 480);
  // Reset first: the quads are computed from the screen size and would otherwise stay at 640 x
  // 480.
  resetRenderSettings();
  updateScreenQuads();
}
