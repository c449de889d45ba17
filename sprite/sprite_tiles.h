// Cutting a sprite image into texture tiles within the device's texture limits, and the quads of
// the tiles in model units (2 units per tile-limit width) with the anchor rule.
#pragma once
#include <cstdint>

constexpr int kMaxSpriteTiles = 56;

// What the device allows, as the renderer sets it up.
struct TextureLimits {
  int tileMax = 0;      // tile size limit (> 0)
  int maxWidth = 0;     // device's largest texture width and height
  int maxHeight = 0;
  bool pow2 = false;    // textures must be powers of two
  bool square = false;  // textures must be square
};

// One tile's quad: left/top and right/bottom in model units (y up), texture coordinates at the
// right and bottom edges (left and top are 0).
struct TileQuad {
  float left, top, right, bottom;
  float uRight, vBottom;
};

struct TileLayout {
  int columns = 1, rows = 1;             // cell grid
  int cellWidth = 0, cellHeight = 0;     // displayed size
  int widthLimit = 0, heightLimit = 0;   // W and H of the split
  int across = 1, down = 1, count = 1;
  int textureWidth = 0, textureHeight = 0;  // one tile: its texture; several: the limits
  int tileWidth[kMaxSpriteTiles] = {};      // image pixels covered
  int tileHeight[kMaxSpriteTiles] = {};
  int tileTexWidth[kMaxSpriteTiles] = {};   // texture size
  int tileTexHeight[kMaxSpriteTiles] = {};
};

// The smallest power of two not below v (v itself when it is one); 1 for v below 1.
int nextPowerOfTwo(int v);

// Plans the tiles of an image of width x height with a cell code (bits 0..3 rows - 1, 4..7
// columns - 1). 1, or 0 when more than 56 tiles would be needed (across and down are still set,
// for the report) or the limits are unusable.
int planSpriteTiles(int width, int height, int cellCode, const TextureLimits& limits, TileLayout* out);

// The quads of every tile for anchors 0 (left/top), 1 (centre) or 2 (right/bottom).
void layoutTileQuads(const TileLayout& layout, int anchorX, int anchorY, TileQuad quads[kMaxSpriteTiles]);
