// Frames of the screen effects read back from the device: the fade, the rule-image wipe in both
// forms, the mosaic and the named transitions at the start, the middle and the end, with the
// overshooting easings held inside their tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cpu_dispatch.h"
#include "display/effect_loop.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/stage_effect.h"
#include "display/transitions.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/settings_store.h"
#include "scene_fixture.h"
#include "sprite/easing.h"
#include "sprite/sprite_slots.h"
#include "support/test_colours.h"

using namespace gfx;

namespace {

using namespace scene;

// First time at which the easing's value passes change (an overshoot), or -1.
int overshootTime(int change, int duration, int easing) {
  for (int t = 0; t <= duration; ++t)
    if (easeInt(change, t, duration, easing) > change) return t;
  return -1;
}

class ScreenEffects : public SceneTest {
 protected:
  // A w x h rule image in the game folder whose grey level rises by 4 a column.
  void writeRule(const std::string& name, int w, int h) {
    Image* img = createImage(w, h, 32);
    ASSERT_NE(img, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t g = static_cast<uint32_t>(std::min(255, x * 4));
        img->pixels[y * w + x] = 0xFF000000u | g << 16 | g << 8 | g;
      }
    std::memset(img->name, 0, sizeof img->name);
    const int ok = saveImage(dir_->file(name).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&img);
    ASSERT_EQ(ok, 1);
  }
};

TEST_F(ScreenEffects, FadeShowsOldMixedAndNew) {
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  struct Case {
    unsigned t;
    uint32_t colour;
  } cases[] = {{0, kRed}, {500, 0xFF807F00u}, {1000, kGreen}};
  for (const Case& c : cases) {
    std::vector<uint32_t> f = drawEffectFrame(Fade, c.t, 1000, 0);
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(near(at(f, 5, 5), c.colour, 2)) << c.t << " " << std::hex << at(f, 5, 5);
    EXPECT_TRUE(near(at(f, 60, 40), c.colour, 2)) << c.t;
  }
  // The end function puts the quad's colour back to opaque white and commits.
  EXPECT_EQ(endEffectFade(), 0);
  for (const ColorVertex& v : g_vtxColorQuad) EXPECT_EQ(v.color, 0xFFFFFFFFu);
  EXPECT_EQ(g_aSpriteSlot[1].bufferIndex, 1);
  EXPECT_EQ(g_aSpriteSlot[1].changeFlags, 0u);
}

TEST_F(ScreenEffects, FadeHoldsAnOvershootingOpacity) {
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  // Back ease-out passes 255 before it settles; a wrapped alpha byte would show the old scene.
  const int t = overshootTime(255, 1000, 9);
  ASSERT_GT(t, 0);
  std::vector<uint32_t> f = drawEffectFrame(Fade, static_cast<unsigned>(t), 1000, 9);
  EXPECT_EQ(at(f, 10, 10), kGreen);
}

struct StageCase {
  const char* form;
  int pixelShader;
};

class StageEffect : public ScreenEffects, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageEffect, WipesFromDarkToLightWithASoftEdge) {
  g_nPixelShader = GetParam().pixelShader;
  startScreen();
  EXPECT_EQ(g_pfnEffectDraw[3], GetParam().pixelShader ? Shader : StageTransition);
  makeScenes(solid(kRed), solid(kGreen));
  writeRule("rule.png", 64, 48);
  ASSERT_EQ(StageStart("rule.png"), 1);
  g_nEffectParam = 63;  // edge 64: 63 grey levels of soft edge
  // At the middle the ramp stands at 159: grey 96 and below new, 159 and above old, between a blend.
  struct Probe {
    unsigned t;
    int x;
    uint32_t colour;
  } probes[] = {{0, 0, kRed},      {0, 63, kRed},     {500, 10, kGreen}, {500, 24, kGreen},
                {500, 32, 0xFF827D00u}, {500, 40, kRed}, {500, 60, kRed},   {1000, 0, kGreen},
                {1000, 63, kGreen}};
  for (const Probe& p : probes) {
    std::vector<uint32_t> f = drawEffectFrame(g_pfnEffectDraw[3], p.t, 1000, 0);
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(near(at(f, p.x, 20), p.colour, 6)) << "t " << p.t << " x " << p.x << " " << std::hex << at(f, p.x, 20);
  }
}

TEST_P(StageEffect, EdgeOneShowsTheNewSceneAtOnce) {
  g_nPixelShader = GetParam().pixelShader;
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  writeRule("rule.png", 64, 48);
  ASSERT_EQ(StageStart("rule.png"), 1);
  g_nEffectParam = 0;
  std::vector<uint32_t> f = drawEffectFrame(g_pfnEffectDraw[3], 0, 1000, 0);
  EXPECT_EQ(at(f, 0, 0), kGreen);
  EXPECT_EQ(at(f, 63, 47), kGreen);
}

