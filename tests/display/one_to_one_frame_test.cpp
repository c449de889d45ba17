// A window at the game's own size: every scaling setting draws the scene straight into a back buffer
// of the client area's size and shows the same picture as the scaling pass did; the back buffer
// follows the client area as the player resizes the window, without a device reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/effect_loop.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/plugin_library.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "savedata/settings_store.h"
#include "scene_fixture.h"
#include "support/surface_readback.h"
#include "sprite/sprite_object.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

using namespace scene;

constexpr int kGameW = 64, kGameH = 48;  // the game screen and the window's client area
constexpr int kDesktopW = 128, kDesktopH = 96;  // the desktop

uint32_t oldScene(int x, int y) { return 0xFF000000u | static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | 0x30); }
uint32_t newScene(int x, int y) { return 0xFF000000u | static_cast<uint32_t>((y * 5) << 16 | 0x60 << 8 | (x * 4)); }
uint32_t spotPixel(int x, int y) { return ((x + y) % 3 ? 0xFFF0E010u : 0x80102040u); }

// The picture the window shows after the last frame.
std::vector<uint32_t> shownPicture() { return readShownWindow(g_pD3DDevice, kGameW, kGameH); }

class OneToOneFrame : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_nDisplayWidth = kDesktopW;
    g_nDisplayHeight = kDesktopH;
    openWindow(kGameW, kGameH);
  }

  // An old and a new full-screen scene, and in front of them a turned, half-transparent, enlarged
  // sprite at a fractional place (filtered edges).
  static void makeScene() {
    makeScenes(oldScene, newScene);
    Sprite* spot = makeImage(2, 0, 20, 12, spotPixel, 30.5f, 20.25f);
    spot->rotZ = 30.0f;
    spot->alpha = 160;
    spot->scaleW = 1.5f;
    spot->dirty = 1;
    place(2, 0, -1);
  }

  struct Frames {
    std::vector<std::vector<uint32_t>> pictures;
    uint64_t plainFrameDraws = 0;  // GL draw calls of the plain frame
  };

  // The plain scene, the fade half way and the mosaic at a quarter, as the window shows them.
  static Frames drawFrames() {
    Frames f;
    const uint64_t before = g_pD3DDevice->drawCounts().glDraws;
    EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    f.plainFrameDraws = g_pD3DDevice->drawCounts().glDraws - before;
    f.pictures.push_back(shownPicture());
    EXPECT_EQ(g_pfnDrawFrame(1, 500, 1000, 0), 1);
    f.pictures.push_back(shownPicture());
    g_nEffectParam = 15;
    EXPECT_EQ(g_pfnDrawFrame(4, 250, 1000, 0), 1);
    f.pictures.push_back(shownPicture());
    g_nEffectParam = 0;
    for (ColorVertex& v : g_vtxColorQuad) v.color = 0xFFFFFFFFu;
    updateScreenQuads();
    return f;
  }

  // The way the frame went before: the scene into the screen texture, then the plain scaling pass
  // copying it 1:1 into a back buffer of the desktop's size.
  static void useTheScalingPass() {
    ASSERT_EQ(g_pD3DDevice->setBackBufferSize(kDesktopW, kDesktopH), kOk);
    g_d3dpp.backBufferWidth = kDesktopW;
    g_d3dpp.backBufferHeight = kDesktopH;
    g_pRenderTarget = g_pBackSurface;
    g_pScaleSrc = g_pPresentDest = nullptr;
    g_pScaleDest = g_pPresentSrc = &g_rcWindowDest;
    selectPlainScaling();
  }
};

}  // namespace

TEST_F(OneToOneFrame, EveryScalingSettingDrawsStraightAndShowsThePictureOfTheScalingPass) {
  g_nInterpolation = 0;
  startScreen();
  makeScene();
  const Frames driver = drawFrames();
  ASSERT_EQ(driver.pictures.size(), 3u);
  for (const std::vector<uint32_t>& p : driver.pictures) ASSERT_EQ(p.size(), static_cast<size_t>(kGameW) * kGameH);
  EXPECT_NE(driver.pictures[0], driver.pictures[1]);
  EXPECT_NE(driver.pictures[1], driver.pictures[2]);

  for (int interpolation = 1; interpolation <= 7; ++interpolation) {
    SCOPED_TRACE(interpolation);
    g_nInterpolation = interpolation;
    setClientSize(kGameW, kGameH);
    EXPECT_EQ(g_pfnDrawFrame, drawFrameDirect);
    EXPECT_EQ(g_pRenderTarget, g_pBackBuffer);
    EXPECT_EQ(g_pBackBuffer->width(), static_cast<uint32_t>(kGameW));
    EXPECT_EQ(g_pBackBuffer->height(), static_cast<uint32_t>(kGameH));
    EXPECT_EQ(g_d3dpp.backBufferWidth, static_cast<uint32_t>(kGameW));
    const Frames straight = drawFrames();

    useTheScalingPass();
    const Frames scaled = drawFrames();
    for (size_t i = 0; i < scaled.pictures.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(straight.pictures[i], scaled.pictures[i]) << "the picture of the scaling pass, pixel for pixel";
      EXPECT_EQ(straight.pictures[i], driver.pictures[i]) << "the picture of Interpolation 0";
      if (straight.pictures[i] != scaled.pictures[i]) {
        dump("one_to_one_straight", straight.pictures[i], kGameW, kGameH);
        dump("one_to_one_scaled", scaled.pictures[i], kGameW, kGameH);
      }
    }
    EXPECT_EQ(straight.plainFrameDraws + 1, scaled.plainFrameDraws) << "one pass less";
  }
}

