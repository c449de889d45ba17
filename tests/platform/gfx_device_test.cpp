// The Direct3D-shaped device: exact copies, blend and stage arithmetic, copies between surfaces,
// locks, the lost state and the raster clock, each checked against values worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "gfx_fixture.h"

using namespace gfx;

namespace {

// Builds an opaque test pixel whose channels mix x and y differently. Pixel (1,0) is 0xFF250507
// and pixel (0,1) is 0xFF0B1D07, so a picture that comes out transposed, mirrored or shifted by
// one no longer matches. In the blue term the multiplication binds before the mask, so it is ((x ^
// y) * 7) & 255.
uint32_t patternPixel(int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>((x * 37 + y * 11) & 255) << 16) |
         (static_cast<uint32_t>((x * 5 + y * 29) & 255) << 8) | static_cast<uint32_t>((x ^ y) * 7 & 255);
}

// Returns the picture as rows from the top with no padding between them, so pixel (x, y) sits at y
// * w + x. The copy tests compare read-back pixels with this same layout.
std::vector<uint32_t> pattern(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = patternPixel(x, y);
  return px;
}

// Shifts 24, 16, 8 and 0 pick alpha, red, green and blue. The result is an int so that differences
// and scaled values can be worked out without unsigned wraparound.
int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Fixed states the renderer sets after every reset: texture colour, alpha texture × diffuse.
void setRendererStages(Device* d) {
  // Blending stays enabled, but ONE and ZERO reduce it to source × 1 + destination × 0, a plain
  // overwrite. A blend test then only has to change the operation and the two factors.
  d->setRenderState(RS_ALPHABLENDENABLE, 1);
  d->setRenderState(RS_BLENDOP, BLENDOP_ADD);
  d->setRenderState(RS_SRCBLEND, BLEND_ONE);
  d->setRenderState(RS_DESTBLEND, BLEND_ZERO);
  // SELECTARG1 passes the texture colour through, so the diffuse colour has no effect on red,
  // green and blue, and COLORARG2 is not read while this operation is set.
  d->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
  // Alpha is the product of texture and diffuse alpha. An opaque diffuse keeps the texture's
  // alpha, and a diffuse alpha of 0x80 roughly halves it.
  d->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  d->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
  // Disabling stage 1 ends the stage chain after stage 0. Tests that loop over cases call this
  // function again each time round, which undoes the stage 1 operation the previous case set.
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
  // Clamping keeps a sample at the picture's border from wrapping round to the texels of the
  // opposite edge.
  for (int s = 0; s < 2; ++s) {
    d->setSamplerState(s, SAMP_ADDRESSU, TADDRESS_CLAMP);
    d->setSamplerState(s, SAMP_ADDRESSV, TADDRESS_CLAMP);
  }
}

}  // namespace

TEST_F(GfxTest, OneToOneCopyIsExactIntoTexturesAndThroughPresent) {
  const int w = 67, h = 45;  // odd sizes catch a rounding that happens to hold on even ones
  Texture* src = makeTexture(w, h, pattern(w, h));
  Texture* rt = makeTarget(w, h);
  Surface* rs = nullptr;
  // The surface comes with a reference of its own, so it is released separately from the texture
  // it belongs to.
  ASSERT_EQ(rt->getSurfaceLevel(0, &rs), kOk);
  setRendererStages(device_);
  ASSERT_EQ(device_->setRenderTarget(0, rs), kOk);
  // Clearing first means that pixels the quad fails to cover show the clear colour instead of
  // whatever the target held before.
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF123456u, 1.0f, 0);
  device_->setTexture(0, src);
  drawQuad(device_, 0, 0, w, h);
  std::vector<uint32_t> got = readBack(rs);
  std::vector<uint32_t> want = pattern(w, h);
  // Equality is exact, with no tolerance: at one texel per pixel every sample has to hit a texel
  // centre, and the blend has to store the value unchanged.
  EXPECT_EQ(got, want);
  if (got != want) dump("gfx_copy_target", got, w, h);

  // Into the back buffer at an offset, presented 1:1, read from the window.
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  // Only the target changes here. The texture and the stage and blend states from the first draw
  // are still in force for the draw into the back buffer.
  device_->setRenderTarget(0, back);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  drawQuad(device_, 10, 20, 10 + w, 20 + h);
  ASSERT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kOk);
  Surface* front = nullptr;
  // The front buffer is read into a system-memory surface of the window's size, which can then be
  // locked and compared by the CPU.
  ASSERT_EQ(device_->createOffscreenPlainSurface(kWindowW, kWindowH, FMT_A8R8G8B8, POOL_SYSTEMMEM,
                                                 &front, nullptr),
            kOk);
  ASSERT_EQ(device_->getFrontBufferData(0, front), kOk);
  LockedRect lr{};
  ASSERT_EQ(front->lockRect(&lr, nullptr, 0), kOk);
  int wrong = 0;
  for (int y = 0; y < kWindowH; ++y)
    for (int x = 0; x < kWindowW; ++x) {
      uint32_t p;
      // Rows are stepped by the returned pitch, which may be larger than width × 4. The memcpy
      // reads the pixel without relying on the alignment or type of the locked memory.
      std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
      bool inside = x >= 10 && x < 10 + w && y >= 20 && y < 20 + h;
      uint32_t e = inside ? patternPixel(x - 10, y - 20) : 0xFF000000u;
      // Mismatches are added up and checked once after the loop, so a shifted picture gives one
      // failure with a count instead of one for each pixel.
      wrong += p != e;
    }
  front->unlockRect();
  EXPECT_EQ(wrong, 0) << "window pixels differ from the drawn picture (top row must stay on top)";
  front->release();
  back->release();
  rs->release();
  rt->release();
  src->release();
}

