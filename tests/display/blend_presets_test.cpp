// The nine blend presets against the image library's CPU blends, pixel by pixel.
#include <gtest/gtest.h>


#include "display/blend_presets.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "image/blend.h"
#include "image/image.h"
#include "renderer_fixture.h"
#include "scene_fixture.h"

using namespace gfx;

namespace {

// A one-pixel texture of the source colour stretched over the whole target, drawn with a preset.
void drawWithPreset(int mode, uint32_t destination, uint32_t source) {
  Device* d = g_pD3DDevice;
  Texture* t = nullptr;
  EXPECT_FALSE(failed(d->createTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t, nullptr)));
  LockedRect lr{};
  // The texture is 1x1, so the row pitch is irrelevant and a single 32-bit write fills it.
  t->lockRect(0, &lr, nullptr, 0);
  *static_cast<uint32_t*>(lr.bits) = source;
  t->unlockRect(0);
  d->setRenderTarget(0, g_pRenderSurface);
  // Alpha is forced to opaque here and in cpuBlend, so both sides start from the same destination
  // pixel and the tables can give it as 0xRRGGBB.
  d->clear(0, nullptr, CLEAR_TARGET, destination | 0xFF000000u, 1.0f, 0);
  g_pfnBlendPreset[mode]();
  // White vertices are the neutral factor where the diffuse colour modulates the texel. The shared
  // quad stays white afterwards.
  for (ColorVertex& v : g_vtxColorQuad) v.color = 0xFFFFFFFFu;
  d->setPixelShader(nullptr);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setTexture(0, t);
  d->setTexture(1, nullptr);
  // Two strip triangles use four vertices. Their positions are already in screen space (XYZRHW)
  // and are taken from g_vtxColorQuad as it stands.
  d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_vtxColorQuad, sizeof(ColorVertex));
  // Unbound first, so that the device no longer refers to the texture when it is released.
  d->setTexture(0, nullptr);
  t->release();
}

// Blends one pixel on the CPU as the expected value. The kernel works in place on dst, so the
// result is read from there before freeImage takes the image away.
uint32_t cpuBlend(BlendKernel kernel, uint32_t destination, uint32_t source) {
  Image* dst = createImage(1, 1, 32);
  Image* src = createImage(1, 1, 32);
  dst->pixels[0] = destination | 0xFF000000u;
  src->pixels[0] = source;
  kernel(dst, src, 0, 0, 0x100);
  uint32_t out = dst->pixels[0];
  freeImage(&dst);
  freeImage(&src);
  return out;
}

}  // namespace

// Each preset is checked where its device formula and the CPU formula agree (the device adds,
// subtracts, takes minima and maxima of alpha-weighted colours without the CPU's saturation step).
TEST_F(RendererTest, PresetsMatchTheCpuBlends) {
  // The device and g_pRenderSurface have to exist before drawWithPreset uses them, so a failed
  // start ends the test here.
  ASSERT_EQ(start(), 1);
  initImageTables();
  struct Case {
    const char* name;
    int mode;
    bool blendOp;
    BlendKernel cpu;
    // The source is 0xAARRGGBB with colours not yet multiplied by alpha. In "add", red 0x40 plus
    // 0x80 at alpha 0x80 gives 64 + 64 = 128; in "add saturates", 192 + 128 is held at 255.
    uint32_t destination, source;
  } cases[] = {
      {"copy", 0, true, blendCopyImage, 0x204060, 0x8080A0C0u},
      {"alpha", 1, true, blendAlphaImage, 0x102030, 0x80C08040u},
      {"alpha opaque", 1, true, blendAlphaImage, 0x102030, 0xFFC08040u},
      {"add", 2, true, blendAddImage, 0x402010, 0x80604020u},
      {"add saturates", 2, true, blendAddImage, 0xC0C0C0, 0xFF808080u},
      {"sub with blend op", 3, true, blendSubtractImage, 0xC08040, 0x80402010u},
      {"sub without blend op, white", 3, false, blendSubtractImage, 0xC08040, 0x80FFFFFFu},
      {"multiply", 4, true, blendMultiplyImage, 0xC08040, 0x80408020u},
      {"multiply opaque", 4, true, blendMultiplyImage, 0xC08040, 0xFF408020u},
      {"screen", 5, true, blendScreenImage, 0x408020, 0x80C04080u},
      {"lighten opaque", 6, true, blendLightenImage, 0x408020, 0xFFC02040u},
      {"lighten darker source", 6, true, blendLightenImage, 0x408020, 0x80202010u},
      {"darken opaque", 7, true, blendDarkenImage, 0x408020, 0xFF20C040u},
      {"darken lighter source", 7, true, blendDarkenImage, 0x204010, 0x80C08040u},
      {"exclusion", 8, true, blendExclusionImage, 0x408020, 0x80C04080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the draw, because the preset function runs inside drawWithPreset.
    g_bBlendOp = c.blendOp ? 1 : 0;
    drawWithPreset(c.mode, c.destination, c.source);
    std::vector<uint32_t> frame = readSurface(g_pRenderSurface);
    ASSERT_FALSE(frame.empty());
    const uint32_t want = cpuBlend(c.cpu, c.destination, c.source);
    EXPECT_TRUE(scene::near(frame[0], want, 2)) << std::hex << "device " << frame[0] << " cpu " << want;
    // The last pixel is the corner opposite frame[0]. A quad that missed part of the target would
    // leave the clear colour there.
    EXPECT_TRUE(scene::near(frame[frame.size() - 1], want, 2)) << std::hex << frame.back();
  }
}

// Opaque white takes 255 from every channel, so even the 0xFF blue channel ends at 0 on either
// path. The check is exact, with alpha masked out, and needs no CPU blend.
TEST_F(RendererTest, SubtractionWithoutBlendOperationTurnsWhiteIntoBlack) {
  ASSERT_EQ(start(), 1);
  struct Case {
    const char* name;
    bool blendOp;
  } cases[] = {{"without BLENDOP", false}, {"with BLENDOP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bBlendOp = c.blendOp ? 1 : 0;
    drawWithPreset(3, 0x80C0FF, 0xFFFFFFFFu);
    std::vector<uint32_t> frame = readSurface(g_pRenderSurface);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[0] & 0xFFFFFFu, 0u) << std::hex << frame[0];
  }
}
