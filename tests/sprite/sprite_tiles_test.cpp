// Sprite tiles: splits under the texture limits, tile texture sizes, the 56-tile bound, cell grids
// and the anchor placement of the quads.
#include "sprite/sprite_tiles.h"

#include <gtest/gtest.h>

namespace {

TextureLimits limits(int tileMax, bool pow2, bool square = false, int deviceMax = 4096) {
  TextureLimits l;
  l.tileMax = tileMax;
  l.maxWidth = l.maxHeight = deviceMax;
  l.pow2 = pow2;
  l.square = square;
  return l;
}

TEST(SpriteTiles, LargePictureUnderASmallLimit) {
  TileLayout t;
  ASSERT_EQ(planSpriteTiles(1000, 600, 0, limits(256, true), &t), 1);
  EXPECT_EQ(t.across, 4);
  EXPECT_EQ(t.down, 3);
  EXPECT_EQ(t.count, 12);
  EXPECT_EQ(t.tileWidth[0], 256);
  EXPECT_EQ(t.tileWidth[3], 232);
  EXPECT_EQ(t.tileTexWidth[3], 256);
  EXPECT_EQ(t.tileHeight[8], 88);
  EXPECT_EQ(t.tileTexHeight[8], 128);
  EXPECT_EQ(t.tileTexHeight[4], 256);
  int covered = 0;
  for (int n = 0; n < t.count; ++n) covered += t.tileWidth[n] * t.tileHeight[n];
  EXPECT_EQ(covered, 1000 * 600);

  // Centred, the picture spans exactly its width in model units (2 units per 256 pixels), and
  // every padded tile keeps one texture pixel per screen pixel.
  TileQuad q[kMaxSpriteTiles];
  layoutTileQuads(t, 1, 1, q);
  EXPECT_FLOAT_EQ(q[0].left, -1000.0f / 256);
  EXPECT_FLOAT_EQ(q[0].top, 600.0f / 256);
  EXPECT_FLOAT_EQ(q[1].left - q[0].left, 2.0f);
  EXPECT_FLOAT_EQ(q[3].right - q[3].left, 2.0f);  // 256-wide texture, 232 of it used
  EXPECT_FLOAT_EQ(q[3].left + 2.0f * 232 / 256, 1000.0f / 256);
  EXPECT_FLOAT_EQ(q[8].top - q[8].bottom, 1.0f);  // 128-high texture
}

TEST(SpriteTiles, SingleTileTextureSizes) {
  struct Case {
    int w, h;
    bool pow2, square;
    int texW, texH;
  } cases[] = {
      {300, 200, true, false, 512, 256},
      {301, 199, false, false, 302, 200},
      {300, 200, true, true, 512, 512},
      {301, 120, false, true, 302, 302},
  };
  for (const Case& c : cases) {
    TileLayout t;
    ASSERT_EQ(planSpriteTiles(c.w, c.h, 0, limits(1024, c.pow2, c.square), &t), 1);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.textureWidth, c.texW) << c.w << "x" << c.h;
    EXPECT_EQ(t.textureHeight, c.texH) << c.w << "x" << c.h;
  }
}

TEST(SpriteTiles, MoreThan56TilesRefused) {
  TileLayout t;
  EXPECT_EQ(planSpriteTiles(256 * 8, 256 * 7, 0, limits(256, true), &t), 1);  // exactly 56
  EXPECT_EQ(t.count, 56);
  EXPECT_EQ(planSpriteTiles(256 * 8 + 1, 256 * 7, 0, limits(256, true), &t), 0);
  EXPECT_EQ(t.across, 9);
  EXPECT_EQ(t.down, 7);
  EXPECT_EQ(planSpriteTiles(100, 100, 0, limits(0, true), &t), 0);  // no usable limit
}

TEST(SpriteTiles, CellGridAndAnchors) {
  TileLayout t;
  ASSERT_EQ(planSpriteTiles(300, 200, 0x21, limits(1024, true), &t), 1);
  EXPECT_EQ(t.columns, 3);
  EXPECT_EQ(t.rows, 2);
  EXPECT_EQ(t.cellWidth, 100);
  EXPECT_EQ(t.cellHeight, 100);
  TileQuad q[kMaxSpriteTiles];
  struct Case {
    int anchor;
    float left, top;
  } cases[] = {{0, 0.0f, 0.0f}, {1, -100.0f / 512, 100.0f / 256}, {2, -200.0f / 512, 200.0f / 256}};
  for (const Case& c : cases) {
    layoutTileQuads(t, c.anchor, c.anchor, q);
    EXPECT_FLOAT_EQ(q[0].left, c.left) << c.anchor;
    EXPECT_FLOAT_EQ(q[0].top, c.top) << c.anchor;
    // One cell wide and high: the quad covers the cell only.
    EXPECT_FLOAT_EQ(q[0].right - q[0].left, 2.0f * 100 / 512) << c.anchor;
    EXPECT_FLOAT_EQ(q[0].top - q[0].bottom, 2.0f * 100 / 256) << c.anchor;
    EXPECT_FLOAT_EQ(q[0].uRight, 100.0f / 512);
  }
}

}  // namespace
