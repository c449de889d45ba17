// The save thumbnail: the render target read back (and cut to 16:9 from the top), and the
// screen's image sprites composed again onto black when no read-back is possible.
#include <gtest/gtest.h>

#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "image/image.h"
#include "savedata/save_state.h"
#include "slot_fixture.h"

namespace {

uint32_t pixelAt(const Image* image, int x, int y) { return image->pixels[y * image->width + x]; }

}  // namespace

TEST_F(SlotTest, SixteenByNineCutOfAFourByThreeScreenKeepsTheTop) {
  ASSERT_FALSE(gfx::failed(g_pD3DDevice->setRenderTarget(0, g_pRenderTarget)));
  g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  gfx::Rect top{0, 0, 64, 36};
  g_pD3DDevice->clear(1, &top, gfx::CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);

  ASSERT_EQ(makeScreenShot(64, 36, 1), 1);
  ASSERT_NE(g_pScreenShot, nullptr);
  EXPECT_EQ(g_pScreenShot->width, 64);
  EXPECT_EQ(g_pScreenShot->height, 36);
  EXPECT_EQ(pixelAt(g_pScreenShot, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(g_pScreenShot, 63, 35), 0xFFFF0000u);

  // Uncut and halved: the bottom quarter shows the blue part.
  ASSERT_EQ(makeScreenShot(32, 24, 0), 1);
  EXPECT_EQ(g_pScreenShot->height, 24);
  EXPECT_EQ(pixelAt(g_pScreenShot, 5, 2), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(g_pScreenShot, 5, 23), 0xFF0000FFu);
}

TEST_F(SlotTest, WithoutReadBackTheScreenSpritesAreComposedOnBlack) {
  writePicture("red.png", 8, 8, 0xFFFF0000u);
  writePicture("green.png", 4, 4, 0xFF00FF00u);
  ASSERT_EQ(sp(1, "red.png"), 1);
  ASSERT_EQ(sp(2, "green.png"), 1);
  ASSERT_EQ(sp(3, "green.png"), 1);
  ASSERT_EQ(sp(4, "green.png"), 1);
  commitSprite();
  front(1)->x = 20.0f;
  front(1)->y = 10.7f;
  front(2)->x = 40.0f;
  front(2)->y = 30.0f;
  front(2)->anchorX = front(2)->anchorY = 0;
  front(3)->attributes = 1;  // message layer: not in the thumbnail
  front(3)->x = front(3)->y = 2.0f;
  front(4)->alpha = 0;
  front(4)->x = 60.0f;
  front(4)->y = 40.0f;

  g_nRestoreMode = 1;  // replaying: nothing on the screen is current
  ASSERT_EQ(makeScreenShot(64, 48, 0), 1);
  const Image* shot = g_pScreenShot;
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(pixelAt(shot, 0, 0), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 63, 47), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 2, 2), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 60, 40), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 16, 6), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(shot, 23, 13), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(shot, 24, 13), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 15, 6), 0xFF000000u);
  EXPECT_EQ(pixelAt(shot, 40, 30), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(shot, 43, 33), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(shot, 44, 33), 0xFF000000u);

  // The 16:9 cut of the base size.
  ASSERT_EQ(makeScreenShot(64, 36, 1), 1);
  EXPECT_EQ(g_pScreenShot->height, 36);
  EXPECT_EQ(pixelAt(g_pScreenShot, 16, 6), 0xFFFF0000u);
}

// Two overlapping sprites: the composed thumbnail puts the lower number in front, as the renderer
// draws the screen.
TEST_F(SlotTest, ComposedThumbnailStacksSpritesAsTheRendererDraws) {
  writePicture("red.png", 16, 16, 0xFFFF0000u);
  writePicture("green.png", 16, 16, 0xFF00FF00u);
  ASSERT_EQ(sp(1, "red.png"), 1);
  ASSERT_EQ(sp(2, "green.png"), 1);
  commitSprite();
  front(1)->x = 24.0f;  // x 16..31
  front(1)->y = 24.0f;
  front(2)->x = 32.0f;  // x 24..39: the two overlap in x 24..31
  front(2)->y = 24.0f;

  g_fHalfScreenWidth = 32.0f;  // the renderer's view of the 64 x 48 screen
  g_fHalfScreenHeight = 24.0f;
  g_fScreenAspectRatio = 64.0f / 48.0f;
  ASSERT_FALSE(gfx::failed(g_pD3DDevice->setRenderTarget(0, g_pRenderTarget)));
  g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  drawScene(0, &g_pRenderTarget);
  g_nRestoreMode = 0;
  ASSERT_EQ(makeScreenShot(64, 48, 0), 1);
  const uint32_t drawn = pixelAt(g_pScreenShot, 28, 24);
  EXPECT_EQ(pixelAt(g_pScreenShot, 20, 24), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(g_pScreenShot, 36, 24), 0xFF00FF00u);

  g_nRestoreMode = 1;
  ASSERT_EQ(makeScreenShot(64, 48, 0), 1);
  EXPECT_EQ(pixelAt(g_pScreenShot, 28, 24), 0xFFFF0000u) << "sprite 1 is in front of sprite 2";
  EXPECT_EQ(pixelAt(g_pScreenShot, 28, 24), drawn);
  EXPECT_EQ(pixelAt(g_pScreenShot, 36, 24), 0xFF00FF00u);
}