TEST_F(OneToOneFrame, TheBackBufferFollowsTheClientAreaWithoutAReset) {
  static int lost = 0, reset = 0;
  lost = reset = 0;
  g_vecPluginLibrary.push_back({nullptr, [] { ++reset; }, [] { ++lost; }});
  g_nInterpolation = 2;
  startScreen();
  makeScene();
  ASSERT_EQ(reset, 1);
  EXPECT_EQ(g_pfnDrawFrame, drawFrameDirect);
  EXPECT_EQ(g_d3dpp.backBufferWidth, static_cast<uint32_t>(kGameW)) << "not the desktop's size";
  Texture* const mask = g_pMaskTexture;
  Texture* const renderTexture = g_pRenderTexture;

  struct Step {
    const char* name;
    int interpolation, clientW, clientH;
    DrawFrameFn callback;
  } steps[] = {
      {"dragged to twice the size", 2, 128, 96, drawFrameStretch},
      {"a bicubic window", 6, 128, 96, drawFrameBiCubic},
      {"shrunk, still scaled", 2, 100, 75, drawFrameStretch},
      {"larger than the desktop", 2, 200, 150, drawFrameStretch},
      {"back at the game's size", 2, kGameW, kGameH, drawFrameDirect},
      {"the game's width, another height", 3, kGameW, 40, drawFrameStretch},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    g_nInterpolation = s.interpolation;
    setClientSize(s.clientW, s.clientH);
    EXPECT_EQ(g_pfnDrawFrame, s.callback);
    EXPECT_EQ(g_pRenderTarget, s.callback == drawFrameDirect ? g_pBackBuffer : g_pBackSurface);
    EXPECT_EQ(g_pBackBuffer->width(), static_cast<uint32_t>(s.clientW));
    EXPECT_EQ(g_pBackBuffer->height(), static_cast<uint32_t>(s.clientH));
    EXPECT_EQ(g_d3dpp.backBufferWidth, static_cast<uint32_t>(s.clientW));
    EXPECT_EQ(g_d3dpp.backBufferHeight, static_cast<uint32_t>(s.clientH));
    // The screen objects and the plug-ins' state stay; the whole client area gets the picture.
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(g_pMaskTexture, mask);
    EXPECT_EQ(g_pRenderTexture, renderTexture);
    EXPECT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    const std::vector<uint32_t> back = readSurface(g_pBackBuffer);
    ASSERT_EQ(back.size(), static_cast<size_t>(s.clientW) * s.clientH);
    EXPECT_TRUE(near(back.front(), oldScene(0, 0), 12)) << std::hex << back.front();
    EXPECT_TRUE(near(back.back(), oldScene(kGameW - 1, kGameH - 1), 12)) << std::hex << back.back();
  }
  // The screen-mode code asks for the size the window has: nothing to reset.
  g_nInterpolation = 2;
  setClientSize(kGameW, kGameH);
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(reset, 1);
  EXPECT_EQ(g_pfnDrawFrame, drawFrameDirect);

  // Full screen: the display is presented, its size takes a reset as before.
  g_nFullScreen = 1;
  g_nFullMode = FULLMODE_NORMAL;
  g_rcFullSrc[FULLMODE_NORMAL] = RECT{0, 0, kGameW, kGameH};
  g_rcFullDest[FULLMODE_NORMAL] = RECT{0, 0, kDesktopW, kDesktopH};
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(reset, 2);
  EXPECT_EQ(g_d3dpp.backBufferWidth, static_cast<uint32_t>(kDesktopW));
  EXPECT_EQ(g_pfnDrawFrame, drawFrameStretch);
  // A display of the game's own size needs no pass either.
  g_nDisplayWidth = kGameW;
  g_nDisplayHeight = kGameH;
  g_rcFullDest[FULLMODE_NORMAL] = RECT{0, 0, kGameW, kGameH};
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(g_d3dpp.backBufferWidth, static_cast<uint32_t>(kGameW));
  EXPECT_EQ(g_pfnDrawFrame, drawFrameDirect);
  EXPECT_EQ(g_pRenderTarget, g_pBackBuffer);
  // Back to the window at the game's size.
  g_nFullScreen = 0;
  ASSERT_EQ(resizeBackBuffer(1), 1);
  EXPECT_EQ(g_pfnDrawFrame, drawFrameDirect);
  EXPECT_EQ(lost + 1, reset);
  g_vecPluginLibrary.clear();
}
