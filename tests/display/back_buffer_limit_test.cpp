// A client area (or a display) larger than the back buffer can be, held to the texture limit: the
// scaling pass draws the whole scene into what the back buffer holds and Present stretches that
// over the whole window, so no edge of the window is left unwritten.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame.h"
#include "display/interpolation.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "savedata/settings_store.h"
#include "scene_fixture.h"
#include "support/surface_readback.h"

using namespace gfx;

namespace {

using namespace scene;

constexpr int kClientW = 128, kClientH = 96;  // the window, and the display
constexpr int kLimitW = 100, kLimitH = 72;    // the largest texture

uint32_t gradient(int x, int y) { return 0xFF000000u | static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | 0x80); }

class BackBufferLimit : public SceneTest {};

}  // namespace

TEST_F(BackBufferLimit, TheWholeSceneFillsTheWholeWindow) {
  struct Case {
    const char* what;
    int interpolation, fullScreen, fullMode;
  } cases[] = {
      {"a bilinear window", 2, 0, 3},
      {"a bicubic window", 6, 0, 3},
      {"full screen stretched", 2, 1, 1},
  };
  g_nDisplayWidth = kClientW;
  g_nDisplayHeight = kClientH;
  openWindow(kClientW, kClientH);
  g_nInterpolation = 2;
  startScreen();
  makeScenes(gradient, gradient);
  const int W = g_nScreenWidth, H = g_nScreenHeight;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_nInterpolation = c.interpolation;
    g_nFullScreen = c.fullScreen;
    g_nFullMode = c.fullMode;
    g_nMaxTextureWidth = kLimitW;
    g_nMaxTextureHeight = kLimitH;
    // Full screen stretched over the display (the window is the display here).
    g_rcFullSrc[1] = {0, 0, W, H};
    g_rcFullDest[1] = {0, 0, kClientW, kClientH};
    ASSERT_EQ(resizeBackBuffer(1), 1);
    setClientSize(kClientW, kClientH);
    ASSERT_EQ(g_pBackBuffer->width(), static_cast<uint32_t>(kLimitW)) << "held to the texture limit";
    ASSERT_EQ(g_pBackBuffer->height(), static_cast<uint32_t>(kLimitH));
    ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1);
    const std::vector<uint32_t> shown = readShownWindow(g_pD3DDevice, kClientW, kClientH);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kClientW) * kClientH);
    // The scene's corners at the window's corners, its middle in the middle.
    struct Spot {
      int wx, wy, sx, sy;
    } spots[] = {{0, 0, 0, 0},
                 {kClientW - 1, 0, W - 1, 0},
                 {0, kClientH - 1, 0, H - 1},
                 {kClientW - 1, kClientH - 1, W - 1, H - 1},
                 {kClientW / 2, kClientH / 2, W / 2, H / 2}};
    for (const Spot& s : spots) {
      const uint32_t px = shown[static_cast<size_t>(s.wy) * kClientW + s.wx];
      EXPECT_TRUE(near(px, gradient(s.sx, s.sy), 24))
          << "window " << s.wx << "," << s.wy << ": " << std::hex << px << " for " << gradient(s.sx, s.sy);
    }
    if (HasFailure()) {
      dump("back_buffer_limit", shown, kClientW, kClientH);
      return;
    }
  }
}
