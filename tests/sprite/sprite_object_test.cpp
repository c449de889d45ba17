// Sprite records on a headless device: tiles and their texture contents, the 56-tile bound, cells,
// anchors, in-place rebuilds, masks, blank and render-target sprites, property reset and copy, and
// the world matrix mapping texture corners to target pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "platform/gfx/gfx_window.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "sprite/sprite_matrix.h"
#include "sprite/sprite_object.h"
#include "sprite/sprite_slots.h"
#include "support/temp_dir.h"

using namespace gfx;

namespace {

std::vector<std::string>& reports() {
  static std::vector<std::string> r;
  return r;
}

// A pixel block as buildSprite takes it (it becomes the sprite's): pixel (x, y) is unique.
uint32_t* makePixels(int w, int h, uint32_t seed = 0x01000000u) {
  auto* p = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = seed + static_cast<uint32_t>(y * 4096 + x) + 1;
  return p;
}

// Level contents of a texture, row by row.
std::vector<uint32_t> levelPixels(Texture* t, uint32_t level = 0) {
  std::vector<uint32_t> out;
  LockedRect lr{};
  if (failed(t->lockRect(level, &lr, nullptr, 0))) return out;
  const uint32_t w = std::max(t->width() >> level, 1u), h = std::max(t->height() >> level, 1u);
  out.resize(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * w], static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch,
                w * 4);
  t->unlockRect(level);
  return out;
}

// Checks that a tile texture holds the image rectangle at (left, top) of size w x h and zero
// elsewhere; returns the first mismatch as text (empty when all match).
std::string compareTile(Texture* t, const uint32_t* image, int imageWidth, int left, int top, int w, int h) {
  std::vector<uint32_t> got = levelPixels(t);
  const int tw = static_cast<int>(t->width()), th = static_cast<int>(t->height());
  if (got.size() != static_cast<size_t>(tw) * th) return "lock failed";
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      uint32_t want = (x < w && y < h) ? image[static_cast<size_t>(top + y) * imageWidth + left + x] : 0;
      if (got[static_cast<size_t>(y) * tw + x] != want) return "at " + std::to_string(x) + "," + std::to_string(y);
    }
  return {};
}

class SpriteObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetScreenView();
    adapterHooks() = AdapterHooks{};
    resetRenderSettings();
    g_vecRendererMessages.clear();
    dir_ = std::make_unique<TempDir>();
    g_szSaveDir = dir_->path().string() + "/";
    g_szBaseDir = g_szSaveDir;
    g_nScreenWidth = 64;
    g_nScreenHeight = 48;
    g_nDisplayWidth = g_nWindowWidth = 64;
    g_nDisplayHeight = g_nWindowHeight = 48;
    g_nVSyncWait = 0;
    g_nBaseWidth = 640;
    g_nBaseHeight = 480;
    g_fResolutionScale = 1.0f;
    g_fHighResScale = 1.0f;
    reports().clear();
    g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
  }
  void TearDown() override {
    for (Sprite*& s : g_apSprite) destroySprite(&s);
    for (SpriteSlot& slot : g_aSpriteSlot) slot = SpriteSlot{};
    if (g_pD3DDevice || g_pD3D) shutdownRenderer();
    closeGfxWindow(window_);
    window_ = nullptr;
    g_pDeviceWindow = nullptr;
    adapterHooks() = AdapterHooks{};
    resetRenderSettings();
    resetScreenView();
    resetScreenQuake();
    g_nScreenQuakeTarget = 0;
    g_pfnReportObserver = nullptr;
    g_szSaveDir.clear();
    g_szBaseDir.clear();
    g_fResolutionScale = 1.0f;
    g_fHighResScale = 1.0f;
    g_nBaseWidth = g_nBaseHeight = 0;
  }
  // Starts the device: power-of-two textures when asked, the TextureMax setting as given.
  void start(bool pow2, int textureMax = -1) {
    adapterHooks().textureCapsAdd = pow2 ? uint32_t{PTEXTURECAPS_POW2} : 0u;
    g_nTextureMax = textureMax;
    window_ = openGfxWindow(64, 48);
    ASSERT_NE(window_, nullptr);
    g_pDeviceWindow = window_->window;
    ASSERT_EQ(initDirect3D(), 1);
    ASSERT_EQ(createRenderTargets(), 1);
  }

  std::unique_ptr<TempDir> dir_;
  GfxWindow* window_ = nullptr;
};