// Draws the same kind of exact copy, but through the world, view and projection matrices instead
// of vertices that are already in screen space, into a target larger than the picture so that the
// border is checked too.
TEST_F(GfxTest, TransformedSpriteQuadWithPixelProjectionCopiesExactly) {
  const int w = 40, h = 30;
  Texture* src = makeTexture(w, h, pattern(w, h));
  Texture* rt = makeTarget(64, 48);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  setRendererStages(device_);
  device_->setRenderTarget(0, rs);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  Matrix id{}, proj{};
  for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
  // x_ndc = 2x/W - 1, y_ndc = 1 - 2y/H: pixel coordinates with y down.
  proj.m[0][0] = 2.0f / 64;
  // Vectors are rows multiplied from the left, so scale lies on the diagonal and translation in
  // row 3. The quad's top-left corner (4.5, 6.5) becomes x = 9 / 64 - 1 = -0.859 and y = 1 - 13 /
  // 48 = 0.729.
  proj.m[1][1] = -2.0f / 48;
  proj.m[2][2] = 1;
  proj.m[3][0] = -1;
  proj.m[3][1] = 1;
  proj.m[3][3] = 1;
  device_->setTransform(TS_WORLD, &id);
  device_->setTransform(TS_VIEW, &id);
  device_->setTransform(TS_PROJECTION, &proj);
  struct V { float x, y, z; uint32_t c; float u0, v0, u1, v1; };
  // Direct3D 9 puts pixel centres at whole coordinates, so the quad's edges move by half a pixel
  // to line texels up with pixels. Pixel 5 then samples u = (5 - 4.5) / 40 = 0.5 / 40, the centre
  // of texel 0. Without the shift the samples would fall on the borders between texels.
  const float x0 = 5 - 0.5f, y0 = 7 - 0.5f, x1 = 5 + w - 0.5f, y1 = 7 + h - 0.5f;
  V v[4] = {{x0, y0, 0, 0xFFFFFFFF, 0, 0, 0, 0}, {x1, y0, 0, 0xFFFFFFFF, 1, 0, 0, 0},
            {x0, y1, 0, 0xFFFFFFFF, 0, 1, 0, 0}, {x1, y1, 0, 0xFFFFFFFF, 1, 1, 0, 0}};
  // The format flags describe a fixed order of position (12 bytes), diffuse (4) and two coordinate
  // pairs (16). Any padding or reordering in V would make the device read the wrong fields.
  static_assert(sizeof(V) == 32);
  device_->setTexture(0, src);
  device_->setFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX2);
  // The count is in primitives, not vertices: two strip triangles use the four vertices. The last
  // argument is the stride from one vertex to the next.
  ASSERT_EQ(device_->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V)), kOk);
  std::vector<uint32_t> got = readBack(rs);
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      bool inside = x >= 5 && x < 5 + w && y >= 7 && y < 7 + h;
      wrong += got[y * 64 + x] != (inside ? patternPixel(x - 5, y - 7) : 0xFF000000u);
    }
  EXPECT_EQ(wrong, 0);
  if (wrong) dump("gfx_transformed", got, 64, 48);
  rs->release();
  rt->release();
  src->release();
}

// Each blend preset of the sprite code, over a known destination, against its arithmetic.
struct BlendCase {
  // Put into the failure trace, so a failing texel can be matched to its preset.
  const char* name;
  uint32_t stage1Op;  // 0 = leave disabled
  // First argument of the stage 1 colour operation. The second is not stored here, since the test
  // derives it from the operation.
  uint32_t stage1Arg1;
  // Texture factor that the BLENDCURRENTALPHA presets fade towards. It is set only when stage1Op
  // is non-zero.
  uint32_t tfactor;
  uint32_t blendOp, src, dest;
  // expected channel from source s, alpha a and destination d (0..1)
  double (*expect)(double s, double a, double d);
};

// Presets with a stage 1 operation fold alpha into the colour before blending. MODULATE with
// replicated alpha yields s × a; BLENDCURRENTALPHA yields s × a + f × (1 - a), which is s × a for
// a black factor and s × a + (1 - a) for a white one. For "multiply" with texel 0x80C04010 the red
// source becomes 0.378 + 0.498 = 0.876, and 0.876 × 64 gives about 56. MIN and MAX ignore the
// blend factors, so ONE and ZERO there are only placeholders.
const BlendCase kBlendCases[] = {
    {"copy", 0, 0, 0, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, [](double s, double, double) { return s; }},
    {"alpha", 0, 0, 0, BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA,
     [](double s, double a, double d) { return s * a + d * (1 - a); }},
    {"add", 0, 0, 0, BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE,
     [](double s, double a, double d) { return std::min(1.0, s * a + d); }},
    {"sub with blend op", 0, 0, 0, BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE,
     [](double s, double a, double d) { return std::max(0.0, d - s * a); }},
    {"sub without blend op", TOP_BLENDCURRENTALPHA, TA_CURRENT, 0xFF000000u, BLENDOP_ADD, BLEND_ZERO,
     BLEND_INVSRCCOLOR, [](double s, double a, double d) { return d * (1 - s * a); }},
    {"multiply", TOP_BLENDCURRENTALPHA, TA_CURRENT, 0xFFFFFFFFu, BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR,
     [](double s, double a, double d) { return d * (s * a + (1 - a)); }},
    {"screen", TOP_MODULATE, TA_CURRENT | TA_ALPHAREPLICATE, 0, BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE,
     [](double s, double a, double d) { return std::min(1.0, s * a * (1 - d) + d); }},
    {"lighten", TOP_MODULATE, TA_CURRENT | TA_ALPHAREPLICATE, 0, BLENDOP_MAX, BLEND_ONE, BLEND_ZERO,
     [](double s, double a, double d) { return std::max(s * a, d); }},
    {"darken", TOP_BLENDCURRENTALPHA, TA_CURRENT, 0xFFFFFFFFu, BLENDOP_MIN, BLEND_ONE, BLEND_ZERO,
     [](double s, double a, double d) { return std::min(s * a + (1 - a), d); }},
    {"exclusion", TOP_MODULATE, TA_CURRENT | TA_ALPHAREPLICATE, 0, BLENDOP_ADD, BLEND_INVDESTCOLOR,
     BLEND_INVSRCCOLOR, [](double s, double a, double d) { return s * a * (1 - d) + d * (1 - s * a); }},
};

