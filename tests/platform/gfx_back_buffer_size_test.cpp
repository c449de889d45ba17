// The back buffer following a window's client area without a reset, and what Present writes into
// the window around the picture.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx_fixture.h"
#include "support/surface_readback.h"

using namespace gfx;

namespace {

// Gives each texel of a picture up to 16 by 16 a colour of its own, so a shifted or scaled copy
// shows. Red is x * 16, green y * 16, blue (x + y) * 8: texel (8, 8) is 0xFF808080, and at 15 each
// channel reaches 240. From 32 on, x + y would spill blue into green.
uint32_t tilePixel(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 16) << 16 | (y * 16) << 8 | ((x + y) * 8));
}

std::vector<uint32_t> tiles(int side) {
  std::vector<uint32_t> px(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) px[static_cast<size_t>(y) * side + x] = tilePixel(x, y);
  return px;
}

// Stage 0 passes the texel's colour and alpha through unchanged and blending is off, so what is
// drawn can be compared with tilePixel() bit for bit.
void copyStages(Device* d) {
  d->setRenderState(RS_ALPHABLENDENABLE, 0);
  d->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  d->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
  d->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
}

}  // namespace

class BackBufferSize : public GfxTest {
 protected:
  // The window as the last Present left it.
  std::vector<uint32_t> shownWindow() { return readShownWindow(device_, kWindowW, kWindowH); }
};

TEST_F(BackBufferSize, ANewSizeKeepsEveryOtherObjectAndReference) {
  Texture* picture = makeTexture(16, 16, tiles(16));
  Texture* target = makeTarget(8, 8);
  Surface* targetSurface = nullptr;
  ASSERT_EQ(target->getSurfaceLevel(0, &targetSurface), kOk);
  ASSERT_EQ(device_->setRenderTarget(0, targetSurface), kOk);
  // The second target gets a colour that is neither the white nor the black used for the back
  // buffer, so a mix-up of the two shows after the resize.
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF123456u, 1.0f, 0);
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  ASSERT_EQ(device_->setRenderTarget(0, back), kOk);
  // White beforehand, so the black found after the resize can't be left over from this clear.
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  const int objects = device_->liveDefaultPoolObjects();

  // The pointer in back is not fetched again: the same surface object has to report the new size
  // and stay bound as the render target.
  ASSERT_EQ(device_->setBackBufferSize(100, 80), kOk);
  EXPECT_EQ(back->width(), 100u);
  EXPECT_EQ(back->height(), 80u);
  EXPECT_EQ(device_->presentParameters().backBufferWidth, 100u);
  EXPECT_EQ(device_->presentParameters().backBufferHeight, 80u);
  EXPECT_EQ(device_->liveDefaultPoolObjects(), objects);
  EXPECT_EQ(readBack(targetSurface), std::vector<uint32_t>(64, 0xFF123456u)) << "another target keeps its pixels";
  EXPECT_EQ(readBack(back), std::vector<uint32_t>(100 * 80, 0xFF000000u)) << "the resized back buffer starts black";

  // Still the render target: a quad over the new size fills it exactly, the picture's corners at its corners.
  copyStages(device_);
  device_->setTexture(0, picture);
  drawQuad(device_, 0, 0, 100, 80);
  const std::vector<uint32_t> drawn = readBack(back);
  ASSERT_EQ(drawn.size(), 100u * 80u);
  EXPECT_EQ(drawn[0], tilePixel(0, 0));
  // The last pixel, (99, 79), falls at 99 * 16 / 100 = 15.84 across and 79 * 16 / 80 = 15.8 down,
  // so in texel (15, 15). Pixel (50, 40) below is halfway, in texel (8, 8).
  EXPECT_EQ(drawn[79 * 100 + 99], tilePixel(15, 15));
  EXPECT_EQ(drawn[40 * 100 + 50], tilePixel(8, 8));

  // The same size again changes nothing; sizes the device cannot hold are refused and change nothing.
  EXPECT_EQ(device_->setBackBufferSize(100, 80), kOk);
  EXPECT_EQ(readBack(back), drawn);
  EXPECT_EQ(device_->setBackBufferSize(0, 80), kErrInvalidCall);
  EXPECT_EQ(device_->setBackBufferSize(100, 1u << 20), kErrInvalidCall);
  EXPECT_EQ(back->width(), 100u);

  // Presented 1:1 into the window's corner, the rest of the window black.
  const Rect corner{0, 0, 100, 80};
  // The destination has the back buffer's own size, so nothing is scaled and the pixels compare
  // exactly.
  ASSERT_EQ(device_->present(nullptr, &corner, nullptr, nullptr), kOk);
  const std::vector<uint32_t> shown = shownWindow();
  ASSERT_EQ(shown.size(), static_cast<size_t>(kWindowW) * kWindowH);
  int wrong = 0;
  for (int y = 0; y < kWindowH; ++y)
    for (int x = 0; x < kWindowW; ++x) {
      const uint32_t want = x < 100 && y < 80 ? drawn[static_cast<size_t>(y) * 100 + x] : 0xFF000000u;
      wrong += shown[static_cast<size_t>(y) * kWindowW + x] != want;
    }
  EXPECT_EQ(wrong, 0);

  // A lost device takes no new size; its reset does, as before.
  device_->provokeLost();
  EXPECT_EQ(device_->setBackBufferSize(64, 48), kErrDeviceLost);
  // The references to the back buffer and the extra target are given up before reset(), while
  // picture is held across it. The back buffer is then fetched anew.
  back->release();
  targetSurface->release();
  target->release();
  PresentParameters pp = device_->presentParameters();
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 48;
  EXPECT_EQ(device_->reset(&pp), kOk);
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  EXPECT_EQ(back->width(), 64u);
  back->release();
  picture->release();
}