TEST_P(StageEffect, OvershootStaysInsideTheRamp) {
  g_nPixelShader = GetParam().pixelShader;
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  writeRule("rule.png", 64, 48);
  ASSERT_EQ(StageStart("rule.png"), 1);
  g_nEffectParam = 511;  // the last ramp row: an unclamped position would read past the table
  const int t = overshootTime(511 + 255, 1000, 9);
  ASSERT_GT(t, 0);
  std::vector<uint32_t> f = drawEffectFrame(g_pfnEffectDraw[3], static_cast<unsigned>(t), 1000, 9);
  EXPECT_TRUE(near(at(f, 63, 10), kGreen, 6)) << std::hex << at(f, 63, 10);
}

INSTANTIATE_TEST_SUITE_P(Forms, StageEffect,
                         ::testing::Values(StageCase{"shader", 1}, StageCase{"fixed", 0}),
                         [](const ::testing::TestParamInfo<StageCase>& i) { return std::string(i.param.form); });

TEST_F(ScreenEffects, StageWipesWithFourBitLevelsInSixteenBitColour) {
  g_nColorMode = 1;
  g_nPixelShader = 0;
  startScreen();
  ASSERT_EQ(g_pMaskTexture->format(), FMT_A4R4G4B4);
  makeScenes(solid(kRed), solid(kGreen));
  writeRule("rule.png", 64, 48);
  ASSERT_EQ(StageStart("rule.png"), 1);
  g_nEffectParam = 63;  // m = 3: three grey nibbles of soft edge; the ramp runs to 18
  // At the middle it stands at 9: nibbles up to 6 (x below 28) new, from 9 (x from 36) old.
  struct Probe {
    unsigned t;
    int x;
    uint32_t colour;
  } probes[] = {{0, 0, kRed}, {500, 10, kGreen}, {500, 27, kGreen}, {500, 40, kRed}, {1000, 63, kGreen}};
  for (const Probe& p : probes) {
    std::vector<uint32_t> f = drawEffectFrame(StageTransition, p.t, 1000, 0);
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(near(at(f, p.x, 20), p.colour, 8)) << "t " << p.t << " x " << p.x << " " << std::hex << at(f, p.x, 20);
  }
}

TEST_F(ScreenEffects, FixedStageWipeIsTheSameOnAnyNumberOfThreads) {
  g_nPixelShader = 0;
  startScreen();
  ASSERT_EQ(g_pfnEffectDraw[3], StageTransition);
  makeScenes(solid(kRed), solid(kGreen));
  // Grey rising down the rows as well as along them: a row rewritten twice or not at all shows.
  Image* rule = createImage(64, 48, 32);
  ASSERT_NE(rule, nullptr);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t g = static_cast<uint32_t>(x * 2 + y * 2);
      rule->pixels[y * 64 + x] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  std::memset(rule->name, 0, sizeof rule->name);
  ASSERT_EQ(saveImage(dir_->file("rows.png").c_str(), rule, IMAGE_FILE_PNG, 32, 1, 0), 1);
  freeImage(&rule);
  ASSERT_EQ(StageStart("rows.png"), 1);
  g_nEffectParam = 31;
  const int savedCpus = g_nCpuCount;
  std::vector<uint32_t> one;
  for (int cpus : {1, 3, 7, 16, 0}) {
    SCOPED_TRACE(cpus);
    g_nCpuCount = cpus;
    const std::vector<uint32_t> f = drawEffectFrame(StageTransition, 400, 1000, 0);
    ASSERT_FALSE(f.empty());
    if (one.empty()) {
      one = f;
      // Both scenes and the soft edge between them are in the frame.
      EXPECT_EQ(at(f, 0, 0), kGreen);
      EXPECT_EQ(at(f, 63, 47), kRed);
    } else {
      EXPECT_EQ(f, one);
    }
  }
  g_nCpuCount = savedCpus;
}

TEST_F(ScreenEffects, StageRampPositionIsHeldToItsRow) {
  for (int e : {0, 9, -9, 8, -8, 19, -19})
    for (unsigned t = 0; t <= 1000; t += 5) {
      const int s = stageRampPosition(766, t, 1000, e);
      ASSERT_GE(s, 0) << e << " " << t;
      ASSERT_LE(s, 766) << e << " " << t;
    }
}