// Runs each preset in one draw of four texels, one pixel per texel, then compares every colour
// channel with the preset's formula.
TEST_F(GfxTest, BlendPresetsGiveTheirArithmetic) {
  // Source texels of several alphas over a destination of mixed channels.
  const std::vector<uint32_t> texels = {0xFFFF8020u, 0x80C04010u, 0x40FFFFFFu, 0xC0306090u};
  const uint32_t destColour = 0xFF4080C0u;
  Texture* src = makeTexture(4, 1, texels);
  Texture* rt = makeTarget(4, 1);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  for (const BlendCase& c : kBlendCases) {
    SCOPED_TRACE(c.name);
    // Restores the plain copy setup first, because a preset with stage1Op 0 relies on stage 1
    // being off again after a preset that turned it on.
    setRendererStages(device_);
    device_->setRenderTarget(0, rs);
    // The target is refilled for each preset, since the previous draw left its own result there
    // and the formulas assume destColour.
    device_->clear(0, nullptr, CLEAR_TARGET, destColour, 1.0f, 0);
    if (c.stage1Op) {
      device_->setTextureStageState(1, TSS_COLOROP, c.stage1Op);
      device_->setTextureStageState(1, TSS_COLORARG1, c.stage1Arg1);
      // BLENDCURRENTALPHA needs the texture factor as the colour it fades to. MODULATE needs the
      // current colour, which its first argument, the replicated alpha, then scales.
      device_->setTextureStageState(1, TSS_COLORARG2, c.stage1Op == TOP_BLENDCURRENTALPHA ? TA_TFACTOR : TA_CURRENT);
      device_->setRenderState(RS_TEXTUREFACTOR, c.tfactor);
    }
    device_->setRenderState(RS_BLENDOP, c.blendOp);
    device_->setRenderState(RS_SRCBLEND, c.src);
    device_->setRenderState(RS_DESTBLEND, c.dest);
    device_->setTexture(0, src);
    drawQuad(device_, 0, 0, 4, 1);
    std::vector<uint32_t> got = readBack(rs);
    for (int i = 0; i < 4; ++i) {
      double a = (texels[i] >> 24) / 255.0;
      // Only red, green and blue are compared. The alpha left in the target is not part of the
      // presets' formulas.
      for (int sh : {16, 8, 0}) {
        double want = c.expect(channel(texels[i], sh) / 255.0, a, channel(destColour, sh) / 255.0);
        // The tolerance allows one 8-bit step, as stage results and blending may round differently
        // from the double arithmetic. For "alpha" the red of texel 1 should be 192 × 128/255 + 64
        // × 127/255 = 128.25, so 128 and 129 pass and 127 does not.
        EXPECT_NEAR(channel(got[i], sh), want * 255.0, 1.01) << "texel " << i << " shift " << sh;
      }
    }
  }
  rs->release();
  rt->release();
  src->release();
}

// Colour modes: stage 1 applies an operation with the texture factor; diffuse scales alpha.
struct StageCase {
  uint32_t op;
  // t is the texture's channel and f the factor's, both from 0 to 1. The result must already be
  // clamped to that range, as the device clamps it.
  double (*expect)(double t, double f);
};

TEST_F(GfxTest, ColourModeStagesCombineWithTheTextureFactor) {
  const StageCase cases[] = {
      {TOP_MODULATE, [](double t, double f) { return t * f; }},
      {TOP_ADD, [](double t, double f) { return std::min(1.0, t + f); }},
      {TOP_SUBTRACT, [](double t, double f) { return std::max(0.0, t - f); }},
      {TOP_SELECTARG2, [](double, double f) { return f; }},
  };
  // Red shows the spread of the operations: 192 and 96 give 72 when modulated, 255 when added (288
  // clamped), 96 when subtracted and 96 when the factor is selected. Blue, 64 minus 240, covers
  // the clamp at zero.
  const uint32_t texel = 0xFFC08040u, factor = 0xFF60A0F0u, diffuse = 0x80FFFFFFu;
  Texture* src = makeTexture(1, 1, {texel});
  Texture* rt = makeTarget(1, 1);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.op);
    setRendererStages(device_);
    device_->setRenderTarget(0, rs);
    device_->setTextureStageState(1, TSS_COLOROP, c.op);
    // The order of the arguments matters for SUBTRACT, which takes the second from the first: the
    // stage 0 colour minus the factor.
    device_->setTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
    device_->setTextureStageState(1, TSS_COLORARG2, TA_TFACTOR);
    device_->setRenderState(RS_TEXTUREFACTOR, factor);
    device_->setTexture(0, src);
    // No clear is needed, because the quad covers the only pixel and the ONE/ZERO blend overwrites
    // it. For the same reason the halved diffuse alpha reaches the target without dimming the
    // colours.
    drawQuad(device_, 0, 0, 1, 1, diffuse);
    uint32_t got = readBack(rs)[0];
    for (int sh : {16, 8, 0})
      EXPECT_NEAR(channel(got, sh), c.expect(channel(texel, sh) / 255.0, channel(factor, sh) / 255.0) * 255, 1.01);
    EXPECT_NEAR(channel(got, 24), 255 * (128 / 255.0), 1.01);  // texture alpha × diffuse alpha
  }
  rs->release();
  rt->release();
  src->release();
}