int build(Sprite** s, uint32_t* pixels, int w, int h, int cellCode = 0, int scaleMode = 1, uint32_t attributes = 0) {
  return buildSprite(s, pixels, &w, &h, cellCode, &scaleMode, &attributes);
}

TEST_F(SpriteObjectTest, LargePictureIsCutIntoTilesHoldingItsRectangles) {
  start(true);
  ASSERT_EQ(g_nTileMax, 256);
  Sprite* s = nullptr;
  uint32_t* px = makePixels(1000, 600);
  ASSERT_EQ(build(&s, px, 1000, 600), 1);
  ASSERT_NE(s, nullptr);
  std::unique_ptr<Sprite*, void (*)(Sprite**)> guard(&s, destroySprite);
  EXPECT_EQ(s->tilesAcross, 4);
  EXPECT_EQ(s->tilesDown, 3);
  EXPECT_EQ(s->tileCount, 12);
  EXPECT_EQ(s->width, 1000);
  EXPECT_EQ(s->height, 600);
  EXPECT_EQ(s->textureWidth, 256);
  EXPECT_EQ(s->pixels, px);
  EXPECT_EQ(s->dirty, 1);
  EXPECT_EQ(s->tileWidth[3], 232);
  EXPECT_EQ(s->tileHeight[8], 88);
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    Texture* t = s->tileTexture[n];
    ASSERT_NE(t, nullptr);
    const int c = n % 4, r = n / 4;
    EXPECT_EQ(t->width(), c == 3 ? 256u : 256u);
    EXPECT_EQ(t->height(), r == 2 ? 128u : 256u);
    EXPECT_EQ(compareTile(t, px, 1000, c * 256, r * 256, s->tileWidth[n], s->tileHeight[n]), "");
  }
  EXPECT_EQ(s->tileTexture[12], nullptr);
  // Centred: the picture spans -1000/256 .. 1000/256 model units across, 600/256 down to -600/256.
  EXPECT_FLOAT_EQ(s->vertex[0][0].x, -1000.0f / 256);
  EXPECT_FLOAT_EQ(s->vertex[0][0].y, 600.0f / 256);
  EXPECT_FLOAT_EQ(s->vertex[3][2].x, 2.0f * 3 - 1000.0f / 256 + 2.0f);  // padded last column, 2 units
  EXPECT_FLOAT_EQ(s->vertex[8][1].y, 600.0f / 256 - 4.0f - 1.0f);       // 128-high last row, 1 unit
  EXPECT_FLOAT_EQ(s->vertex[11][3].u, 1.0f);
  EXPECT_FLOAT_EQ(s->vertex[11][3].v, 1.0f);
  EXPECT_EQ(s->vertex[5][2].color, 0xFFFFFFFFu);
}

TEST_F(SpriteObjectTest, SheetWiderThanTheDeviceSplitsByTheDeviceMaximum) {
  start(false, 256);
  // Two cells side by side, wider than the device's largest texture: the split steps by that
  // maximum, not by the tile setting.
  const int max = g_nMaxTextureWidth, w = 2 * max + 32, h = 4;
  ASSERT_GT(max, 256);
  Sprite* s = nullptr;
  uint32_t* px = makePixels(w, h);
  ASSERT_EQ(build(&s, px, w, h, 0x10), 1);
  EXPECT_EQ(s->tilesAcross, 3);
  EXPECT_EQ(s->tilesDown, 1);
  EXPECT_EQ(s->textureWidth, max);
  EXPECT_EQ(s->width, max + 16);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(compareTile(s->tileTexture[n], px, w, n * max, 0, s->tileWidth[n], s->tileHeight[n]), "");
  }
  EXPECT_EQ(s->tileTexture[2]->width(), 32u);
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, NoDeviceNoSprite) {
  Sprite* s = nullptr;
  EXPECT_EQ(build(&s, makePixels(8, 8), 8, 8), 0);
  EXPECT_EQ(s, nullptr);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back(), "Sprite Create");
}

