// Uploads (whole images, tiles, levels, 16-bit), read-back, render-target textures, SetRenderTarget2.
#include <gtest/gtest.h>

#include <cstring>

#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/textures.h"
#include "renderer_fixture.h"

using namespace gfx;

namespace {

// Or-ing in 0x01000000 keeps the pixels non-zero, so a copied pixel cannot pass for one that an
// upload cleared to 0. Neighbours differ by fixed x and y steps, which exposes a wrong stride or
// offset.
std::vector<uint32_t> image(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = (seed + static_cast<uint32_t>(x * 0x010203 + y * 0x30201)) | 0x01000000u;
  return px;
}

// The staging contents of one level as 32-bit values (A8R8G8B8 textures).
std::vector<uint32_t> levelPixels(Texture* t, uint32_t level) {
  LockedRect lr{};
  std::vector<uint32_t> out;
  if (failed(t->lockRect(level, &lr, nullptr, 0))) return out;
  // The extents halve with each level and stop at 1, because a small side would otherwise shift
  // down to 0.
  uint32_t w = std::max(t->width() >> level, 1u), h = std::max(t->height() >> level, 1u);
  out.resize(w * h);
  // Rows are copied one at a time since the locked pitch may be larger than w * 4; the result is
  // packed with a stride of w.
  for (uint32_t y = 0; y < h; ++y) std::memcpy(&out[y * w], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, w * 4);
  t->unlockRect(level);
  return out;
}

}  // namespace