TEST_F(GfxTest, SixteenBitTexturesAndTargetsKeepTheirPrecision) {
  // A4R4G4B4 texture expands each nibble to n * 17; an R5G6B5 target stores 5-6-5 bits.
  Texture* src = makeTexture(2, 1, {0xF0A05010u, 0x3C78B4F0u}, FMT_A4R4G4B4);
  Texture* rt = makeTarget(2, 1, FMT_A8R8G8B8);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  setRendererStages(device_);
  device_->setRenderTarget(0, rs);
  device_->setTexture(0, src);
  drawQuad(device_, 0, 0, 2, 1);
  std::vector<uint32_t> got = readBack(rs);
  // The top nibbles of F0, A0, 50 and 10 are F, A, 5 and 1, and times 17 they become FF, AA, 55
  // and 11. In the second texel 3C has to become 33: the low nibble is dropped, not rounded up to
  // 44.
  EXPECT_EQ(got[0], 0xFFAA5511u);
  EXPECT_EQ(got[1], 0x3377BBFFu);

  Texture* rt16 = makeTarget(2, 1, FMT_R5G6B5);
  Surface* rs16 = nullptr;
  rt16->getSurfaceLevel(0, &rs16);
  device_->setRenderTarget(0, rs16);
  Texture* plain = makeTexture(2, 1, {0xFFF8FC00u, 0xFF0000F8u});
  device_->setTexture(0, plain);
  drawQuad(device_, 0, 0, 2, 1);
  got = readBack(rs16);
  // The target has to keep the top bits of each channel. F8 >> 3 is 31 and FC >> 2 is 63, the full
  // values that read back as FF. Scaling to the nearest level would give 248 / 255 × 31 = 30.1,
  // hence 30 and a darker result. The format stores no alpha, so it reads as FF.
  EXPECT_EQ(got[0], 0xFFFFFF00u);
  EXPECT_EQ(got[1], 0xFF0000FFu);
  plain->release();
  rs16->release();
  rt16->release();
  rs->release();
  rt->release();
  src->release();
}

TEST_F(GfxTest, StretchRectRefusesWhatDirect3DRefuses) {
  Texture* a = makeTarget(16, 16);
  Texture* b = makeTarget(32, 32);
  Texture* managed = makeTexture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
  Surface *sa = nullptr, *sb = nullptr, *sm = nullptr;
  a->getSurfaceLevel(0, &sa);
  b->getSurfaceLevel(0, &sb);
  managed->getSurfaceLevel(0, &sm);
  struct Case {
    const char* name;
    Surface* src;
    Rect srcRect;
    // Tells whether srcRect is passed at all. A null pointer means the whole surface, whereas a
    // zeroed rectangle would be an empty one and be refused.
    bool hasSrc;
    Surface* dest;
    Rect destRect;
    bool hasDest;
    uint32_t filter;
    Result want;
  };
  // The surfaces are 16, 32 and 4 pixels square. Right and bottom edges are exclusive, so 16 is
  // still inside the first surface and 17 is not. Copies within one surface are accepted only when
  // the two rectangles do not overlap.
  const Case cases[] = {
      {"whole to whole", sa, {}, false, sb, {}, false, TEXF_LINEAR, kOk},
      {"inside rects", sa, {0, 0, 8, 8}, true, sb, {4, 4, 28, 20}, true, TEXF_POINT, kOk},
      {"empty source", sa, {4, 4, 4, 8}, true, sb, {}, false, TEXF_POINT, kErrInvalidCall},
      {"inverted dest", sa, {}, false, sb, {10, 10, 5, 20}, true, TEXF_POINT, kErrInvalidCall},
      {"source past edge", sa, {0, 0, 17, 16}, true, sb, {}, false, TEXF_POINT, kErrInvalidCall},
      {"negative dest", sa, {}, false, sb, {-1, 0, 10, 10}, true, TEXF_POINT, kErrInvalidCall},
      {"same surface overlapping", sb, {0, 0, 16, 16}, true, sb, {8, 8, 24, 24}, true, TEXF_POINT, kErrInvalidCall},
      {"same surface apart", sb, {0, 0, 8, 8}, true, sb, {16, 16, 24, 24}, true, TEXF_POINT, kOk},
      {"managed source", sm, {}, false, sb, {}, false, TEXF_POINT, kErrInvalidCall},
      {"managed dest", sa, {}, false, sm, {}, false, TEXF_POINT, kErrInvalidCall},
      {"unknown filter", sa, {}, false, sb, {}, false, 7, kErrInvalidCall},
  };
  for (const Case& c : cases)
    EXPECT_EQ(device_->stretchRect(c.src, c.hasSrc ? &c.srcRect : nullptr, c.dest,
                                   c.hasDest ? &c.destRect : nullptr, c.filter),
              c.want)
        << c.name;

  // A point-filtered 2x stretch of a known picture lands where it should.
  device_->setRenderTarget(0, sa);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1, 0);
  Rect red{0, 0, 8, 8};
  // A count of 1 limits the clear to the given rectangle, leaving a red 8 × 8 corner on the black
  // just cleared.
  device_->clear(1, &red, CLEAR_TARGET, 0xFFFF0000u, 1, 0);
  Rect srcRect{0, 0, 16, 16}, destRect{0, 0, 32, 32};
  ASSERT_EQ(device_->stretchRect(sa, &srcRect, sb, &destRect, TEXF_POINT), kOk);
  std::vector<uint32_t> got = readBack(sb);
  // Doubled, the red corner covers 0 to 15 in both directions. (15,15) is its last pixel, and the
  // next ones down and to the right must be pure black: point filtering may not mix the colours at
  // the edge.
  EXPECT_EQ(got[15 * 32 + 15], 0xFFFF0000u);
  EXPECT_EQ(got[16 * 32 + 15], 0xFF000000u);
  EXPECT_EQ(got[15 * 32 + 16], 0xFF000000u);
  sa->release();
  sb->release();
  sm->release();
  a->release();
  b->release();
  managed->release();
}