TEST_F(SpriteObjectTest, MoreThan56TilesFailWithTheCounts) {
  start(true);
  struct Case {
    int w, h;
    bool existing;
    const char* message;
  } cases[] = {
      {256 * 8 + 1, 256 * 7, false, "Sprite Size Over 9,7"},
      {256 * 57, 10, true, "Sprite Size Over 57,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    reports().clear();
    Sprite* s = nullptr;
    if (c.existing) {
      ASSERT_EQ(build(&s, makePixels(10, 10), 10, 10), 1);
    }
    EXPECT_EQ(build(&s, makePixels(c.w, c.h), c.w, c.h), 0);
    EXPECT_EQ(s, nullptr);  // record released, pixels with it
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], c.message);
  }
  // 56 tiles exactly still build.
  Sprite* s = nullptr;
  ASSERT_EQ(build(&s, makePixels(256 * 8, 256 * 7), 256 * 8, 256 * 7), 1);
  EXPECT_EQ(s->tileCount, 56);
  EXPECT_NE(s->tileTexture[55], nullptr);
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, CellGridSelectsColumnsFirstDownTheRows) {
  start(true, 0);  // one tile up to the device maximum, power-of-two texture 512 x 256
  Sprite* back = nullptr;
  Sprite* front = nullptr;
  ASSERT_EQ(build(&back, makePixels(300, 200), 300, 200, 0x21), 1);
  ASSERT_EQ(build(&front, makePixels(300, 200), 300, 200, 0x21), 1);
  EXPECT_EQ(back->tileCount, 1);
  EXPECT_EQ(back->textureWidth, 512);
  EXPECT_EQ(back->textureHeight, 256);
  EXPECT_EQ(back->width, 100);
  EXPECT_EQ(back->height, 100);
  // Cell 0 after the build: the quad covers one cell.
  EXPECT_FLOAT_EQ(back->vertex[0][2].u, 100.0f / 512);
  EXPECT_FLOAT_EQ(back->vertex[0][1].v, 100.0f / 256);
  EXPECT_FLOAT_EQ(back->vertex[0][2].x - back->vertex[0][0].x, 2.0f * 100 / 512);

  setSpriteCell(&front, &back, 3, 0);  // column 1, row 1; front untouched
  EXPECT_EQ(back->cellIndex, 3);
  EXPECT_EQ(front->cellIndex, 0);
  EXPECT_FLOAT_EQ(front->vertex[0][0].u, 0.0f);
  const float u[4] = {100.0f / 512, 100.0f / 512, 200.0f / 512, 200.0f / 512};
  const float v[4] = {100.0f / 256, 200.0f / 256, 100.0f / 256, 200.0f / 256};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(back->vertex[0][k].u, u[k]) << k;
    EXPECT_FLOAT_EQ(back->vertex[0][k].v, v[k]) << k;
  }
  EXPECT_FLOAT_EQ(back->vertex[0][3].maskU, 100.0f / 512);  // the mask keeps its one-cell coordinates

  setSpriteCell(&front, &back, 4, 1);  // column 2, row 0, applied to the front too
  EXPECT_EQ(front->cellIndex, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(front->vertex[0][k].u, back->vertex[0][k].u);
    EXPECT_FLOAT_EQ(front->vertex[0][k].v, back->vertex[0][k].v);
  }
  EXPECT_FLOAT_EQ(front->vertex[0][0].u, 200.0f / 512);
  EXPECT_FLOAT_EQ(front->vertex[0][3].v, 100.0f / 256);

  // Moving the anchor keeps the cell's coordinates.
  setSpritePosition(&back, 0, 0);
  EXPECT_FLOAT_EQ(back->vertex[0][0].x, 0.0f);
  EXPECT_FLOAT_EQ(back->vertex[0][0].y, 0.0f);
  EXPECT_FLOAT_EQ(back->vertex[0][3].x, 2.0f * 100 / 512);
  EXPECT_FLOAT_EQ(back->vertex[0][3].y, -2.0f * 100 / 256);
  EXPECT_FLOAT_EQ(back->vertex[0][0].u, 200.0f / 512);
  destroySprite(&back);
  destroySprite(&front);
}