TEST_F(ScreenEffects, StageStartLoadsResizesOrSkips) {
  startScreen();
  writeRule("small.png", 16, 12);
  EXPECT_EQ(StageStart("small.png"), 1) << "a rule of another size is resized to the screen";
  EXPECT_EQ(StageStart("missing.png"), 0);
}

TEST_F(ScreenEffects, MosaicGrowsAndShrinksItsBlocks) {
  startScreen();
  // A fine pattern the blocks must flatten: every pixel differs from its neighbours.
  auto pattern = [](uint32_t base) {
    return [base](int x, int y) { return base | static_cast<uint32_t>((x * 4) << 8 | (y * 5)); };
  };
  makeScenes(pattern(0xFF800000u), pattern(0xFF000000u));
  g_nEffectParam = 15;  // edge 16
  // The start and the end show the scenes themselves.
  std::vector<uint32_t> first = drawEffectFrame(MosaicTransition, 0, 1000, 0);
  std::vector<uint32_t> last = drawEffectFrame(MosaicTransition, 1000, 1000, 0);
  for (int y = 0; y < 48; y += 7)
    for (int x = 0; x < 64; x += 5) {
      ASSERT_EQ(at(first, x, y), pattern(0xFF800000u)(x, y)) << x << "," << y;
      ASSERT_EQ(at(last, x, y), pattern(0xFF000000u)(x, y)) << x << "," << y;
    }
  // The middle: blocks of 16 x 16 pixels, each of one colour.
  std::vector<uint32_t> middle = drawEffectFrame(MosaicTransition, 500, 1000, 0);
  for (int by = 0; by < 3; ++by)
    for (int bx = 0; bx < 4; ++bx) {
      const uint32_t c = at(middle, bx * 16, by * 16);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(middle, bx * 16 + x, by * 16 + y), c) << bx << "," << by;
    }
  EXPECT_NE(at(middle, 0, 0), at(middle, 48, 32));
  // The end function puts the quad's corners back.
  EXPECT_EQ(endEffectQuads(), 0);
  EXPECT_FLOAT_EQ(g_vtxColorQuad[3].x, 63.5f);
  EXPECT_FLOAT_EQ(g_vtxColorQuad[3].y, 47.5f);
  EXPECT_EQ(g_aSpriteSlot[1].bufferIndex, 1);
}

TEST_F(ScreenEffects, MosaicBlockNeverShrinksBelowOnePixel) {
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  // Back ease-in dips below zero at the start: the block size would fall under one pixel.
  g_nEffectParam = 100;
  ASSERT_LT(easeFloat(100, 50, 500, -9), 0.0f);
  std::vector<uint32_t> f = drawEffectFrame(MosaicTransition, 50, 1000, -9);
  EXPECT_EQ(at(f, 0, 0), kRed);
  EXPECT_EQ(at(f, 63, 47), kRed);
}

TEST_F(ScreenEffects, NamedTransitionsCombineTheScenes) {
  startScreen();
  // Old: red left half, blue right half; new: green.
  makeScenes([](int x, int) { return x < 32 ? kRed : kBlue; }, solid(kGreen));
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  struct Case {
    const char* name;
    unsigned t;
    std::vector<Probe> probes;
  } cases[] = {
      {"DirectionRight", 500, {{5, 5, kGreen}, {31, 40, kGreen}, {32, 5, kBlue}}},
      {"DirectionLeft", 500, {{5, 5, kRed}, {32, 5, kGreen}}},
      {"DirectionLeftUp", 500, {{0, 0, kRed}, {40, 10, kBlue}, {63, 47, kGreen}}},
      {"IrisOutRightDown", 500, {{10, 10, kGreen}, {40, 30, kBlue}}},
      {"SlideInLeft", 500, {{10, 10, kRed}, {40, 10, kGreen}}},
      {"SlideOutLeft", 500, {{10, 10, kBlue}, {40, 10, kGreen}}},
      {"ScrollLeft", 500, {{10, 10, kBlue}, {40, 10, kGreen}}},
      {"ScrollRight", 500, {{10, 10, kGreen}, {40, 10, kRed}}},
      {"ShutterDown", 500, {{5, 0, kGreen}, {5, 1, kRed}, {40, 2, kGreen}, {40, 3, kBlue}}},
      {"CurtainRight", 0, {{0, 5, kRed}, {63, 5, kBlue}}},
      {"SquareOut", 500, {{32, 24, kGreen}, {2, 2, kRed}}},
      {"FadeSlideInLeft", 500, {{10, 10, kRed}, {40, 10, 0xFF008080u}}},
      {"FadeSlideOutLeft", 500, {{10, 10, 0xFF00807Fu}, {40, 10, kGreen}}},
      {"FadeScrollLeft", 0, {{10, 10, kRed}, {40, 10, kBlue}}},
      {"FadeScrollLeft", 999, {{10, 10, kGreen}, {40, 10, kGreen}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " t " + std::to_string(c.t));
    ASSERT_EQ(selectTransition(c.name), 1);
    std::vector<uint32_t> f = drawEffectFrame(runNamedTransition, c.t, 1000, 0);
    ASSERT_FALSE(f.empty());
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(at(f, p.x, p.y), p.colour, 2)) << p.x << "," << p.y << " " << std::hex << at(f, p.x, p.y);
  }
  EXPECT_TRUE(g_vecRendererMessages.empty());
}