TEST_F(GfxTest, LocksFollowThePoolRules) {
  Texture* managed = makeTexture(8, 8, std::vector<uint32_t>(64, 0));
  LockedRect lr{};
  // Discarding the old contents is reserved for dynamic textures. The same flag succeeds on the
  // dynamic texture further down.
  EXPECT_EQ(managed->lockRect(0, &lr, nullptr, LOCK_DISCARD), kErrInvalidCall);
  ASSERT_EQ(managed->lockRect(0, &lr, nullptr, 0), kOk);
  // Eight pixels of four bytes, with no padding at the end of a row.
  EXPECT_EQ(lr.pitch, 32);
  EXPECT_EQ(managed->unlockRect(0), kOk);
  // Each unlock must match a lock, so a second one in a row is an error and not a harmless repeat.
  EXPECT_EQ(managed->unlockRect(0), kErrInvalidCall);
  // The right edge, 9, lies one past the 8-pixel width. A rectangle that sticks out is refused as
  // a whole, not clipped.
  Rect outside{4, 4, 9, 8};
  EXPECT_EQ(managed->lockRect(0, &lr, &outside, 0), kErrInvalidCall);
  Texture* rt = makeTarget(8, 8);
  EXPECT_EQ(rt->lockRect(0, &lr, nullptr, 0), kErrInvalidCall);
  Texture* dynamic = nullptr;
  ASSERT_EQ(device_->createTexture(8, 8, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, &dynamic, nullptr), kOk);
  EXPECT_EQ(dynamic->lockRect(0, &lr, nullptr, LOCK_DISCARD), kOk);
  dynamic->unlockRect(0);
  // Two-level texture: level 1 is half size.
  Texture* mip = nullptr;
  ASSERT_EQ(device_->createTexture(16, 8, 2, 0, FMT_A4R4G4B4, POOL_MANAGED, &mip, nullptr), kOk);
  ASSERT_EQ(mip->lockRect(1, &lr, nullptr, 0), kOk);
  // Level 1 of a 16 × 8 texture is 8 × 4, and at two bytes a pixel its row takes 16 bytes.
  EXPECT_EQ(lr.pitch, 16);
  mip->unlockRect(1);
  // Two levels were created, numbered 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(mip->lockRect(2, &lr, nullptr, 0), kErrInvalidCall);
  mip->release();
  dynamic->release();
  rt->release();
  managed->release();
}

