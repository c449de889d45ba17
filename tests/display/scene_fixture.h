// Scenes for the drawing and effect tests: in-memory sprites placed in the screen's draw tree, the
// pixels read back from a frame, and a started renderer with an old and a new scene and a
// settable clock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/renderer_device.h"
#include "renderer_fixture.h"

struct Sprite;

namespace scene {

using PixelFn = std::function<uint32_t(int x, int y)>;
PixelFn solid(uint32_t colour);
// Colours within tolerance per channel (alpha ignored).
bool near(uint32_t a, uint32_t b, int tolerance);
// The game screen, the display, the window and the base size all w x h.
void setScreen(int w, int h);
// Every sprite buffer, slot and layer gone.
void resetSprites();
// An image sprite of the pixels in one buffer of slot n, centred on (x, y); not placed yet.
Sprite* makeImage(int n, int buffer, int w, int h, const PixelFn& pixel, float x, float y);
// The slot's draw order and group, linked into that group's draw tree.
void place(int n, int group, int order);
// Pixel (x, y) of a frame of the game screen's width, opaque.
uint32_t at(const std::vector<uint32_t>& frame, int x, int y);

}  // namespace scene

class SceneTest : public RendererTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the renderer on the screen set (64 x 48 unless set before).
  void startScreen();
  // A full-screen sprite in slot 1: oldScene in the current buffer, newScene pending.
  static void makeScenes(const scene::PixelFn& oldScene, const scene::PixelFn& newScene);

  // Runs one frame of the effect draw function into the frame's target and reads it back.
  std::vector<uint32_t> drawEffectFrame(int (*draw)(unsigned, unsigned, int), unsigned elapsed,
                                        unsigned duration, int param);
  std::vector<uint32_t> targetPixels() { return readSurface(g_pRenderTarget); }

  // The clock getTime() reads; every reading advances it by s_step.
  static uint32_t s_now;
  static uint32_t s_step;
};