TEST_F(SpriteObjectTest, AnchorsPlaceTheCornerOrTheCentreAtThePosition) {
  start(true);
  Sprite* s = nullptr;
  ASSERT_EQ(build(&s, makePixels(1000, 600), 1000, 600), 1);
  struct Case {
    int ax, ay;
    float left, top;  // image edges in model units (2 units per 256 pixels)
  } cases[] = {
      {0, 0, 0.0f, 0.0f},
      {1, 1, -1000.0f / 256, 600.0f / 256},
      {2, 2, -2000.0f / 256, 1200.0f / 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    setSpritePosition(&s, c.ax, c.ay);
    EXPECT_EQ(s->anchorX, c.ax);
    EXPECT_FLOAT_EQ(s->vertex[0][0].x, c.left);
    EXPECT_FLOAT_EQ(s->vertex[0][0].y, c.top);
    // The image's right and bottom edges: 232 pixels into the last column, 88 into the last row.
    EXPECT_NEAR(s->vertex[3][0].x + 2.0f * 232 / 256, c.left + 2000.0f / 256, 1e-5);
    EXPECT_NEAR(s->vertex[8][0].y - 2.0f * 88 / 256, c.top - 1200.0f / 256, 1e-5);
  }
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, SameSizeRebuildKeepsTexturesAndRewritesPixels) {
  start(true);
  Sprite* s = nullptr;
  ASSERT_EQ(build(&s, makePixels(1000, 600), 1000, 600), 1);
  Texture* before[kMaxSpriteTiles];
  std::memcpy(before, s->tileTexture, sizeof before);
  s->alpha = 77;  // properties stay
  uint32_t* next = makePixels(1000, 600, 0x55000000u);
  ASSERT_EQ(build(&s, next, 1000, 600), 1);
  EXPECT_EQ(std::memcmp(before, s->tileTexture, sizeof before), 0);
  EXPECT_EQ(s->pixels, next);
  EXPECT_EQ(s->alpha, 77);
  EXPECT_EQ(compareTile(s->tileTexture[0], next, 1000, 0, 0, 256, 256), "");
  EXPECT_EQ(compareTile(s->tileTexture[11], next, 1000, 768, 512, 232, 88), "");

  // Rebuilding from its own pixel block works too (the block is not freed under it).
  ASSERT_EQ(build(&s, s->pixels, 1000, 600), 1);
  EXPECT_EQ(s->pixels, next);

  // Another size makes a new split.
  ASSERT_EQ(build(&s, makePixels(300, 200), 300, 200), 1);
  EXPECT_EQ(s->tileCount, 2);  // 300 wide: 2 columns; 200 high: one 256 row
  EXPECT_EQ(s->alpha, 77);
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, ChangedCellCodeAtTheSameSizeLaysOutAgain) {
  start(true, 0);
  Sprite* s = nullptr;
  ASSERT_EQ(build(&s, makePixels(300, 200), 300, 200, 0), 1);
  EXPECT_EQ(s->width, 300);
  ASSERT_EQ(build(&s, makePixels(300, 200), 300, 200, 0x21), 1);
  EXPECT_EQ(s->cellCode, 0x21);
  EXPECT_EQ(s->width, 100);
  EXPECT_EQ(s->height, 100);
  EXPECT_FLOAT_EQ(s->vertex[0][2].u, 100.0f / 512);
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, MaskTilesFollowTheImageSplit) {
  start(true);
  Sprite* s = nullptr;
  ASSERT_EQ(build(&s, makePixels(1000, 600), 1000, 600), 1);
  std::vector<uint32_t> mask(1000 * 600);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint32_t>(i * 7 + 3);
  const int w = 1000, h = 600;
  ASSERT_EQ(createSpriteTexture(&s, mask.data(), &w, &h), 1);
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(s->maskTexture[n], nullptr);
    EXPECT_EQ(s->maskTexture[n]->width(), s->tileTexture[n]->width());
    EXPECT_EQ(s->maskTexture[n]->height(), s->tileTexture[n]->height());
    EXPECT_EQ(compareTile(s->maskTexture[n], mask.data(), 1000, n % 4 * 256, n / 4 * 256, s->tileWidth[n],
                          s->tileHeight[n]),
              "");
  }
  // A second mask reuses the textures.
  Texture* first = s->maskTexture[0];
  ASSERT_EQ(createSpriteTexture(&s, mask.data(), &w, &h), 1);
  EXPECT_EQ(s->maskTexture[0], first);

  releaseSpriteTexture(&s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tileTexture[0], nullptr);
  EXPECT_EQ(s->maskTexture[0], nullptr);
  EXPECT_EQ(s->pixels, nullptr);
  EXPECT_EQ(s->tileCount, 12);  // the record and its properties stay
  destroySprite(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(SpriteObjectTest, TexturedScaledAndBlankSprites) {
  start(false);
  g_fResolutionScale = 2.0f;
  g_fHighResScale = 1.5f;
  Sprite* s = nullptr;

  ASSERT_EQ(createSpriteTextured(&s, 301, 200, 2), 1);
  EXPECT_EQ(s->textureWidth, 301);
  EXPECT_EQ(s->imageWidth, 301);
  EXPECT_EQ(s->scaleMode, 1);  // flags bit 1 and a resolution scale other than 1
  EXPECT_EQ(s->tileCount, 1);
  ASSERT_NE(s->tileTexture[0], nullptr);
  EXPECT_EQ(s->tileTexture[0]->levelCount(), 1u);
  std::vector<uint32_t> text(100 * 50, 0xFF112233u);
  ASSERT_EQ(writeSpriteTexture(&s, text.data(), 0, 100, 50), 1);
  EXPECT_EQ(compareTile(s->tileTexture[0], text.data(), 100, 0, 0, 100, 50), "");
  destroySprite(&s);

  struct Case {
    int flags;
    int texW, texH, scaleMode;
  } cases[] = {
      {8, 600, 400, 0},  // resolution scale
      {4, 450, 300, 2},  // high-resolution scale
      {0, 300, 200, 1},  // base size, enlarged at draw time
      {1, 512, 256, 1},  // power of two on request
  };
  const int devicePoolObjects = g_pD3DDevice->liveDefaultPoolObjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(createSpriteScaled(&s, 300, 200, c.flags), 1);
    EXPECT_EQ(s->textureWidth, c.texW);
    EXPECT_EQ(s->textureHeight, c.texH);
    EXPECT_EQ(s->scaleMode, c.scaleMode);
    EXPECT_EQ(s->imageWidth, 300);
    EXPECT_EQ(s->imageHeight, 200);
    ASSERT_NE(s->renderTexture, nullptr);
    ASSERT_NE(s->renderSurface, nullptr);
    EXPECT_EQ(s->renderTexture->width(), static_cast<uint32_t>(c.texW));
    EXPECT_EQ(s->renderTexture->usage() & USAGE_RENDERTARGET, static_cast<uint32_t>(USAGE_RENDERTARGET));
    EXPECT_EQ(s->tileTexture[0], s->renderTexture);
    destroySprite(&s);
  }
  EXPECT_EQ(g_pD3DDevice->liveDefaultPoolObjects(), devicePoolObjects) << "render textures released";

  ASSERT_EQ(allocSprite(&s, 40, 30, 0x10), 1);
  EXPECT_EQ(s->width, 40);
  EXPECT_EQ(s->textureWidth, 40);
  EXPECT_EQ(s->imageHeight, 30);
  EXPECT_EQ(s->cellCode, 0x10);
  EXPECT_EQ(s->scaleMode, 1);
  EXPECT_EQ(s->tileTexture[0], nullptr);
  Sprite* kept = s;
  s->alpha = 9;
  ASSERT_EQ(allocSprite(&s, 1, 1, 0), 1);  // existing: unchanged
  EXPECT_EQ(s, kept);
  EXPECT_EQ(s->width, 40);
  destroySprite(&s);

  EXPECT_EQ(createSprite(&s, 0, 10, 0), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(reports().back(), "Sprite Create");
}

TEST_F(SpriteObjectTest, MipMappedSpritesGetAHalfSizeLevel) {
  start(false, 64);
  if (!g_bMipMapTexture) GTEST_SKIP() << "device without mip maps";
  Sprite* s = nullptr;
  // Flat colour blocks of 2 x 2 pixels halve exactly.
  const int w = 100, h = 80;
  auto* px = static_cast<uint32_t*>(std::malloc(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = 0xFF000000u | static_cast<uint32_t>((y / 2) << 8 | (x / 2));
  ASSERT_EQ(build(&s, px, w, h, 0, 1, kSpriteMipMap), 1);
  ASSERT_EQ(s->tileCount, 4);  // 64 + 36 across, 64 + 16 down
  ASSERT_EQ(s->tileTexture[3]->levelCount(), 2u);
  std::vector<uint32_t> level1 = levelPixels(s->tileTexture[3], 1);
  const int tw = static_cast<int>(s->tileTexture[3]->width() >> 1);
  // Tile 3 starts at (64, 64): at level 1 at (32, 32) of the half image, 18 x 8 pixels.
  EXPECT_EQ(level1[0], 0xFF000000u | (32u << 8) | 32u);
  EXPECT_EQ(level1[7 * tw + 17], 0xFF000000u | (39u << 8) | 49u);
  EXPECT_EQ(level1[7 * tw + 18], 0u);
  destroySprite(&s);

  // Without the attribute: one level.
  ASSERT_EQ(build(&s, makePixels(w, h), w, h), 1);
  EXPECT_EQ(s->tileTexture[0]->levelCount(), 1u);
  destroySprite(&s);
}

TEST_F(SpriteObjectTest, ResetAndCopyOfProperties) {
  start(false);
  Sprite* a = nullptr;
  Sprite* b = nullptr;
  ASSERT_EQ(build(&a, makePixels(120, 90), 120, 90, 0x10), 1);
  ASSERT_EQ(createSprite(&b, 8, 8, 0), 1);
  resetSpriteProperty(&a, 0x41);
  EXPECT_EQ(a->attributes, 0x41u);
  EXPECT_EQ(a->alpha, 255);
  EXPECT_EQ(a->blendMode, 1);
  EXPECT_EQ(a->anchorX, 1);
  EXPECT_FLOAT_EQ(a->x, 320.0f);
  EXPECT_FLOAT_EQ(a->y, 240.0f);
  EXPECT_FLOAT_EQ(a->scaleW, 1.0f);
  EXPECT_FLOAT_EQ(a->rotZ, 0.0f);

  a->group = 12;
  a->alpha = 100;
  a->color = 0xFF00FF00u;
  a->x = 5;
  a->scaleH = 2;
  a->rotY = 30;
  a->maskValue[1] = 7;
  a->imageLeft = 3;
  a->worldMatrix[0] = 42;
  b->dirty = 0;
  Texture* own = b->tileTexture[0];
  copySpriteProperty(&b, &a);
  EXPECT_EQ(b->attributes, 0x41u);
  EXPECT_EQ(b->group, 12);
  EXPECT_EQ(b->alpha, 100);
  EXPECT_EQ(b->color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(b->x, 5.0f);
  EXPECT_FLOAT_EQ(b->scaleH, 2.0f);
  EXPECT_FLOAT_EQ(b->rotY, 30.0f);
  EXPECT_EQ(b->maskValue[1], 7);
  EXPECT_EQ(b->imageLeft, 3);
  EXPECT_EQ(b->cellCode, 0x10);
  EXPECT_EQ(b->width, 60);
  EXPECT_EQ(b->textureWidth, a->textureWidth);
  EXPECT_EQ(b->dirty, 1);
  EXPECT_FLOAT_EQ(b->vertex[0][2].u, a->vertex[0][2].u);
  EXPECT_EQ(b->tileTexture[0], own);  // textures, pixels and matrices are not copied
  EXPECT_EQ(b->pixels, nullptr);
  EXPECT_NE(b->worldMatrix[0], 42.0f);
  destroySprite(&a);
  destroySprite(&b);
}

// ---- The world matrix ----

struct Pixel {
  float x, y;
};

// A model point through world, view, projection (with the divide) and the viewport.
Pixel toTarget(const Sprite& s, float mx, float my, float hw, float hh) {
  float wvp[16];
  multiplyMatrix(wvp, s.worldMatrix, s.viewMatrix);
  multiplyMatrix(wvp, wvp, s.projectionMatrix);
  const float in[4] = {mx, my, 0.0f, 1.0f};
  float out[4];
  for (int j = 0; j < 4; ++j) out[j] = in[0] * wvp[j] + in[1] * wvp[4 + j] + in[2] * wvp[8 + j] + in[3] * wvp[12 + j];
  return {hw * out[0] / out[3] + hw, -hh * out[1] / out[3] + hh};
}

class SpriteMatrixTest : public SpriteObjectTest {
 protected:
  // A 200 x 100 picture in a 256 x 128 texture, in buffer 0 of slot 5.
  Sprite* make(int ax = 1, int ay = 1) {
    start(true);
    Sprite** s = spriteBuffer(5, 0);
    EXPECT_EQ(build(s, makePixels(200, 100), 200, 100), 1);
    resetSpriteProperty(s, 0);
    setSpritePosition(s, ax, ay);
    return *s;
  }
  void draw(Sprite* s, int newScene = 0) {
    Sprite** p = spriteBuffer(5, 0);
    (void)s;
    makeSpriteVertex3D(p, p, &g_aSpriteSlot[5], &hw_, &hh_, &aspect_, newScene);
  }
  float hw_ = 320, hh_ = 240, aspect_ = 640.0f / 480.0f;
};

TEST_F(SpriteMatrixTest, UnrotatedSpriteMapsTextureCornersToItsPixels) {
  struct Case {
    int ax, ay;
    float x, y, sw, sh;
  } cases[] = {
      {1, 1, 100, 80, 1.5f, 2.0f},
      {0, 0, 10, 20, 1.0f, 1.0f},   // top-left corner of the image at the position
      {2, 2, 600, 400, 1.0f, 0.5f},  // bottom-right corner at the position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    Sprite* s = make(c.ax, c.ay);
    s->x = c.x;
    s->y = c.y;
    s->scaleW = c.sw;
    s->scaleH = c.sh;
    s->dirty = 1;
    draw(s);
    EXPECT_EQ(s->dirty, 0);
    // The image's top-left pixel; the device's pixel centres sit half a pixel off.
    const float left = c.x - c.ax * 100.0f * c.sw - 0.5f, top = c.y - c.ay * 50.0f * c.sh - 0.5f;
    const float tx[4] = {0, 0, 256, 256}, ty[4] = {0, 128, 0, 128};
    for (int k = 0; k < 4; ++k) {
      Pixel p = toTarget(*s, s->vertex[0][k].x, s->vertex[0][k].y, hw_, hh_);
      EXPECT_NEAR(p.x, left + tx[k] * c.sw, 0.05) << k;
      EXPECT_NEAR(p.y, top + ty[k] * c.sh, 0.05) << k;
    }
    // The image's own far corner.
    Pixel far = toTarget(*s, s->vertex[0][0].x + 2.0f * 200 / 256, s->vertex[0][0].y - 2.0f * 100 / 128, hw_, hh_);
    EXPECT_NEAR(far.x, left + 200 * c.sw, 0.05);
    EXPECT_NEAR(far.y, top + 100 * c.sh, 0.05);
    TearDown();
    SetUp();
  }
}

TEST_F(SpriteMatrixTest, RollTurnsAboutTheAnchor) {
  Sprite* s = make(0, 0);  // anchor at the top-left corner
  s->x = 300;
  s->y = 200;
  s->rotZ = 90;
  s->dirty = 1;
  draw(s);
  // Screen offsets (ox, oy) from the anchor turn to (oy, -ox): a quarter turn counter-clockwise
  // as seen on the screen.
  const float ax = 300 - 0.5f, ay = 200 - 0.5f;
  const float ox[4] = {0, 0, 256, 256}, oy[4] = {0, 128, 0, 128};
  for (int k = 0; k < 4; ++k) {
    Pixel p = toTarget(*s, s->vertex[0][k].x, s->vertex[0][k].y, hw_, hh_);
    EXPECT_NEAR(p.x, ax + oy[k], 0.05) << k;
    EXPECT_NEAR(p.y, ay - ox[k], 0.05) << k;
  }
}

TEST_F(SpriteMatrixTest, OffsetsScalesAndTheDirtyFlag) {
  Sprite* s = make();
  SpriteSlot& slot = g_aSpriteSlot[5];
  auto origin = [&] { return toTarget(*s, s->vertex[0][0].x + 200.0f / 256, s->vertex[0][0].y - 100.0f / 128, hw_, hh_); };
  auto redraw = [&] {
    s->dirty = 1;
    draw(s);
  };
  s->x = 10.3f;
  s->y = 20;

  // Resolution scale 2, texture at screen resolution: the position is rounded to whole pixels,
  // except while an X motion runs.
  g_fResolutionScale = 2.0f;
  s->scaleMode = 0;
  redraw();
  EXPECT_NEAR(origin().x, 21 - 0.5f, 0.02);
  slot.motionMask = 0x1;
  redraw();
  EXPECT_NEAR(origin().x, 20.6f - 0.5f, 0.02);
  slot.motionMask = 0;
  // Base-resolution texture: position and size both doubled.
  s->scaleMode = 1;
  redraw();
  EXPECT_NEAR(origin().x, 20.6f - 0.5f, 0.02);
  Pixel right = toTarget(*s, s->vertex[0][0].x + 400.0f / 256, s->vertex[0][0].y, hw_, hh_);
  EXPECT_NEAR(right.x - origin().x, 100 * 2, 0.05);  // half the picture, doubled
  g_fResolutionScale = 1.0f;

  // The slot's shake moves the sprite and keeps it dirty; EffectSkip bit 0 ignores it.
  slot.quakeOffset[0] = 3;
  slot.quakeOffset[1] = -2;
  slot.quakeAmplitude[0] = 5;
  redraw();
  EXPECT_NEAR(origin().x, 10.3f + 3 - 0.5f, 0.02);
  EXPECT_NEAR(origin().y, 20 - 2 - 0.5f, 0.02);
  slot.quakeOffset[0] = -4;  // the next frame of the shake, without anyone setting dirty
  draw(s);
  EXPECT_NEAR(origin().x, 10.3f - 4 - 0.5f, 0.02);
  g_nEffectSkip = 1;
  redraw();
  EXPECT_NEAR(origin().x, 10.3f - 0.5f, 0.02);
  s->x = 11.3f;  // skipped shakes do not keep the sprite dirty
  draw(s);
  EXPECT_NEAR(origin().x, 10.3f - 0.5f, 0.02);
  s->x = 10.3f;
  g_nEffectSkip = 0;
  slot.quakeOffset[0] = slot.quakeOffset[1] = 0;
  slot.quakeAmplitude[0] = 0;

  // The screen quake applies with target bit 0, unless the sprite opts out.
  g_screenQuakeX.offset = 7;
  g_nScreenQuakeTarget = 1;
  redraw();
  EXPECT_NEAR(origin().x, 10.3f + 7 - 0.5f, 0.02);
  s->attributes = kSpriteNoScreenQuake;
  redraw();
  EXPECT_NEAR(origin().x, 10.3f - 0.5f, 0.02);
  s->attributes = 0;
  g_screenQuakeX.offset = 0;

  // Screen view zoom 200 % about the base centre (320): x 10.3 lands at 320 + 2 * (10.3 - 320).
  g_aScreenTween[SCREEN_VIEW_W].value[g_nScreenViewIndex] = 200;
  redraw();
  EXPECT_NEAR(origin().x, 320 + 2 * (10.3f - 320) - 0.5f, 0.05);
  // The new scene of a transition reads the other entry when the slot has changes.
  slot.changeFlags = 1;
  s->dirty = 1;
  draw(s, 1);
  EXPECT_NEAR(origin().x, 10.3f - 0.5f, 0.02);
  slot.changeFlags = 0;

  // Not dirty: the matrix stays as it was.
  float before[16];
  std::memcpy(before, s->worldMatrix, sizeof before);
  s->x = 500;
  draw(s);
  EXPECT_EQ(std::memcmp(before, s->worldMatrix, sizeof before), 0);
}

TEST_F(SpriteMatrixTest, GroupMembersArePlacedInTheGroupTexture) {
  Sprite* s = make();
  Sprite** group = spriteBuffer(9, 0);
  g_aSpriteSlot[9].bufferIndex = 0;
  ASSERT_EQ(createSpriteScaled(group, 200, 100, 4), 1);
  s->group = 9;
  s->x = 30.4f;
  s->y = 40;
  hw_ = 100;
  hh_ = 50;
  aspect_ = 2;
  auto origin = [&] { return toTarget(*s, s->vertex[0][0].x + 200.0f / 256, s->vertex[0][0].y - 100.0f / 128, hw_, hh_); };
  struct Case {
    float res, highRes;
    uint32_t groupAttributes;
    int scaleMode;
    float x, y;
  } cases[] = {
      {1, 1, 0, 0, 30.4f, 40},                  // no scale: unscaled
      {2, 2, 0, 0, 61, 80},                     // screen-resolution member: scaled and rounded
      {2, 2, 0, 1, 30.4f, 40},                  // base-resolution member in a base-size group
      {2, 1.5f, kSpriteUncached, 1, 45.6f, 60},  // high-resolution group
      {2, 1.5f, kSpriteUncached, 2, 45.6f, 60},
      {2, 1.5f, kSpriteUncached, 0, 46, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaleMode);
    g_fResolutionScale = c.res;
    g_fHighResScale = c.highRes;
    (*group)->attributes = c.groupAttributes;
    s->scaleMode = c.scaleMode;
    s->dirty = 1;
    draw(s);
    EXPECT_NEAR(origin().x, c.x - 0.5f, 0.02);
    EXPECT_NEAR(origin().y, c.y - 0.5f, 0.02);
  }
}

}  // namespace