TEST_F(RendererTest, WholeImageUploadsZeroWhatTheImageDoesNotCover) {
  ASSERT_EQ(start(), 1);
  // The sizes in a row are level 0 sizes, also for the level 1 case; the texture itself is 32 x 16
  // with two levels.
  struct Case {
    const char* name;
    int imageW, imageH, textureH, level;
  } cases[] = {
      {"narrower and shorter", 20, 10, 16, 0},
      {"exact", 32, 16, 16, 0},
      {"texture height below the texture", 32, 16, 12, 0},
      {"level 1 halves everything", 20, 10, 16, 1},
      {"wider than the texture is clipped", 40, 10, 16, 0},
      {"taller than the texture is clipped", 20, 30, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture* t = nullptr;
    int tw = 32, th = 16;
    ASSERT_EQ(createTexture(&t, &tw, &th, 2), 1);
    // Fill with a marker first so that zeroing is visible.
    for (uint32_t l = 0; l < 2; ++l) {
      LockedRect lr{};
      t->lockRect(l, &lr, nullptr, 0);
      std::memset(lr.bits, 0xAB, static_cast<size_t>(lr.pitch) * (16 >> l));
      t->unlockRect(l);
    }
    // The source holds the level's pixels: the image at that level's size.
    const int lw = c.imageW >> c.level, lh = c.imageH >> c.level;
    std::vector<uint32_t> src = image(lw, lh, 0x00102030u);
    ASSERT_EQ(writeTexture2(&t, src.data(), c.level, &c.imageW, &c.imageH, nullptr, &c.textureH), kOk);
    std::vector<uint32_t> got = levelPixels(t, c.level);
    // Rows from rowsTotal on must keep the marker. With textureH 12 the upload owns rows 0..11 and
    // leaves 12..15 alone; with 30 the level's own 16 rows are the limit.
    const int levelW = 32 >> c.level, levelH = 16 >> c.level, rowsTotal = std::min(c.textureH >> c.level, levelH);
    for (int y = 0; y < levelH; ++y)
      for (int x = 0; x < levelW; ++x) {
        uint32_t want;
        // The source index steps by lw even when the image is clipped: for the 40 wide image, row
        // 1 starts at src[40] although 32 columns fit.
        if (y < std::min(lh, rowsTotal) && x < lw)
          want = src[y * lw + x];
        else if (y < rowsTotal)
          want = 0;
        else
          want = 0xABABABABu;  // below the texture height: untouched
        ASSERT_EQ(got[y * levelW + x], want) << x << "," << y;
      }
    t->release();
  }
}

TEST_F(RendererTest, TileUploadTakesItsPartOfTheImage) {
  // Set before start(), whose result is checked through g_nTileMax on the lines below.
  g_nTextureMax = 16;
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(g_nTileMax, 16);
  const int imageW = 40, imageH = 20;
  std::vector<uint32_t> src = image(imageW, imageH, 0x00405060u);
  Texture* t = nullptr;
  int ts = 16;
  ASSERT_EQ(createTexture(&t, &ts, &ts, 1), 1);
  // Tile (2, 1): columns 32..39, rows 16..19: 8 x 4 pixels.
  int column = 2, row = 1, w = 8, h = 4, th = 16;
  ASSERT_EQ(writeTexture3(&t, src.data(), 0, &imageW, nullptr, nullptr, &th, &column, &row, &w, &h), kOk);
  std::vector<uint32_t> got = levelPixels(t, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Tile (2, 1) of 16 pixel tiles starts at column 32 and row 16, so its first pixel is src[16
      // * 40 + 32] = src[672]. The rest of the 16 x 16 texture must be zero.
      uint32_t want = (x < w && y < h) ? src[(16 + y) * imageW + 32 + x] : 0;
      ASSERT_EQ(got[y * 16 + x], want) << x << "," << y;
    }
  t->release();
}

// Each channel keeps its high four bits without rounding: 0xF0A05010 gives F, A, 5, 1, hence
// 0xFA51. The 3 x 1 image leaves one pixel of row 0 and the whole of row 1 to be zeroed.
TEST_F(RendererTest, SixteenBitUploadsWriteTwoBytesPerPixel) {
  g_nColorMode = 1;
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(g_nTextureFormat, static_cast<uint32_t>(FMT_A4R4G4B4));
  Texture* t = nullptr;
  int tw = 4, th = 2;
  ASSERT_EQ(createTexture(&t, &tw, &th, 1), 1);
  std::vector<uint32_t> src = {0xF0A05010u, 0x12345678u, 0xFFFFFFFFu};
  int w = 3, h = 1;
  ASSERT_EQ(writeTexture2(&t, src.data(), 0, &w, &h, nullptr, &th), kOk);
  LockedRect lr{};
  ASSERT_EQ(t->lockRect(0, &lr, nullptr, 0), kOk);
  ASSERT_EQ(lr.pitch, 8);
  uint16_t row0[4], row1[4];
  std::memcpy(row0, lr.bits, 8);
  std::memcpy(row1, static_cast<uint8_t*>(lr.bits) + 8, 8);
  t->unlockRect(0);
  EXPECT_EQ(row0[0], 0xFA51);
  EXPECT_EQ(row0[1], 0x1357);
  EXPECT_EQ(row0[2], 0xFFFF);
  EXPECT_EQ(row0[3], 0);
  EXPECT_EQ(row1[0] | row1[1] | row1[2] | row1[3], 0);
  t->release();
}

TEST(PixelConverters, SixteenBitConversions) {
  const uint32_t src[2] = {0x80FF7F01u, 0x0F0E0D0Cu};
  uint16_t out[2];
  // The 8 is the byte size of the two 32-bit pixels, and the reverse conversion below passes the
  // same count although its source is 16-bit.
  convertArgbTo4444(out, src, 8);
  EXPECT_EQ(out[0], 0x8F70);
  EXPECT_EQ(out[1], 0x0000);
  const uint16_t w565[2] = {0xFFFF, 0x8410};
  uint32_t back[2];
  convert565ToArgb(back, w565, 8);
  // Widening shifts the bits up and leaves the low ones 0, so full white comes back as F8, FC, F8
  // and not as FF.
  EXPECT_EQ(back[0], 0xFFF8FCF8u);
  EXPECT_EQ(back[1], 0xFF808080u);
}

TEST_F(RendererTest, RenderImageReadsTheScreenBack) {
  for (int colourMode : {0, 1}) {
    g_nColorMode = colourMode;
    ASSERT_EQ(start(), 1);
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1, 0);
    // Right and bottom are exclusive: (9, 5) lies inside, (9, 3) above the rectangle and (16, 5)
    // just past its right edge.
    Rect part{8, 4, 16, 12};
    // Red 0xF8 has its low three bits clear, so it survives a five-bit channel unchanged and one
    // expectation serves both colour modes.
    g_pD3DDevice->clear(1, &part, CLEAR_TARGET, 0xFFF80000u, 1, 0);
    std::vector<uint32_t> px(64 * 48, 0x12345678u);
    void* p = px.data();
    int w = 64, h = 48;
    ASSERT_EQ(getRenderImage(&p, &w, &h), 1) << colourMode;
    EXPECT_EQ(px[5 * 64 + 9], 0xFFF80000u);
    EXPECT_EQ(px[3 * 64 + 9], 0xFF000000u);
    EXPECT_EQ(px[5 * 64 + 16], 0xFF000000u);
    // A size other than the target's is refused and reported.
    g_vecRendererMessages.clear();
    int big = 65;
    EXPECT_EQ(getRenderImage(&p, &big, &h), 0);
    EXPECT_TRUE(sawMessage("GetRenderTargetData D3DERR_INVALIDCALL"));
    // Shut down inside the loop so that the next start() builds the device with the other colour
    // mode.
    shutdownRenderer();
  }
}

TEST_F(RendererTest, RenderTargetTexturesStartTransparentAndRestoreTheTarget) {
  ASSERT_EQ(start(), 1);
  Texture* tile = nullptr;
  Surface* surface = nullptr;
  ASSERT_EQ(createRenderTargetTexture(&tile, &surface, 16, 8), 1);
  EXPECT_EQ(readSurface(surface), std::vector<uint32_t>(16 * 8, 0u));
  Surface* current = nullptr;
  g_pD3DDevice->getRenderTarget(0, &current);
  // Creating the texture must leave the screen as the current target, even though its surface has
  // just been cleared.
  EXPECT_EQ(current, g_pRenderTarget);
  current->release();
  Texture* none = nullptr;
  Surface* noSurface = nullptr;
  EXPECT_EQ(createRenderTargetTexture(&none, &noSurface, 0, 8), 0);
  EXPECT_TRUE(sawMessage("CreateTexture RenderTarget D3DERR_INVALIDCALL"));
  EXPECT_EQ(none, nullptr);
  surface->release();
  tile->release();
}

namespace {
Surface* g_spriteSurface;
// Stands in for the sprite lookup: number 5 has a surface, and other numbers return 0 without
// touching the output pointer.
int findSprite(int number, Surface** surface) {
  if (number != 5) return 0;
  *surface = g_spriteSurface;
  return 1;
}
}  // namespace

TEST_F(RendererTest, SetRenderTarget2ChoosesScreenOrSprite) {
  ASSERT_EQ(start(), 1);
  Texture* tile = nullptr;
  ASSERT_EQ(createRenderTargetTexture(&tile, &g_spriteSurface, 8, 8), 1);
  // The hook is global, so the previous one is put back at the end of the test.
  const auto previousFind = g_pfnFindSpriteRenderSurface;
  g_pfnFindSpriteRenderSurface = findSprite;
  Result r = 1;
  ASSERT_EQ(SetRenderTarget2(0, 5, &r), 1);
  EXPECT_EQ(r, kOk);
  Surface* current = nullptr;
  g_pD3DDevice->getRenderTarget(0, &current);
  EXPECT_EQ(current, g_spriteSurface);
  current->release();
  // A negative number selects the screen, and the lookup's answer for sprites plays no part in the
  // expected target.
  ASSERT_EQ(SetRenderTarget2(0, -3, &r), 1);
  g_pD3DDevice->getRenderTarget(0, &current);
  EXPECT_EQ(current, g_pRenderTarget);
  current->release();
  struct Case {
    int sprite;
    const char* message;
  } empty[] = {{7, "7 画像が読み込まれていません"}, {1000, "1000 画像が読み込まれていません"},
               {2147483647, "2147483647 画像が読み込まれていません"}};
  for (const Case& c : empty) {
    g_vecRendererMessages.clear();
    // The marker shows that a refused call leaves the caller's result as it was.
    r = 12345;
    EXPECT_EQ(SetRenderTarget2(0, c.sprite, &r), 0);
    EXPECT_EQ(r, 12345) << "no result for an empty slot";
    EXPECT_TRUE(sawMessage(c.message)) << c.sprite;
  }
  g_pfnFindSpriteRenderSurface = previousFind;
  g_spriteSurface->release();
  tile->release();
}