TEST_F(BackBufferSize, AMultisampledBackBufferKeepsItsSamples) {
  PresentParameters pp = device_->presentParameters();
  pp.multiSampleType = 4;
  ASSERT_EQ(device_->reset(&pp), kOk);
  ASSERT_EQ(device_->presentParameters().multiSampleType, 4u) << "the software renderer offers 4 samples";
  ASSERT_EQ(device_->setBackBufferSize(90, 70), kOk);
  EXPECT_EQ(device_->presentParameters().multiSampleType, 4u);
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  ASSERT_EQ(device_->setRenderTarget(0, back), kOk);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
  device_->setTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
  device_->setTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
  device_->setTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
  // The layout has to match the vertex format set below: four floats of position, then the colour,
  // 20 bytes a vertex.
  struct DiffuseVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
  };
  // No edge is horizontal or vertical, so all three cross pixels partly.
  const DiffuseVertex v[3] = {{2, 2, 0, 1, 0xFFFFFFFFu}, {88, 10, 0, 1, 0xFFFFFFFFu}, {6, 68, 0, 1, 0xFFFFFFFFu}};
  device_->setFVF(FVF_XYZRHW | FVF_DIFFUSE);
  ASSERT_EQ(device_->drawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(DiffuseVertex)), kOk);
  const std::vector<uint32_t> px = readBack(back);
  ASSERT_EQ(px.size(), 90u * 70u);
  int blended = 0;
  // White on black leaves red at 0 or 255 unless only some of a pixel's samples are covered; two
  // of four give about half. With one sample a pixel the count would be 0.
  for (uint32_t p : px) blended += ((p >> 16) & 0xFF) != 0 && ((p >> 16) & 0xFF) != 0xFF;
  EXPECT_GT(blended, 20) << "the slanted edges are smoothed at the new size";
  back->release();
}

TEST_F(BackBufferSize, PresentLeavesNoPixelOfTheWindowUnwritten) {
  Surface* back = nullptr;
  ASSERT_EQ(device_->getBackBuffer(0, 0, 0, &back), kOk);
  ASSERT_EQ(device_->setRenderTarget(0, back), kOk);
  device_->clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  const uint32_t background[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u};
  struct Case {
    const char* name;
    Rect dest;
    bool background;
  } cases[] = {
      {"centred", {40, 30, 140, 110}, false},
      {"touching the left and top", {0, 0, 100, 80}, false},
      {"touching the right and bottom", {220, 160, 320, 240}, false},
      {"running off the window", {-50, -20, 50, 60}, false},
      {"over a background", {40, 30, 140, 110}, true},
  };
  // Each destination below is also 100 by 80, so the picture is moved but not scaled.
  const Rect source{0, 0, 100, 80};
  // The cases share one window, so a pixel left unwritten could still show the case before: (120,
  // 100) is white in the first and must be black in the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->setPresentBackground(c.background ? background : nullptr, 2, 2);
    ASSERT_EQ(device_->present(&source, &c.dest, nullptr, nullptr), kOk);
    const std::vector<uint32_t> shown = shownWindow();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWindowW) * kWindowH);
    int wrong = 0;
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const bool inside = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
        // The 2 by 2 pattern repeats from the window's corner, not the picture's: pixel (3, 2)
        // takes entry 0 * 2 + 1, blue.
        uint32_t want = c.background ? background[(y % 2) * 2 + x % 2] : 0xFF000000u;
        if (inside) want = 0xFFFFFFFFu;
        wrong += shown[static_cast<size_t>(y) * kWindowW + x] != want;
      }
    EXPECT_EQ(wrong, 0);
  }
  device_->setPresentBackground(nullptr, 0, 0);
  back->release();
}