// A level filled by one lock keeps no copy in memory once it is uploaded, unless it lives in a
// shared page (a page that grows uploads its layers again from their copies). Locking it again
// gives back the uploaded bytes exactly, on the device's thread only; from then on it keeps its
// copy, and it draws as before.
TEST_F(GfxTest, ACopyGoesAfterTheUploadAndALockReadsThePixelsBack) {
  struct Case {
    const char* name;
    uint32_t width, height, format, levels, level;
    bool sharedPages;  // the adapter lets small textures share pages
    // Whether the memory copy is expected to be gone after the first draw.
    bool copyGoes;
  };
  const Case cases[] = {
      {"a picture with a page of its own", 300, 200, FMT_A8R8G8B8, 1, 0, true, true},
      {"an opaque picture", 300, 200, FMT_X8R8G8B8, 1, 0, true, true},
      {"sixteen bits, 5-6-5", 300, 200, FMT_R5G6B5, 1, 0, true, true},
      {"sixteen bits, 4-4-4-4", 300, 200, FMT_A4R4G4B4, 1, 0, true, true},
      {"the reduced level of a mip-mapped picture", 300, 200, FMT_A8R8G8B8, 2, 1, true, true},
      {"a small picture in a shared page", 64, 64, FMT_A8R8G8B8, 1, 0, true, false},
      {"a small picture when pages are not shared", 64, 64, FMT_A8R8G8B8, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the texture is created, so the whole life of the texture falls under this case's
    // setting.
    adapterHooks().sharedTexturePages = c.sharedPages;
    Texture* t = nullptr;
    ASSERT_EQ(device_->createTexture(c.width, c.height, c.levels, 0, c.format, POOL_MANAGED, &t, nullptr), kOk);
    // Each level halves the size, rounding down but not below 1: level 1 of 300 × 200 is 150 ×
    // 100.
    const uint32_t w = std::max<uint32_t>(c.width >> c.level, 1), h = std::max<uint32_t>(c.height >> c.level, 1);
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * formatBytes(c.format));
    // i * 131 alone repeats every 256 bytes once cut to a byte. Adding i / 977 breaks that period,
    // so rows or blocks read back from the wrong place are noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 977);
    LockedRect lr{};
    ASSERT_EQ(t->lockRect(c.level, &lr, nullptr, 0), kOk);
    // One memcpy for the whole level is right only while rows are packed without padding. The
    // pitch check after the second lock holds the device to that.
    std::memcpy(lr.bits, bytes.data(), bytes.size());
    ASSERT_EQ(t->unlockRect(c.level), kOk);
    // Nothing has been drawn yet, so the filled level still waits in memory. Only this level
    // counts, even when the texture has two.
    EXPECT_EQ(t->stagedBytes(), bytes.size());

    Texture* rt = makeTarget(static_cast<int>(c.width), static_cast<int>(c.height));
    Surface* rs = nullptr;
    rt->getSurfaceLevel(0, &rs);
    setRendererStages(device_);
    device_->setRenderTarget(0, rs);
    device_->setTexture(0, t);
    auto draw = [&] {
      drawQuad(device_, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
      return readBack(rs);
    };
    // The first draw is what uploads the level, so the staged byte count is meaningful only after
    // it. The picture is kept for comparison with the draw after the second lock.
    const std::vector<uint32_t> first = draw();
    EXPECT_EQ(t->stagedBytes(), c.copyGoes ? 0u : bytes.size());

    if (c.copyGoes) {
      Result fromThread = kOk;
      // The thread is joined at once, so the references it captures stay valid and nothing runs at
      // the same time as the device's own thread. It unlocks if the lock succeeds, which keeps the
      // texture unlocked for the lock that follows.
      std::thread([&] {
        LockedRect other{};
        fromThread = t->lockRect(c.level, &other, nullptr, 0);
        if (fromThread == kOk) t->unlockRect(c.level);
      }).join();
      EXPECT_EQ(fromThread, kErrInvalidCall) << "another thread cannot read GL";
    }
    ASSERT_EQ(t->lockRect(c.level, &lr, nullptr, 0), kOk);
    EXPECT_EQ(lr.pitch, static_cast<int32_t>(w * formatBytes(c.format)));
    // Every byte has to match, including the unused fourth byte of X8R8G8B8 pixels, so reading
    // back may not normalise or convert the data.
    EXPECT_EQ(std::memcmp(lr.bits, bytes.data(), bytes.size()), 0) << "the uploaded bytes";
    ASSERT_EQ(t->unlockRect(c.level), kOk);
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(t->stagedBytes(), bytes.size()) << "locked twice: it keeps its copy";
    // Unbinds the texture before its reference is dropped, so the device does not carry it into
    // the next case.
    device_->setTexture(0, nullptr);
    rs->release();
    rt->release();
    t->release();
  }
}

TEST_F(GfxTest, LostStateAndResetFollowTheDeviceRules) {
  // This reference and the render target below are held on purpose: each of them alone must be
  // enough to make a reset fail.
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  Texture* rt = makeTarget(8, 8);
  Texture* managed = makeTexture(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  device_->provokeLost();
  // While a reset is impossible the device reports itself as lost. Once it becomes possible the
  // state changes to "not reset", the signal that calling reset is worthwhile.
  device_->setResetPossible(false);
  EXPECT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kErrDeviceLost);
  EXPECT_EQ(device_->testCooperativeLevel(), kErrDeviceLost);
  PresentParameters pp = device_->presentParameters();
  EXPECT_EQ(device_->reset(&pp), kErrDeviceLost);
  device_->setResetPossible(true);
  EXPECT_EQ(device_->testCooperativeLevel(), kErrDeviceNotReset);
  // Default-pool objects and back-buffer references still held make Reset fail.
  EXPECT_EQ(device_->reset(&pp), kErrInvalidCall);
  rt->release();
  // The render target is gone but the back-buffer reference remains, so the reset is still
  // refused.
  EXPECT_EQ(device_->reset(&pp), kErrInvalidCall);
  back->release();
  // The forced failure applies to one reset only: the first call returns the driver error and the
  // next, with the same parameters, succeeds.
  device_->failNextReset(kErrDriverInternalError);
  EXPECT_EQ(device_->reset(&pp), kErrDriverInternalError);
  EXPECT_EQ(device_->reset(&pp), kOk);
  EXPECT_EQ(device_->testCooperativeLevel(), kOk);
  // Managed textures survive: draw one after the reset.
  Texture* rt2 = makeTarget(2, 2);
  Surface* rs = nullptr;
  rt2->getSurfaceLevel(0, &rs);
  // A reset puts render, stage and sampler states back to their defaults, so they have to be set
  // again before drawing.
  setRendererStages(device_);
  device_->setRenderState(RS_CULLMODE, CULL_NONE);
  device_->setRenderTarget(0, rs);
  device_->setTexture(0, managed);
  drawQuad(device_, 0, 0, 2, 2);
  // The managed texture was filled before the device was lost and is not filled again, so these
  // pixels must come from what the device kept.
  EXPECT_EQ(readBack(rs), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
  EXPECT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kOk);
  rs->release();
  rt2->release();
  managed->release();
}

// The refused second beginScene must leave the first scene open, which is why the endScene after
// it still succeeds.
TEST_F(GfxTest, ScenesDoNotNest) {
  EXPECT_EQ(device_->endScene(), kErrInvalidCall);
  EXPECT_EQ(device_->beginScene(), kOk);
  EXPECT_EQ(device_->beginScene(), kErrInvalidCall);
  EXPECT_EQ(device_->endScene(), kOk);
}

TEST_F(GfxTest, RasterStatusFollowsTheClock) {
  uint32_t now = 0;
  // The clock reads the local variable by reference, so assigning to now moves the device's time,
  // counted in milliseconds.
  deviceClock().now = [&] { return now; };
  device_->setRefreshRate(50);  // 20 ms frames
  // The 240-line back buffer runs on a raster of 480 visible lines and 32 of blank: 512 a frame.
  // A millisecond reads as the line at its middle, or as the blank when any of it lies in the blank.
  struct Case {
    uint32_t now;
    int inVBlank;
    // Expected to be 0 during the blank. In the visible part it is the millisecond's middle scaled
    // to 512 lines: at 1010 that is 10.5 / 20 × 512 = 268.8, cut to 268.
    uint32_t scanLine;
  } cases[] = {
      {1000, 0, 12},   // the frame starts with the millisecond: its middle is 1/40 into the frame
      {1010, 0, 268},  // half way
      {1017, 0, 448},  // the last millisecond wholly visible
      {1018, 1, 0},    // reaches into the blank, which begins 18.75 ms into the frame
      {1019, 1, 0},
      {1020, 0, 12},   // the next frame
  };
  for (const Case& c : cases) {
    now = c.now;
    RasterStatus rs{};
    ASSERT_EQ(device_->getRasterStatus(0, &rs), kOk);
    EXPECT_EQ(rs.inVBlank, c.inVBlank) << c.now;
    EXPECT_EQ(rs.scanLine, c.scanLine) << c.now;
  }
  // With the scan-line capability taken away the call has to fail, even though the clock and
  // refresh rate still work.
  adapterHooks().capsRemove = CAPS_READ_SCANLINE;
  RasterStatus rs{};
  EXPECT_EQ(device_->getRasterStatus(0, &rs), kErrInvalidCall);
}

TEST_F(GfxTest, RasterShowsEveryBlankAndNeverAWholeMillisecondOfLineZero) {
  uint32_t now = 0;
  deviceClock().now = [&] { return now; };
  for (uint32_t rate : {24u, 50u, 59u, 60u, 75u, 85u, 120u, 144u, 165u, 240u}) {
    SCOPED_TRACE(rate);
    device_->setRefreshRate(rate);
    // One second holds `rate` frames; the readings repeat every second.
    auto read = [&](uint32_t t) {
      now = t;
      RasterStatus rs{};
      EXPECT_EQ(device_->getRasterStatus(0, &rs), kOk);
      return rs;
    };
    int blanks = 0, lineZero = 0, backwards = 0;
    // Reading the millisecond before the counted second gives the first step of the loop a
    // predecessor, so a blank that begins exactly at 1000 is counted.
    RasterStatus before = read(999);
    for (uint32_t t = 1000; t < 2000; ++t) {
      const RasterStatus rs = read(t);
      // Counts entries into the blank, not readings inside it, so a blank lasting several readings
      // counts once. At 240 Hz the blank is only 4.17 × 32 / 512 = 0.26 ms long, and is caught
      // only because a millisecond that touches it reads as blank.
      if (rs.inVBlank && !before.inVBlank) ++blanks;
      if (!rs.inVBlank && rs.scanLine == 0) ++lineZero;
      // Two visible readings in a row belong to the same frame, as a blank separates frames, so
      // the line must strictly grow. An equal line counts as an error too.
      if (!rs.inVBlank && !before.inVBlank && rs.scanLine <= before.scanLine) ++backwards;
      before = rs;
    }
    EXPECT_EQ(blanks, static_cast<int>(rate)) << "each frame's blank is seen by a reading every millisecond";
    EXPECT_EQ(lineZero, 0);
    EXPECT_EQ(backwards, 0) << "the visible lines of a frame only go down the screen";
  }
}

// Each program is linked when a draw first uses it: every one draws.
TEST_F(GfxTest, AllTwelvePixelShadersBuild) {
  Texture* rt = makeTarget(4, 4);
  Surface* rs = nullptr;
  ASSERT_EQ(rt->getSurfaceLevel(0, &rs), kOk);
  device_->setRenderTarget(0, rs);
  // The shaders are addressed by number, and 102 to 113 are the twelve that exist. 101, just below
  // the range, is refused after the loop.
  for (int r = 102; r <= 113; ++r) {
    PixelShader* ps = nullptr;
    EXPECT_EQ(device_->createPixelShader(r, &ps), kOk) << r;
    // Creation has already been reported as failed, so the loop goes on and the remaining shaders
    // are still tried.
    if (!ps) continue;
    device_->setPixelShader(ps);
    drawQuad(device_, 0, 0, 4, 4);
    // Taken after the first draw with this shader, so the check below measures the second draw
    // alone: it must raise the count by exactly one.
    const uint64_t before = device_->drawCounts().draws;
    EXPECT_EQ(device_->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, std::vector<TexturedVertex>(4).data(), sizeof(TexturedVertex)), kOk)
        << r;
    EXPECT_EQ(device_->drawCounts().draws, before + 1) << r;
    readBack(rs);
    // The shader is unbound before its reference is released, so the device does not go on using
    // it.
    device_->setPixelShader(nullptr);
    ps->release();
  }
  rs->release();
  rt->release();
  PixelShader* ps = nullptr;
  EXPECT_EQ(device_->createPixelShader(101, &ps), kErrInvalidCall);
  adapterHooks().pixelShaderMajor = 2;
  EXPECT_EQ(device_->createPixelShader(106, &ps), kErrInvalidCall);  // needs version 3
}

