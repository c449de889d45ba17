// Sprites showing one picture share its textures: which loads share, a sprite whose pixels change
// gets its own while the others keep showing the picture, and the picture goes with its last user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "slot_fixture.h"
#include "sprite/shared_pictures.h"
#include "support/surface_readback.h"

namespace {

class SharedPictureTest : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    writePicture("a.png", 8, 6, 0xFF102030u, true);
    writePicture("b.png", 8, 6, 0xFF405060u, true);
  }
  // Shows sprite n at (x, y) (left/top anchored).
  static void place(int n, float x, float y) {
    for (int b = 0; b < 2; ++b) {
      Sprite* s = *spriteBuffer(n, b);
      if (!s) continue;
      setSpritePosition(spriteBuffer(n, b), 0, 0);
      s->x = x;
      s->y = y;
    }
  }
  static std::vector<uint32_t> frame() {
    g_fHalfScreenWidth = 32.0f;  // the renderer's view of the 64 x 48 screen
    g_fHalfScreenHeight = 24.0f;
    g_fScreenAspectRatio = 64.0f / 48.0f;
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    drawScene(0, &g_pRenderTarget);
    return readRenderSurface(g_pRenderTarget);
  }
  // The picture's pixel (x, y) as a.png or b.png holds it (writePicture's ramp).
  static uint32_t pictureAt(uint32_t colour, int x, int y) { return colour + static_cast<uint32_t>(x + y * 8); }
};

}  // namespace

// Which loads show one texture: only the same file, with the same cell grid, without load-time
// effects and through the cache.
struct ShareCase {
  const char* name;
  const char* second;        // the second sprite's file
  int secondCellCode;
  int secondKind;            // sprite attributes of the second load
  bool secondNegative;       // a load-time effect on the second slot
  bool shared;
  size_t pictures;           // shared pictures afterwards
};

const ShareCase kShareCases[] = {
    {"same file", "a.png", 0, 0, false, true, 1},
    {"another file", "b.png", 0, 0, false, false, 2},
    {"another cell grid", "a.png", 0x10, 0, false, false, 2},
    {"with a load-time effect", "a.png", 0, 0, true, false, 1},
    {"loaded past the cache", "a.png", 0, 0x4, false, false, 1},
};

TEST_F(SharedPictureTest, OnlyTheSameUnchangedPictureIsShared) {
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.name);
    clearSpriteAll();
    ASSERT_EQ(sp(1, "a.png"), 1);
    slot(2).negative = c.secondNegative ? 1 : 0;
    ASSERT_EQ(sp(2, c.second, c.secondKind, c.secondCellCode), 1);
    slot(2).negative = 0;
    commitSprite();
    ASSERT_NE(front(1), nullptr);
    ASSERT_NE(front(2), nullptr);
    EXPECT_EQ(front(1)->tileTexture[0] == front(2)->tileTexture[0], c.shared);
    EXPECT_EQ(front(1)->pixels == front(2)->pixels, c.shared);
    EXPECT_EQ(sharedPictureCount(), c.pictures);
  }
}

// Two sprites show a.png; text drawn on one (its pixels change) gives it textures of its own,
// and the other goes on showing the picture, in its texture and on the screen.
TEST_F(SharedPictureTest, ASpriteWhosePixelsChangeGetsItsOwnTextures) {
  ASSERT_EQ(sp(1, "a.png"), 1);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  place(1, 4, 4);
  place(2, 20, 4);
  gfx::Texture* shared = front(1)->tileTexture[0];
  ASSERT_EQ(front(2)->tileTexture[0], shared);

  std::vector<uint32_t> white(8 * 6, 0xFFFFFFFFu);
  ASSERT_EQ(writeSpriteTexture(frontSprite(2), white.data(), 0, 8, 6), 1);
  EXPECT_NE(front(2)->tileTexture[0], shared);
  EXPECT_EQ(front(1)->tileTexture[0], shared);
  EXPECT_EQ(front(2)->picture, nullptr);
  EXPECT_NE(front(2)->pixels, front(1)->pixels) << "its own copy of the picture's pixels";
  EXPECT_EQ(std::memcmp(front(2)->pixels, front(1)->pixels, 8 * 6 * 4), 0);
  EXPECT_EQ(sharedPictureCount(), 1u);

  const std::vector<uint32_t> f = frame();
  ASSERT_EQ(f.size(), 64u * 48u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(f[static_cast<size_t>(4 + y) * 64 + 4 + x], pictureAt(0xFF102030u, x, y)) << x << "," << y;
      EXPECT_EQ(f[static_cast<size_t>(4 + y) * 64 + 20 + x], 0xFFFFFFFFu) << x << "," << y;
    }
}

// The picture lives while a sprite shows it: deleting the first user leaves the second drawing it;
// deleting the last releases the textures and the pixels.
TEST_F(SharedPictureTest, ThePictureGoesWithItsLastUser) {
  const size_t pagesBefore = g_pD3DDevice->texturePageCount();
  ASSERT_EQ(sp(1, "a.png"), 1);
  ASSERT_EQ(sp(2, "a.png"), 1);
  commitSprite();
  ASSERT_EQ(sharedPictureCount(), 1u);
  EXPECT_EQ(g_pD3DDevice->texturePageCount(), pagesBefore + 1);

  slot(1).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(front(1), nullptr);
  EXPECT_EQ(sharedPictureCount(), 1u);
  place(2, 10, 10);
  const std::vector<uint32_t> f = frame();
  EXPECT_EQ(f[static_cast<size_t>(12) * 64 + 13], pictureAt(0xFF102030u, 3, 2));

  slot(2).changeFlags = kChangeDelete;
  commitSprite();
  EXPECT_EQ(sharedPictureCount(), 0u);
  EXPECT_EQ(g_pD3DDevice->texturePageCount(), pagesBefore) << "the texture went with the picture";
}
