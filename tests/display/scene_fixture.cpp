// Shared scenes of the drawing and effect tests.
#include "scene_fixture.h"

#include <cstdlib>
#include <cstring>

#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/screen_effects.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/blend.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace scene {

// Builds small in-memory scenes and draws single effect frames whose pixels can be compared with
// exact expectations. A pixel function fills a sprite, place() links it into the draw tree, and
// drawEffectFrame() renders and reads back the target. SceneTest adds a clock that moves only as
// s_step says and a 64 x 48 screen, and its TearDown clears the sprites before the renderer goes.
PixelFn solid(uint32_t colour) {
  return [colour](int, int) { return colour; };
}

// Shifts 0, 8 and 16 cover the colour channels. With tolerance 2, 0xFF807F00 and 0xFF7F8000 are
// near, since two channels differ by 1.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

void setScreen(int w, int h) {
  g_nScreenWidth = g_nDisplayWidth = g_nWindowWidth = g_nBaseWidth = w;
  g_nScreenHeight = g_nDisplayHeight = g_nWindowHeight = g_nBaseHeight = h;
  g_fHalfScreenWidth = static_cast<float>(w / 2);
  g_fHalfScreenHeight = static_cast<float>(h / 2);
  g_fScreenAspectRatio = static_cast<float>(w) / static_cast<float>(h);
  g_fResolutionScale = 1.0f;
}

void resetSprites() {
  for (Sprite*& s : g_apSprite) destroySprite(&s);
  for (SpriteSlot& slot : g_aSpriteSlot) std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  clearSpriteLayers();
}

Sprite* makeImage(int n, int buffer, int w, int h, const PixelFn& pixel, float x, float y) {
  auto* px = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) px[j * w + i] = pixel(i, j);
  Sprite** s = spriteBuffer(n, buffer);
  const int scaleMode = 1;
  const uint32_t attributes = 0;
  EXPECT_EQ(buildSprite(s, px, &w, &h, 0, &scaleMode, &attributes), 1);
  // Comes before x and y are written, so the given position stands whatever the reset puts there.
  resetSpriteProperty(s, 0);
  (*s)->x = x;
  (*s)->y = y;
  return *s;
}

// Both buffers get the group, so a pending image stays in it after the change. An empty buffer is
// skipped.
void place(int n, int group, int order) {
  g_aSpriteSlot[n].drawOrder = order;
  if (*spriteBuffer(n, 0)) (*spriteBuffer(n, 0))->group = group;
  if (*spriteBuffer(n, 1)) (*spriteBuffer(n, 1))->group = group;
  linkSpriteLayer(n, group, order);
}

// Row times screen width plus column: (60, 40) at width 64 is index 2620. The alpha is forced to
// 255 to compare with opaque colours.
uint32_t at(const std::vector<uint32_t>& frame, int x, int y) {
  return frame[static_cast<size_t>(y) * g_nScreenWidth + x] | 0xFF000000u;
}

}  // namespace scene

uint32_t SceneTest::s_now = 0;
uint32_t SceneTest::s_step = 0;

namespace {
uint32_t (*s_savedClock)() = nullptr;
}  // namespace

void SceneTest::SetUp() {
  RendererTest::SetUp();
  initImageTables();  // the rule ramps, as the program's start-up builds them
  resetEffectTables();
  scene::resetSprites();
  g_nWindowVisible = 0;
  g_nEffectSkip = 0;
  g_nEffectParam = 0;
  s_now = 1000;
  s_step = 0;
  s_savedClock = g_pfnGetTime;
  // Returns the time before advancing it: a step of 5 gives 1000, then 1005, and a step of 0 holds
  // the clock still.
  g_pfnGetTime = [] {
    uint32_t t = s_now;
    s_now += s_step;
    return t;
  };
  // Replaces the base class's 128 x 96 window size, so frames are not scaled.
  scene::setScreen(64, 48);
}

void SceneTest::TearDown() {
  scene::resetSprites();
  resetEffectTables();
  g_nEffectParam = 0;
  g_pfnGetTime = s_savedClock;
  RendererTest::TearDown();
}

void SceneTest::startScreen() {
  ASSERT_EQ(start(), 1);
  updateScreenQuads();
}

void SceneTest::makeScenes(const scene::PixelFn& oldScene, const scene::PixelFn& newScene) {
  const int w = g_nScreenWidth, h = g_nScreenHeight;
  scene::makeImage(1, 0, w, h, oldScene, static_cast<float>(w / 2), static_cast<float>(h / 2));
  scene::makeImage(1, 1, w, h, newScene, static_cast<float>(w / 2), static_cast<float>(h / 2));
  scene::place(1, 0, 0);
  // Marks the image in buffer 1 as a pending change, which is what gives the effects a new scene.
  g_aSpriteSlot[1].changeFlags = kChangeImage;
}

std::vector<uint32_t> SceneTest::drawEffectFrame(int (*draw)(unsigned, unsigned, int), unsigned elapsed,
                                                 unsigned duration, int param) {
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  // Opaque black lies under the effect, so places it leaves undrawn do not show an earlier frame.
  g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  EXPECT_EQ(draw(elapsed, duration, param), 1);
  return readSurface(g_pRenderTarget);
}