// The sprite shaders: mask ramp with an added colour, and the cross-fade of two buffers.
TEST_F(GfxTest, MaskAndCrossFadeShadersComputeTheirBlend) {
  struct V { float x, y, z, rhw; uint32_t c; float u0, v0, u1, v1; };
  // The quad spans -0.5 to 0.5 around the centre of the only pixel, which lies at (0, 0), and so
  // covers it exactly.
  V v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0}, {0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 1, 0},
            {-0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0, 1}, {0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 1, 1, 1, 1}};
  Texture* tile = makeTexture(1, 1, {0xFF402010u});
  Texture* mask = makeTexture(1, 1, {0xFF404040u});
  Texture* other = makeTexture(1, 1, {0xFFC0E0F0u});
  Texture* rt = makeTarget(1, 1);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  setRendererStages(device_);
  device_->setRenderTarget(0, rs);
  device_->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX2);

  PixelShader* alphaMask7 = nullptr;
  ASSERT_EQ(device_->createPixelShader(110, &alphaMask7), kOk);
  // Three registers of four floats, uploaded together. The first three values of the last one are
  // the colour the checks below expect to be added: red 0x40 + 0.25 × 255 = 127.75.
  const float c[3][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.25f, 0.5f, 0.125f, 1}};
  device_->setPixelShaderConstantF(0, &c[0][0], 3);
  device_->setPixelShader(alphaMask7);
  device_->setTexture(0, tile);
  device_->setTexture(1, mask);
  device_->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V));
  uint32_t got = readBack(rs)[0];
  // The mask works inversely: its value 0x40 yields alpha 255 - 64 = 191.
  EXPECT_NEAR(channel(got, 24), (1 - 0x40 / 255.0) * 255, 1.01);
  EXPECT_NEAR(channel(got, 16), 0x40 + 0.25 * 255, 1.01);
  EXPECT_NEAR(channel(got, 8), 0x20 + 0.5 * 255, 1.01);
  EXPECT_NEAR(channel(got, 0), 0x10 + 0.125 * 255, 1.01);

  PixelShader* stand = nullptr;
  ASSERT_EQ(device_->createPixelShader(111, &stand), kOk);
  const float t[4] = {0.25f, 0, 0, 0};
  // Overwrites register 0 alone; its first component is the fade position, a quarter of the way
  // from the first picture to the second.
  device_->setPixelShaderConstantF(0, t, 1);
  device_->setPixelShader(stand);
  // The tile is still bound to stage 0 as the first picture, so only the mask on stage 1 is
  // replaced.
  device_->setTexture(1, other);
  device_->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V));
  got = readBack(rs)[0];
  // Both opaque: A + (B - A) × t.
  EXPECT_NEAR(channel(got, 16), 0x40 + (0xC0 - 0x40) * 0.25, 1.01);
  // Green goes from 32 a quarter of the way to 224, which is 80.
  EXPECT_NEAR(channel(got, 8), 0x20 + (0xE0 - 0x20) * 0.25, 1.01);
  EXPECT_NEAR(channel(got, 0), 0x10 + (0xF0 - 0x10) * 0.25, 1.01);
  device_->setPixelShader(nullptr);
  stand->release();
  alphaMask7->release();
  rs->release();
  rt->release();
  other->release();
  mask->release();
  tile->release();
}