// src over dst as the device blends a quad: every channel, alpha too, by the source's alpha.
uint32_t blendOver(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = shift == 24 ? a : (src >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

TEST_F(ScreenEffects, FadeScrollDrawsTheOldSceneAsAQuadOverTheTarget) {
  startScreen();
  // Old scene: half transparent on the left, opaque on the right; new scene off the screen at t 0.
  makeScenes([](int x, int) { return x < 32 ? 0x80FFFFFFu : 0xFF2060A0u; }, solid(kGreen));
  ASSERT_EQ(selectTransition("FadeScrollRight"), 1);
  // The screen's render texture has the back buffer's format, whose alpha reads as opaque: a
  // render texture with alpha keeps the scene's own, so the pass shows how it lays the scene down.
  Texture* withAlpha = nullptr;
  Surface* withAlphaSurface = nullptr;
  ASSERT_EQ(g_pD3DDevice->createTexture(static_cast<uint32_t>(g_nScreenWidth), static_cast<uint32_t>(g_nScreenHeight), 1,
                                        USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &withAlpha, nullptr),
            kOk);
  ASSERT_EQ(withAlpha->getSurfaceLevel(0, &withAlphaSurface), kOk);
  Texture* const screenTexture = g_pRenderTexture;
  Surface* const screenSurface = g_pRenderSurface;
  g_pRenderTexture = withAlpha;
  g_pRenderSurface = withAlphaSurface;
  // The old scene as the pass draws it into the render texture (over what that held before).
  g_pD3DDevice->setRenderTarget(0, g_pRenderSurface);
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
  drawScene(0, &g_pRenderSurface);
  const std::vector<uint32_t> old = readSurface(g_pRenderSurface);
  g_pD3DDevice->setRenderTarget(0, g_pRenderSurface);
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
  // At t 0 both quads of the old scene lie on the screen at full opacity, over the frame's opaque
  // black: where the scene is not opaque the black shows through both.
  const std::vector<uint32_t> f = drawEffectFrame(runNamedTransition, 0, 1000, 0);
  g_pRenderTexture = screenTexture;
  g_pRenderSurface = screenSurface;
  withAlphaSurface->release();
  withAlpha->release();
  ASSERT_FALSE(old.empty());
  ASSERT_FALSE(f.empty());
  for (int x : {5, 20, 40, 60}) {
    SCOPED_TRACE(x);
    const uint32_t o = old[static_cast<size_t>(10 * g_nScreenWidth + x)];
    const uint32_t want = blendOver(o, blendOver(o, kBlack));
    EXPECT_TRUE(near(at(f, x, 10), want, 2)) << std::hex << at(f, x, 10) << " for " << want << " from " << o;
    if (x < 32) {
      ASSERT_LT(o >> 24, 0xF0u) << "the scene must not be opaque here";
      // A copy of the scene in place of the first quad would leave no black under it.
      EXPECT_FALSE(near(at(f, x, 10), blendOver(o, o), 4)) << std::hex << at(f, x, 10);
    }
  }
}

TEST_F(ScreenEffects, AlphaQuadHoldsItsOpacityInsideTheByte) {
  startScreen();
  makeScenes(solid(kRed), solid(kGreen));
  registerTransitions();
  struct Case {
    int alpha;
    uint32_t colour;
  } cases[] = {{255, kGreen}, {0, kRed}, {260, kGreen}, {-5, kRed}, {128, 0xFF7F8000u}};
  for (const Case& c : cases) {
    g_pD3DDevice->setRenderTarget(0, g_pRenderSurface);
    drawScene(1, &g_pRenderSurface);
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    drawScene(0, &g_pRenderTarget);
    drawAlphaQuad(0, 0, c.alpha);
    std::vector<uint32_t> f = targetPixels();
    EXPECT_TRUE(near(at(f, 20, 20), c.colour, 2)) << c.alpha << " " << std::hex << at(f, 20, 20);
  }
}

}  // namespace
