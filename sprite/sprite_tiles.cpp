// Sprite tiles: the split of an image by the texture limits and the quad of each tile.
#include "sprite/sprite_tiles.h"

#include <algorithm>

// Splits an image into texture tiles and computes the quad that draws each one. planSpriteTiles
// fills a TileLayout from the image size, cell code and device limits, and layoutTileQuads turns
// that layout into model coordinates for the chosen anchor. The second step needs a layout for
// which the first returned 1. Nothing is kept between calls.
int nextPowerOfTwo(int v) {
  if (v <= 1) return 1;
  // Doubling stops at 2^30, the largest power of two an int holds, so the shift can't overflow. 5
  // gives 8.
  int p = 1;
  while (p < v && p <= (1 << 29)) p <<= 1;
  return p < v ? (1 << 30) : p;
}

namespace {
int evenUp(int v) { return v + (v & 1); }
// The sum is made in 64 bits so it can't overflow: 2500 by 1024 gives 3.
int divideUp(int a, int b) { return static_cast<int>((static_cast<int64_t>(a) + b - 1) / b); }
}  // namespace

int planSpriteTiles(int width, int height, int cellCode, const TextureLimits& limits, TileLayout* out) {
  if (!out) return 0;
  TileLayout& t = *out;
  t = TileLayout{};
  if (width < 1 || height < 1 || limits.tileMax < 1 || limits.maxWidth < 1 || limits.maxHeight < 1)
    return 0;
  // Code 0x31 means 4 columns and 2 rows, so an 800 pixel wide sheet has cells 200 wide.
  t.columns = ((cellCode >> 4) & 15) + 1;
  t.rows = (cellCode & 15) + 1;
  t.cellWidth = width / t.columns;
  t.cellHeight = height / t.rows;
  // Sheets of several cells wider than a tile are kept whole up to the device's largest texture,
  // so no cell is split between textures.
  t.widthLimit = t.columns > 1 && width > limits.tileMax ? limits.maxWidth : limits.tileMax;
  t.heightLimit = t.rows > 1 && height > limits.tileMax ? limits.maxHeight : limits.tileMax;
  int P = nextPowerOfTwo(width), Q = nextPowerOfTwo(height);
  if (limits.square) P = Q = std::max(P, Q);
  // The power-of-two size decides whether to split, but the real size gives the count. A 2000 x
  // 100 image on a square-only device with limit 1024 has P = Q = 2048, yet needs 2 tiles across
  // and 1 down.
  t.across = t.widthLimit < P ? divideUp(width, t.widthLimit) : 1;
  t.down = t.heightLimit < Q ? divideUp(height, t.heightLimit) : 1;
  if (static_cast<int64_t>(t.across) * t.down > kMaxSpriteTiles) {
    // A count of 0 makes layoutTileQuads return without writing any quad.
    t.count = 0;
    return 0;
  }
  t.count = t.across * t.down;
  if (t.count == 1) {
    if (limits.pow2) {
      t.textureWidth = P;
      t.textureHeight = Q;
    } else {
      t.textureWidth = evenUp(width);
      t.textureHeight = evenUp(height);
      if (limits.square) t.textureWidth = t.textureHeight = std::max(t.textureWidth, t.textureHeight);
    }
    t.tileWidth[0] = width;
    t.tileHeight[0] = height;
    t.tileTexWidth[0] = t.textureWidth;
    t.tileTexHeight[0] = t.textureHeight;
    return 1;
  }
  const int W = t.widthLimit, H = t.heightLimit;
  t.textureWidth = W;
  t.textureHeight = H;
  // An exact multiple leaves remainder 0, which means a full last tile: 2048 by 1024 gives 1024,
  // while 2500 gives 452.
  const int lastW = width % W ? width % W : W, lastH = height % H ? height % H : H;
  for (int i = 0; i < t.down; ++i) {
    for (int j = 0; j < t.across; ++j) {
      int n = i * t.across + j;
      bool lastColumn = j == t.across - 1, lastRow = i == t.down - 1;
      t.tileWidth[n] = lastColumn ? lastW : W;
      t.tileHeight[n] = lastRow ? lastH : H;
      t.tileTexWidth[n] = lastColumn ? nextPowerOfTwo(t.tileWidth[n]) : W;
      t.tileTexHeight[n] = lastRow ? nextPowerOfTwo(t.tileHeight[n]) : H;
      if (limits.square)
        t.tileTexWidth[n] = t.tileTexHeight[n] = std::max(t.tileTexWidth[n], t.tileTexHeight[n]);
    }
  }
  return 1;
}

void layoutTileQuads(const TileLayout& t, int anchorX, int anchorY, TileQuad quads[kMaxSpriteTiles]) {
  if (t.count < 1) return;
  if (t.count == 1) {
    const float uMax = static_cast<float>(t.cellWidth) / static_cast<float>(t.textureWidth);
    const float vMax = static_cast<float>(t.cellHeight) / static_cast<float>(t.textureHeight);
    TileQuad& q = quads[0];
    // The anchor counts image pixels, not texture padding. A 256 pixel cell in a 512 texture has
    // uMax 0.5; centred, the quad runs from -0.5 to 1.5 and the image ends at 0.5.
    q.left = -anchorX * uMax;
    q.top = anchorY * vMax;
    q.uRight = t.columns > 1 ? uMax : 1.0f;
    q.vBottom = t.rows > 1 ? vMax : 1.0f;
    q.right = q.left + (t.columns > 1 ? 2 * uMax : 2.0f);
    q.bottom = q.top - (t.rows > 1 ? 2 * vMax : 2.0f);
    return;
  }
  const float W = static_cast<float>(t.widthLimit), H = static_cast<float>(t.heightLimit);
  const int rx = t.cellWidth % t.widthLimit, ry = t.cellHeight % t.heightLimit;
  const float fx = 2.0f * rx / W, fy = 2.0f * ry / H;
  // Half the cell's extent in model units. For 2500 pixels and limit 1024, rx is 452 and hx is
  // about 2.44, so a centred sprite starts at -2.44.
  const float hx = t.across - (rx == 0 ? 0.0f : 1.0f - fx / 2);
  const float hy = t.down - (ry == 0 ? 0.0f : 1.0f - fy / 2);
  for (int i = 0; i < t.down; ++i) {
    for (int j = 0; j < t.across; ++j) {
      int n = i * t.across + j;
      TileQuad& q = quads[n];
      float texW = static_cast<float>(t.tileTexWidth[n]), texH = static_cast<float>(t.tileTexHeight[n]);
      q.left = 2.0f * j - anchorX * hx;
      q.top = anchorY * hy - 2.0f * i;
      q.uRight = t.columns > 1 ? t.cellWidth / texW : 1.0f;
      q.vBottom = t.rows > 1 ? t.cellHeight / texH : 1.0f;
      // A narrower last texture gets a proportionally narrower quad: 512 against a limit of 1024
      // spans 1 unit, not 2.
      q.right = q.left + 2.0f * texW / W * q.uRight;
      q.bottom = q.top - 2.0f * texH / H * q.vBottom;
    }
  }
}