// A multisample type in the present parameters makes the back buffer multisampled: a slanted edge
// drawn into it comes out with blended pixels along it, read back or presented; without it every
// pixel is either inside or outside. Copies into the multisampled buffer still land.
TEST_F(GfxTest, MultisampledBackBufferSmoothsEdges) {
  struct DiffuseVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
  };
  auto drawSlantedEdge = [&](uint32_t samples) -> std::vector<uint32_t> {
    // Starts from the current parameters and changes only the sample type, so the size and format
    // of the back buffer stay as they were.
    PresentParameters pp = device_->presentParameters();
    pp.multiSampleType = samples;
    EXPECT_EQ(device_->reset(&pp), kOk);
    EXPECT_EQ(device_->presentParameters().multiSampleType, samples);
    Surface* back = nullptr;
    EXPECT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
    device_->setRenderTarget(0, back);
    device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Blending is off and the stages pass the diffuse colour alone, so each covered sample is pure
    // white. Grey can then come only from partly covered pixels.
    device_->setRenderState(RS_ALPHABLENDENABLE, 0);
    device_->setTexture(0, nullptr);
    device_->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device_->setTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    device_->setTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device_->setTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
    const DiffuseVertex v[3] = {{10, 10, 0, 1, 0xFFFFFFFFu}, {200, 30, 0, 1, 0xFFFFFFFFu}, {20, 200, 0, 1, 0xFFFFFFFFu}};
    device_->setFVF(FVF_XYZRHW | FVF_DIFFUSE);
    EXPECT_EQ(device_->drawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(DiffuseVertex)), kOk);
    std::vector<uint32_t> px = readBack(back);
    // The back-buffer reference has to go before the function is called again, because a held one
    // makes the next reset fail.
    back->release();
    return px;
  };
  // Only black and white are drawn, so any red value other than 0 or 255 marks a pixel mixed along
  // an edge.
  auto blended = [](const std::vector<uint32_t>& px) {
    int n = 0;
    for (uint32_t p : px) n += ((p >> 16) & 0xFF) != 0 && ((p >> 16) & 0xFF) != 0xFF;
    return n;
  };
  uint32_t levels = 0;
  ASSERT_EQ(direct_->checkDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, 1, 4, &levels), kOk)
      << "the software renderer offers 4 samples";
  EXPECT_EQ(blended(drawSlantedEdge(0)), 0);
  const std::vector<uint32_t> smooth = drawSlantedEdge(4);
  EXPECT_GT(blended(smooth), 100) << "the two long edges are smoothed";
  // What is presented is the resolved picture.
  ASSERT_EQ(device_->present(nullptr, nullptr, nullptr, nullptr), kOk);
  Surface* front = nullptr;
  ASSERT_EQ(device_->createOffscreenPlainSurface(kWindowW, kWindowH, FMT_A8R8G8B8, POOL_SYSTEMMEM, &front, nullptr), kOk);
  ASSERT_EQ(device_->getFrontBufferData(0, front), kOk);
  LockedRect lr{};
  ASSERT_EQ(front->lockRect(&lr, nullptr, 0), kOk);
  // Copies the locked surface as one run of kWindowW × kWindowH pixels, which assumes rows without
  // padding. The result can then be compared directly with the read-back picture.
  std::vector<uint32_t> shown(static_cast<const uint32_t*>(lr.bits), static_cast<const uint32_t*>(lr.bits) + kWindowW * kWindowH);
  front->unlockRect();
  front->release();
  EXPECT_EQ(shown, smooth);
  // A scaled copy into the multisampled buffer.
  Texture* rt = makeTarget(2, 2);
  Surface* rs = nullptr;
  rt->getSurfaceLevel(0, &rs);
  // The small texture becomes the target so that it can be cleared to green; the back buffer takes
  // part only as the destination of the copy.
  device_->setRenderTarget(0, rs);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  const Rect dest{100, 100, 140, 120};
  ASSERT_EQ(device_->stretchRect(rs, nullptr, back, &dest, TEXF_LINEAR), kOk);
  const std::vector<uint32_t> copied = readBack(back);
  // (120, 110) is the middle of the destination rectangle, far from its edges. (5, 5) lies outside
  // both the rectangle and the triangle, so it must keep the black of the earlier clear.
  EXPECT_EQ(copied[110 * kWindowW + 120], 0xFF00FF00u);
  EXPECT_EQ(copied[5 * kWindowW + 5], 0xFF000000u);
  back->release();
  rs->release();
  rt->release();
  // More samples than the adapter has are refused; the device keeps what it had.
  EXPECT_EQ(direct_->checkDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, 1, 64, &levels), kErrNotAvailable);
}

// A windowed device may leave its back-buffer format to the display; a full-screen one may not.
TEST_F(GfxTest, WindowedDeviceTakesTheDisplayFormatForAnUnknownOne) {
  struct Case {
    uint32_t displayFormat;
    int windowed;
    Result expected;
    // The format expected afterwards, both in the caller's parameters, which createDevice fills
    // in, and in the device. A refused call must leave it unknown.
    uint32_t format;
  };
  for (const Case& k : {Case{FMT_X8R8G8B8, 1, kOk, FMT_X8R8G8B8}, Case{FMT_R5G6B5, 1, kOk, FMT_R5G6B5},
                        Case{FMT_X8R8G8B8, 0, kErrInvalidCall, FMT_UNKNOWN}}) {
    adapterHooks().displayFormat = k.displayFormat;
    PresentParameters pp{};
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 32;
    pp.backBufferFormat = FMT_UNKNOWN;
    pp.backBufferCount = 1;
    pp.swapEffect = SWAPEFFECT_DISCARD;
    pp.windowed = k.windowed;
    // Stays null when creation is refused, which is how the code below knows whether there is a
    // device to inspect and release.
    Device* probe = nullptr;
    EXPECT_EQ(direct_->createDevice(0, DEVTYPE_HAL, window_->window, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &probe),
              k.expected);
    EXPECT_EQ(pp.backBufferFormat, k.format);
    if (probe) {
      EXPECT_EQ(probe->presentParameters().backBufferFormat, k.format);
      probe->release();
    }
  }
}
