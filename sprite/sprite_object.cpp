// The Sprite record's life: building from an image into texture tiles, blank and render-target
// sprites, texture writes, masks, release, property reset and copy, anchors, cells, and the world
// matrix of each draw.
#include "sprite/sprite_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "display/engine_hooks.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/textures.h"
#include "image/image.h"
#include "image/resize.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/quake.h"
#include "sprite/shared_pictures.h"
#include "sprite/sprite_matrix.h"
#include "sprite/sprite_slots.h"

// Turns images and blank requests into drawable Sprite records and works out where each draw lands
// on the target. Builds from pixels and from a shared picture meet in buildTiles, which plans the
// split under the limits read here, stores it in the record, lays the quads and then makes or
// borrows textures. The picture field decides ownership: while it is set, pixels and colour
// textures belong to others as well, so the texture writers go through ownSpritePixels first.
// Property changes set dirty, and makeSpriteVertex3D clears it once it has recomputed the world
// matrix.
TextureLimits currentTextureLimits() {
  TextureLimits l;
  l.tileMax = g_nTileMax;
  l.maxWidth = g_nMaxTextureWidth;
  l.maxHeight = g_nMaxTextureHeight;
  l.pow2 = g_bPow2Texture != 0;
  l.square = g_bSquareTexture != 0;
  return l;
}

namespace {

void reportSpriteError(const std::string& text) { reportError(text, 1); }

// A zero-filled record with centred anchors; null when memory runs out.
Sprite* newSprite() {
  // The empty parentheses value-initialise the record, so every pointer starts null and
  // releaseSpriteTexture can run on a half-built sprite.
  Sprite* s = new (std::nothrow) Sprite();
  if (s) s->anchorX = s->anchorY = 1;
  return s;
}

// Add 0.5 and truncate toward zero, kept inside int.
int roundHalf(float v) {
  // The sum is done in double so that adding 0.5 loses nothing for large floats. Truncation makes
  // negatives lean toward zero: 2.7 gives 3, but -2.7 becomes -2.2 and gives -2. NaN fails the
  // first comparison and gives 0.
  const double r = static_cast<double>(v) + 0.5;
  if (!(r > -2147483648.0)) return r != r ? 0 : INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(r);
}

void releaseObject(gfx::Texture*& t) {
  if (t) t->release();
  t = nullptr;
}

// A record that never had a split has tileCount 0 and counts as one tile. The upper clamp keeps
// every loop over this count inside the fixed tile arrays.
int tileCountOf(const Sprite& s) { return s.tileCount < 2 ? 1 : std::min(s.tileCount, kMaxSpriteTiles); }

// The texture size of tile n: one tile keeps it in textureWidth/Height.
int tileTextureWidth(const Sprite& s, int n) { return s.tileCount < 2 ? s.textureWidth : s.tileTexWidth[n]; }
int tileTextureHeight(const Sprite& s, int n) { return s.tileCount < 2 ? s.textureHeight : s.tileTexHeight[n]; }

// Textures need a device; without one the build fails like any other texture failure.
int createTileTexture(gfx::Texture** out, int width, int height, unsigned levels) {
  if (!g_pD3DDevice) {
    reportSpriteError("Sprite Create");
    return 0;
  }
  // createTexture receives the addresses of this function's own copies, so a size it changes there
  // does not reach the sprite's fields.
  return createTexture(out, &width, &height, levels);
}

// The split of a built sprite, as the planner would give it, for recomputing its quads.
TileLayout layoutOf(const Sprite& s) {
  TileLayout t;
  // Each nibble holds a count minus one, so cellCode 0x23 means 3 columns and 4 rows, and 0 means
  // a single cell.
  t.columns = ((s.cellCode >> 4) & 15) + 1;
  t.rows = (s.cellCode & 15) + 1;
  t.cellWidth = s.width;
  t.cellHeight = s.height;
  // With several tiles, textureWidth and textureHeight hold the tile size limit, not the size of
  // one texture, so they serve for both the limit and the texture size here.
  t.widthLimit = s.textureWidth;
  t.heightLimit = s.textureHeight;
  t.textureWidth = s.textureWidth;
  t.textureHeight = s.textureHeight;
  t.count = tileCountOf(s);
  t.across = t.count == 1 ? 1 : std::max(s.tilesAcross, 1);
  t.down = t.count == 1 ? 1 : std::max(s.tilesDown, 1);
  std::copy(std::begin(s.tileWidth), std::end(s.tileWidth), t.tileWidth);
  std::copy(std::begin(s.tileHeight), std::end(s.tileHeight), t.tileHeight);
  std::copy(std::begin(s.tileTexWidth), std::end(s.tileTexWidth), t.tileTexWidth);
  std::copy(std::begin(s.tileTexHeight), std::end(s.tileTexHeight), t.tileTexHeight);
  // allocSprite fills only textureWidth and textureHeight, so a one-tile layout takes its texture
  // size from those and not from slot 0 of the arrays.
  if (t.count == 1) {
    t.tileTexWidth[0] = s.textureWidth;
    t.tileTexHeight[0] = s.textureHeight;
  }
  return t;
}

// Vertices of every tile from its quad: triangle-strip order top-left, bottom-left, top-right,
// bottom-right. withCoordinates also rewrites the texture and mask coordinates and the colour.
void applyQuads(Sprite* s, const TileLayout& t, int anchorX, int anchorY, bool withCoordinates) {
  // A record with no texture size yet leaves here with its vertices untouched.
  if (t.count < 1 || t.widthLimit < 1 || t.heightLimit < 1) return;
  TileQuad quads[kMaxSpriteTiles];
  layoutTileQuads(t, anchorX, anchorY, quads);
  for (int n = 0; n < t.count; ++n) {
    const TileQuad& q = quads[n];
    SpriteVertex* v = s->vertex[n];
    const float xs[4] = {q.left, q.left, q.right, q.right};
    const float ys[4] = {q.top, q.bottom, q.top, q.bottom};
    const float us[4] = {0.0f, 0.0f, q.uRight, q.uRight};
    const float vs[4] = {0.0f, q.vBottom, 0.0f, q.vBottom};
    for (int k = 0; k < 4; ++k) {
      v[k].x = xs[k];
      v[k].y = ys[k];
      v[k].z = 0.0f;
      // setSpritePosition passes false so that a cell window chosen by setSpriteCell survives a
      // change of anchor.
      if (withCoordinates) {
        // Opaque white is only a starting value: makeSpriteVertex3D writes the colour with the
        // current alpha on each draw.
        v[k].color = 0xFFFFFFFFu;
        v[k].u = v[k].maskU = us[k];
        v[k].v = v[k].maskV = vs[k];
      }
    }
  }
}

// Writes an image of width x height (level-0 size; pixels hold the level's image) into a set of
// tile textures: each tile gets the rectangle it covers, clipped to the image, the rest cleared.
int writeTiles(Sprite* s, gfx::Texture* const* textures, const uint32_t* pixels, int level, int width, int height) {
  if (!pixels || level < 0 || level > 15 || width < 1 || height < 1) return 0;
  const int count = tileCountOf(*s);
  int ok = 1;
  if (count == 1) {
    gfx::Texture* t = textures[0];
    if (!t) return 0;
    int texH = s->textureHeight;
    if (gfx::failed(writeTexture2(&t, pixels, level, &width, &height, nullptr, &texH))) ok = 0;
    return ok;
  }
  // Tiles step through the image by the tile size limit; tileWidth and tileHeight hold how much of
  // the image each one really covers.
  const int W = s->textureWidth, H = s->textureHeight;
  const int across = std::max(s->tilesAcross, 1);
  const int levelWidth = width >> level;
  const int zero = 0;
  for (int n = 0; n < count; ++n) {
    gfx::Texture* t = textures[n];
    if (!t) {
      // A missing tile makes the result 0, yet the remaining tiles are still written.
      ok = 0;
      continue;
    }
    const int c = n % across, r = n / across;
    // Tile origins are 64-bit so the products cannot overflow. For a tile lying wholly outside the
    // image, width minus left is negative and the clamp turns it into 0.
    const int64_t left = static_cast<int64_t>(c) * W, top = static_cast<int64_t>(r) * H;
    // The tile's rectangle inside the image given (a smaller image leaves the rest cleared).
    int w = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(s->tileWidth[n], width - left), 0, INT32_MAX));
    int h = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(s->tileHeight[n], height - top), 0, INT32_MAX));
    // The offset counts pixels in the level's own image, while width and height stay in level-0
    // units. At level 1, with an image 640 wide and 256-pixel tiles, tile 4 is column 1, row 1: 1
    // * 128 * 320 + 1 * 128 = 41088. An empty rectangle uses 0, which keeps the pointer inside the
    // block.
    const size_t offset = (w > 0 && h > 0) ? static_cast<size_t>(r) * static_cast<size_t>(H >> level) *
                                                     static_cast<size_t>(levelWidth) +
                                                 static_cast<size_t>(c) * static_cast<size_t>(W >> level)
                                           : 0;
    int texH = s->tileTexHeight[n];
    // The offset is applied here, so the renderer's own tile stepping (by the tile setting) is
    // not relied on: a split by the device maximum steps by other amounts.
    if (gfx::failed(writeTexture3(&t, pixels + offset, level, &width, nullptr, nullptr, &texH, &zero, &zero, &w, &h)))
      ok = 0;
  }
  return ok;
}

// The sprite's image reduced to 1 / 2^level of its size, written into that level of the textures.
int writeTileHalf(Sprite* s, gfx::Texture* const* textures, int level) {
  // The reduction always starts from the record's own pixel block, so a sprite without one, such
  // as a blank or render-target sprite, gets 0.
  if (level < 1 || level > 15 || !s->pixels || s->imageWidth < 1 || s->imageHeight < 1) return 0;
  Image* image = createImage(s->imageWidth, s->imageHeight, 32);
  if (!image) return 0;
  // The resize works through the image pointer, so it is given a copy and the sprite's full-size
  // pixels stay as they were.
  std::memcpy(image->pixels, s->pixels, static_cast<size_t>(s->imageWidth) * static_cast<size_t>(s->imageHeight) * 4);
  const int w = std::max(s->imageWidth >> level, 1), h = std::max(s->imageHeight >> level, 1);
  int ok = resizeImage2(&image, w, h, 1, 2, 1);
  // writeTiles expects the level-0 size and shifts it itself, so the full image size goes in here,
  // not w and h.
  if (ok) ok = writeTiles(s, textures, image->pixels, level, s->imageWidth, s->imageHeight);
  freeImage(&image);
  return ok;
}

// The sprite keeps the pixels; the same block may come back in.
void adoptPixels(Sprite* s, uint32_t* pixels) {
  // This frees the old block, so it may only be used on a sprite that shares no picture;
  // buildSprite checks that before calling.
  if (s->pixels != pixels) std::free(s->pixels);
  s->pixels = pixels;
}

// A sprite at rest lands on a whole pixel, while one that moves or shakes keeps its fraction so
// that it glides. With coord 101 and scale 1.5, a moving sprite gets 151.5 and a resting one 152.
float scaleSpriteCoord(float offset, float coord, float scale, bool moving) {
  if (offset != 0.0f) return (offset + coord) * scale;
  if (moving) return coord * scale;
  return static_cast<float>(roundHalf(coord * scale));
}

}  // namespace

namespace {

// A record for a new image of w x h: its tile layout and quads, with the image's pixels (owned, or
// the picture's when it shares one) and either the picture's tiles or new ones written from the
// pixels. 0 after the report, the record released.
int buildTiles(Sprite** sprite, uint32_t* pixels, int w, int h, int cellCode, int scaleMode, bool mipMap,
               SharedPicture* picture) {
  // Counted first: the record may be this picture's last user until it lets go of what it had.
  if (picture) addSharedPictureUser(picture);
  Sprite* s = *sprite;
  if (s) {
    if (s->pixels == pixels) s->pixels = nullptr;  // rebuilt from its own pixels: keep them
    releaseSpriteTexture(sprite);
  } else {
    s = newSprite();
    if (!s) {
      reportSpriteError("Sprite Create");
      // No record exists yet to hold the pixels or the picture's user count, so this path has to
      // give them back itself.
      if (picture)
        releaseSharedPicture(picture);
      else
        std::free(pixels);
      return 0;
    }
    *sprite = s;
  }
  s->imageWidth = w;
  s->imageHeight = h;
  s->cellCode = cellCode;
  s->scaleMode = scaleMode;
  // From here on the record holds the pixel block or the picture's user count, so destroySprite in
  // the failure paths below gives back whichever it is.
  s->pixels = pixels;
  s->picture = picture;

  TileLayout t;
  if (!planSpriteTiles(w, h, cellCode, currentTextureLimits(), &t) || !pixels) {
    // The planner is called before pixels is tested, so this count comes from its plan even when
    // the block is null.
    if (t.count == 0)
      reportSpriteError("Sprite Size Over " + std::to_string(t.across) + "," + std::to_string(t.down));
    else
      reportSpriteError("Sprite Create");
    destroySprite(sprite);
    return 0;
  }
  s->tilesAcross = t.across;
  s->tilesDown = t.down;
  s->tileCount = t.count;
  s->textureWidth = t.textureWidth;
  s->textureHeight = t.textureHeight;
  std::copy(std::begin(t.tileWidth), std::end(t.tileWidth), s->tileWidth);
  std::copy(std::begin(t.tileHeight), std::end(t.tileHeight), s->tileHeight);
  std::copy(std::begin(t.tileTexWidth), std::end(t.tileTexWidth), s->tileTexWidth);
  std::copy(std::begin(t.tileTexHeight), std::end(t.tileTexHeight), s->tileTexHeight);
  // width and height are the size of one cell; imageWidth and imageHeight above keep the whole
  // sheet.
  s->width = t.cellWidth;
  s->height = t.cellHeight;
  s->dirty = 1;
  applyQuads(s, t, s->anchorX, s->anchorY, true);

  // A picture that already has tiles lends them without a new upload. Each one gains a reference,
  // because releaseSpriteTexture drops one per tile whether the texture was lent or made here.
  if (picture && picture->tileCount > 0) {
    for (int n = 0; n < t.count && n < picture->tileCount; ++n) {
      s->tileTexture[n] = picture->tiles[n];
      if (s->tileTexture[n]) s->tileTexture[n]->addRef();
    }
    return 1;
  }
  // Two levels are the full image and the half-size one that writeTileHalf fills below.
  const unsigned levels = mipMap ? 2 : 1;
  for (int n = 0; n < t.count; ++n) {
    if (!createTileTexture(&s->tileTexture[n], t.tileTexWidth[n], t.tileTexHeight[n], levels)) {
      // Tiles made before the failure are released with the record, and *sprite becomes null. The
      // pixel block is gone too, so the caller must not touch it afterwards.
      destroySprite(sprite);
      return 0;
    }
  }
  // A picture's first user fills the textures the picture then keeps; written before they are shared.
  writeTiles(s, s->tileTexture, pixels, 0, w, h);
  if (mipMap) writeTileHalf(s, s->tileTexture, 1);
  if (picture) keepSharedPictureTiles(picture, s->tileTexture, t.count);
  return 1;
}

}  // namespace

// Takes one of two routes: if the sprite already has textures for the same image size and grid, it
// swaps the pixels and rewrites the textures in place; otherwise buildTiles lays everything out
// anew. A null sprite pointer still frees the block, since ownership passes to this function on
// entry.
int buildSprite(Sprite** sprite, uint32_t* pixels, const int* width, const int* height, int cellCode,
                const int* scaleMode, const uint32_t* attributes) {
  if (!sprite) {
    std::free(pixels);
    return 0;
  }
  const int w = width ? *width : 0, h = height ? *height : 0;
  const bool mipMap = g_bMipMapTexture && attributes && (*attributes & kSpriteMipMap);
  Sprite* s = *sprite;
  // buildTiles lets go of the old picture and would then record these pixels as the sprite's own,
  // to be freed later. The copy gives it a block that really is its own.
  if (s && s->picture && pixels == s->pixels && pixels) {
    // Rebuilt from the picture it shares: from a copy of its own.
    const size_t bytes = static_cast<size_t>(std::max(s->imageWidth, 0)) * static_cast<size_t>(std::max(s->imageHeight, 0)) * 4;
    // At least 4 bytes are requested, so a null result can only mean that memory ran out and not
    // that the size was zero.
    uint32_t* copy = static_cast<uint32_t*>(std::malloc(std::max<size_t>(bytes, 4)));
    if (!copy) {
      reportSpriteError("Sprite Create");
      // The block still belongs to the picture here, so it is not freed, and the sprite goes on
      // sharing.
      return 0;
    }
    std::memcpy(copy, pixels, bytes);
    pixels = copy;
  }
  // Same picture size and grid: the textures stay, only their pixels change (movies, image lists).
  // A shared picture's textures are not the sprite's to write: it gets new ones.
  if (s && pixels && s->tileTexture[0] && !s->renderSurface && !s->picture && s->imageWidth == w &&
      s->imageHeight == h && s->cellCode == cellCode) {
    // The new pixels are adopted first because writeSpriteTextureHalf reduces the record's own
    // block. Quads, anchor and chosen cell are left alone, so a movie frame replaces only the
    // contents.
    adoptPixels(s, pixels);
    writeSpriteTexture(sprite, pixels, 0, w, h);
    // Textures made with a single level have no half-size level to fill, even if the attributes
    // now ask for one.
    if (mipMap && s->tileTexture[0]->levelCount() > 1) writeSpriteTextureHalf(sprite, 1);
    return 1;
  }
  return buildTiles(sprite, pixels, w, h, cellCode, scaleMode ? *scaleMode : 0, mipMap, nullptr);
}

int buildSpriteFromPicture(Sprite** sprite, SharedPicture* picture, const uint32_t* attributes) {
  if (!sprite || !picture) return 0;
  const bool mipMap = g_bMipMapTexture && attributes && (*attributes & kSpriteMipMap);
  const Image& image = *picture->image;
  // The record may be created inside this call, so the image offsets can only be set after it. On
  // failure *sprite is null.
  if (!buildTiles(sprite, picture->pixels(), image.width, image.height, picture->cellCode, picture->scaleMode, mipMap,
                  picture))
    return 0;
  (*sprite)->imageLeft = image.left;
  (*sprite)->imageTop = image.top;
  return 1;
}

// Works in two stages: first every new texture and the pixel copy are made, then they are swapped
// in. Nothing in the sprite changes until all allocations have succeeded, so a failure leaves it
// sharing as before.
int ownSpritePixels(Sprite** sprite) {
  if (!sprite || !*sprite || !(*sprite)->picture) return 1;
  Sprite* s = *sprite;
  SharedPicture* picture = s->picture;
  const int count = tileCountOf(*s);
  gfx::Texture* own[kMaxSpriteTiles] = {};
  for (int n = 0; n < count; ++n) {
    gfx::Texture* shared = s->tileTexture[n];
    if (!shared) continue;
    // The new texture has as many levels as the shared one, so the half-size level can be restored
    // at the end.
    if (!createTileTexture(&own[n], tileTextureWidth(*s, n), tileTextureHeight(*s, n), shared->levelCount())) {
      for (gfx::Texture*& t : own) releaseObject(t);
      return 0;
    }
  }
  const size_t bytes = static_cast<size_t>(std::max(s->imageWidth, 0)) * static_cast<size_t>(std::max(s->imageHeight, 0)) * 4;
  uint32_t* pixels = static_cast<uint32_t*>(std::malloc(std::max<size_t>(bytes, 4)));
  if (!pixels) {
    for (gfx::Texture*& t : own) releaseObject(t);
    reportSpriteError("Sprite Create");
    return 0;
  }
  // The copy must come before releaseSharedPicture below: this sprite may be the picture's last
  // user, and the source pixels could go with it.
  std::memcpy(pixels, picture->pixels(), bytes);
  for (int n = 0; n < count; ++n) {
    releaseObject(s->tileTexture[n]);
    s->tileTexture[n] = own[n];
  }
  s->pixels = pixels;
  s->picture = nullptr;
  releaseSharedPicture(picture);
  // The same contents as the picture's textures: written from the same pixels.
  writeTiles(s, s->tileTexture, pixels, 0, s->imageWidth, s->imageHeight);
  if (s->tileTexture[0] && s->tileTexture[0]->levelCount() > 1) writeTileHalf(s, s->tileTexture, 1);
  return 1;
}

// Sets up only the one-tile record and its quad: textures and the image size are left to
// createSpriteTextured and createSpriteScaled. An existing record loses its textures and pixels
// but keeps its anchor and other draw properties.
int createSprite(Sprite** sprite, int width, int height, int flags) {
  if (!sprite || width < 1 || height < 1) {
    reportSpriteError("Sprite Create");
    return 0;
  }
  Sprite* s = *sprite;
  if (s) {
    releaseSpriteTexture(sprite);
  } else {
    s = newSprite();
    if (!s) {
      reportSpriteError("Sprite Create");
      return 0;
    }
    *sprite = s;
  }
  int texW = width, texH = height;
  // Bit 1 enlarges the texture but not the sprite: 300 x 200 gets a 512 x 256 texture, or 512 x
  // 512 when textures must be square. The quad still shows 300 x 200.
  if (flags & 1) {
    texW = nextPowerOfTwo(width);
    texH = nextPowerOfTwo(height);
    if (g_bSquareTexture) texW = texH = std::max(texW, texH);
  }
  s->textureWidth = texW;
  s->textureHeight = texH;
  s->scaleMode = ((flags & 2) && g_fResolutionScale != 1.0f) ? 1 : 0;
  s->cellCode = 0;
  s->tilesAcross = s->tilesDown = s->tileCount = 1;
  s->width = width;
  s->height = height;
  s->tileWidth[0] = width;
  s->tileHeight[0] = height;
  s->tileTexWidth[0] = texW;
  s->tileTexHeight[0] = texH;
  applyQuads(s, layoutOf(*s), s->anchorX, s->anchorY, true);
  s->dirty = 1;
  return 1;
}

int createSpriteTextured(Sprite** sprite, int width, int height, int flags) {
  // A device that needs power-of-two textures overrides what the caller asked for.
  if (g_bPow2Texture) flags |= 1;
  if (!createSprite(sprite, width, height, flags)) return 0;
  Sprite* s = *sprite;
  s->imageLeft = s->imageTop = 0;
  s->imageWidth = width;
  s->imageHeight = height;
  // The texture is made without contents, and the record has no pixel block, so
  // writeSpriteTextureHalf returns 0 for such a sprite.
  if (!createTileTexture(&s->tileTexture[0], s->textureWidth, s->textureHeight, 1)) {
    destroySprite(sprite);
    return 0;
  }
  return 1;
}

// The flags choose the texture's size and the scale mode that makes up for it at draw time. For
// 800 x 600 with g_fResolutionScale 1.5 and g_fHighResScale 2, bit 8 gives 1200 x 900 drawn as is,
// bit 4 gives 1600 x 1200 drawn at 1.5 / 2 = 0.75, and neither gives 800 x 600 drawn at 1.5.
int createSpriteScaled(Sprite** sprite, int width, int height, int flags) {
  int w = width, h = height, mode;
  if (flags & 8) {
    w = roundHalf(static_cast<float>(width) * g_fResolutionScale);
    h = roundHalf(static_cast<float>(height) * g_fResolutionScale);
    mode = 0;
  } else if ((flags & 4) && g_fResolutionScale > 1.0f) {
    w = roundHalf(static_cast<float>(width) * g_fHighResScale);
    h = roundHalf(static_cast<float>(height) * g_fHighResScale);
    mode = 2;
  } else {
    mode = 1;
  }
  // Bits 4 and 8 are used up above, and the scale mode createSprite derives from bit 2 is replaced
  // below.
  if (!createSprite(sprite, w, h, flags & 3)) return 0;
  Sprite* s = *sprite;
  s->scaleMode = mode;
  s->imageLeft = s->imageTop = 0;
  // The image size stays the unscaled size asked for, while width and height hold the scaled one.
  s->imageWidth = width;
  s->imageHeight = height;
  if (!g_pD3DDevice) {
    reportSpriteError("Sprite Create");
    destroySprite(sprite);
    return 0;
  }
  if (!createRenderTargetTexture(&s->renderTexture, &s->renderSurface, s->textureWidth, s->textureHeight)) {
    destroySprite(sprite);
    return 0;
  }
  // The render texture is also the first tile (a reference of its own).
  s->tileTexture[0] = s->renderTexture;
  s->renderTexture->addRef();
  return 1;
}

// Makes a bare record with no textures and no quads. Unlike newSprite it leaves the anchors at 0,
// which is left and top. An existing record counts as success and is not changed, even if its size
// differs.
int allocSprite(Sprite** sprite, int width, int height, int cellCode) {
  if (!sprite) return 0;
  if (*sprite) return 1;
  Sprite* s = new (std::nothrow) Sprite();
  if (!s) {
    reportSpriteError("Sprite Create");
    return 0;
  }
  s->cellCode = cellCode;
  s->scaleMode = 1;
  s->imageWidth = s->width = s->textureWidth = width;
  s->imageHeight = s->height = s->textureHeight = height;
  *sprite = s;
  return 1;
}

// Other sprites may be showing a shared picture's textures, so the sprite is given its own before
// the write. Only the textures change: the record's pixel block stays, and a later
// writeSpriteTextureHalf still reduces that block.
int writeSpriteTexture(Sprite** sprite, const uint32_t* pixels, int level, int width, int height) {
  if (!sprite || !*sprite || !ownSpritePixels(sprite)) return 0;
  return writeTiles(*sprite, (*sprite)->tileTexture, pixels, level, width, height);
}

int writeSpriteTextureHalf(Sprite** sprite, int level) {
  if (!sprite || !*sprite || level < 1 || level > 15 || !ownSpritePixels(sprite)) return 0;
  return writeTileHalf(*sprite, (*sprite)->tileTexture, level);
}

// Mask tiles take the sizes of the colour tiles, so the mask coordinates laid by applyQuads fit
// both. They are never lent by a picture, which is why no ownSpritePixels call is needed.
int createSpriteTexture(Sprite** sprite, const uint32_t* pixels, const int* width, const int* height) {
  if (!sprite || !*sprite || !pixels || !width || !height) return 0;
  Sprite* s = *sprite;
  const int count = tileCountOf(*s);
  for (int n = 0; n < count; ++n) {
    // Mask textures from an earlier call are kept and simply written again.
    if (s->maskTexture[n]) continue;
    if (!createTileTexture(&s->maskTexture[n], tileTextureWidth(*s, n), tileTextureHeight(*s, n), 1)) {
      // A failed mask takes the whole sprite with it, so the caller's pointer is null afterwards.
      destroySprite(sprite);
      return 0;
    }
  }
  writeTiles(s, s->maskTexture, pixels, 0, *width, *height);
  return 1;
}

// Empties the record but keeps it, along with its layout and draw properties, so it can be built
// again. Every pointer ends null, so a second call finds nothing to release.
void releaseSpriteTexture(Sprite** sprite) {
  if (!sprite || !*sprite) return;
  Sprite* s = *sprite;
  // The surface, the render texture and tileTexture[0] each hold a reference on a group's texture.
  if (s->renderSurface) s->renderSurface->release();
  s->renderSurface = nullptr;
  releaseObject(s->renderTexture);
  // All slots are visited, not just tileCount of them: copySpriteProperty can overwrite tileCount
  // without touching the textures this record holds.
  for (int n = 0; n < kMaxSpriteTiles; ++n) {
    releaseObject(s->tileTexture[n]);
    releaseObject(s->maskTexture[n]);
  }
  if (s->picture) {
    releaseSharedPicture(s->picture);
    s->picture = nullptr;
  } else {
    std::free(s->pixels);
  }
  s->pixels = nullptr;
}

void destroySprite(Sprite** sprite) {
  if (!sprite || !*sprite) return;
  releaseSpriteTexture(sprite);
  delete *sprite;
  *sprite = nullptr;
}

void resetSpriteProperty(Sprite** sprite, uint32_t attributes) {
  if (!sprite || !*sprite) return;
  Sprite* s = *sprite;
  s->attributes = attributes;
  s->group = 0;
  s->alpha = 255;
  s->blendMode = 1;
  s->colorMode = 0;
  s->cellIndex = 0;
  s->color = 0;
  s->maskValue[0] = s->maskValue[1] = 0;
  s->maskMode = 0;
  // Only the anchor and cell fields go back here. The vertices keep their last layout until
  // setSpritePosition or setSpriteCell rewrites them.
  s->anchorX = s->anchorY = 1;
  s->x = static_cast<float>(g_nBaseWidth / 2);
  s->y = static_cast<float>(g_nBaseHeight / 2);
  s->scaleW = s->scaleH = 1.0f;
  s->percentW = s->percentH = 100;
  s->rotX = s->rotY = s->rotZ = 0.0f;
  s->dirty = 1;
}

// Copies the draw properties, the tile layout and the vertices, but no texture, mask, pixel block
// or picture. The destination's layout then describes the source's tiles, so it suits records
// whose textures are split in the same way.
void copySpriteProperty(Sprite** destination, Sprite** source) {
  if (!destination || !source || !*destination || !*source || *destination == *source) return;
  Sprite* d = *destination;
  const Sprite* s = *source;
  d->attributes = s->attributes;
  d->group = s->group;
  d->alpha = s->alpha;
  d->blendMode = s->blendMode;
  d->cellIndex = s->cellIndex;
  d->colorMode = s->colorMode;
  d->color = s->color;
  d->anchorX = s->anchorX;
  d->anchorY = s->anchorY;
  d->width = s->width;
  d->height = s->height;
  d->x = s->x;
  d->y = s->y;
  d->scaleW = s->scaleW;
  d->scaleH = s->scaleH;
  d->percentW = s->percentW;
  d->percentH = s->percentH;
  d->rotX = s->rotX;
  d->rotY = s->rotY;
  d->rotZ = s->rotZ;
  d->maskValue[0] = s->maskValue[0];
  d->maskValue[1] = s->maskValue[1];
  d->maskMode = s->maskMode;
  d->textureWidth = s->textureWidth;
  d->textureHeight = s->textureHeight;
  d->tileCount = s->tileCount;
  d->tilesAcross = s->tilesAcross;
  d->tilesDown = s->tilesDown;
  d->imageLeft = s->imageLeft;
  d->imageTop = s->imageTop;
  d->imageWidth = s->imageWidth;
  d->imageHeight = s->imageHeight;
  d->cellCode = s->cellCode;
  d->scaleMode = s->scaleMode;
  std::memcpy(d->tileWidth, s->tileWidth, sizeof d->tileWidth);
  std::memcpy(d->tileHeight, s->tileHeight, sizeof d->tileHeight);
  std::memcpy(d->tileTexWidth, s->tileTexWidth, sizeof d->tileTexWidth);
  std::memcpy(d->tileTexHeight, s->tileTexHeight, sizeof d->tileTexHeight);
  std::memcpy(d->vertex, s->vertex, sizeof d->vertex);
  // The matrices are not copied, so the destination has to compute its own at the next draw.
  d->dirty = 1;
}

// Sets the anchor, not x and y: the quads are laid out again around the new reference point, and
// the dirty mark makes the next draw pick up the matrix.
void setSpritePosition(Sprite** sprite, int anchorX, int anchorY) {
  if (!sprite || !*sprite) return;
  Sprite* s = *sprite;
  s->anchorX = anchorX;
  s->anchorY = anchorY;
  applyQuads(s, layoutOf(*s), anchorX, anchorY, false);
  s->dirty = 1;
}

// Selects a cell by moving the texture window on the source's vertices, and optionally passes that
// window on to a second record. Positions and mask coordinates stay as they are.
void setSpriteCell(Sprite** destination, Sprite** source, int cellIndex, int applyToDestination) {
  if (!source || !*source) return;
  Sprite* s = *source;
  const int columns = ((s->cellCode >> 4) & 15) + 1, rows = (s->cellCode & 15) + 1;
  // Cells run down the columns first.
  const int column = cellIndex / rows, row = cellIndex % rows;
  s->cellIndex = cellIndex;
  const int count = tileCountOf(*s);
  for (int n = 0; n < count; ++n) {
    const int texW = tileTextureWidth(*s, n), texH = tileTextureHeight(*s, n);
    SpriteVertex* v = s->vertex[n];
    // With a single column the horizontal window from applyQuads already fits, so it is left
    // alone; rows are treated the same way below.
    if (columns > 1 && texW > 0) {
      // One cell as a fraction of the texture: a 100-pixel cell in a 256-pixel texture gives
      // 0.390625, so column 1 runs from 0.390625 to 0.78125.
      const float step = static_cast<float>(s->width) / static_cast<float>(texW);
      const float u = static_cast<float>(column) * step;
      v[0].u = v[1].u = u;
      v[2].u = v[3].u = u + step;
    }
    if (rows > 1 && texH > 0) {
      const float step = static_cast<float>(s->height) / static_cast<float>(texH);
      const float t = static_cast<float>(row) * step;
      v[0].v = v[2].v = t;
      v[1].v = v[3].v = t + step;
    }
  }
  if (!applyToDestination || !destination || !*destination || *destination == s) return;
  Sprite* d = *destination;
  d->cellIndex = cellIndex;
  // Only u and v are passed on, so the destination keeps its own corner positions.
  for (int n = 0; n < count; ++n)
    for (int k = 0; k < 4; ++k) {
      d->vertex[n][k].u = s->vertex[n][k].u;
      d->vertex[n][k].v = s->vertex[n][k].v;
    }
}

// The property record supplies position, scale, rotation and alpha and receives the matrices; the
// drawn record supplies only its texture size. Offsets from quakes and the screen view are
// gathered first, then scaled to the target and carried back into world space.
void makeSpriteVertex3D(Sprite** drawn, Sprite** property, SpriteSlot* slot, const float* halfWidth,
                        const float* halfHeight, const float* aspect, int newScene) {
  if (!drawn || !property || !*drawn || !*property || !halfWidth || !halfHeight || !aspect) return;
  const Sprite* d = *drawn;
  Sprite* s = *property;

  // The diffuse colour carries the opacity over white.
  const uint32_t colour = (static_cast<uint32_t>(std::clamp(s->alpha, 0, 255)) << 24) | 0x00FFFFFFu;
  // This happens before the dirty test, so a new alpha shows even when the matrix is not
  // recomputed.
  for (int n = 0, count = tileCountOf(*s); n < count; ++n)
    for (SpriteVertex& v : s->vertex[n]) v.color = colour;

  float dx = 0.0f, dy = 0.0f, sw = s->scaleW, sh = s->scaleH;
  const bool messageLayer = (s->attributes & kSpriteKindMask) != 0;
  // Message-layer sprites answer to bit 2 of the effect masks and all others to bit 1, so each
  // kind can be switched separately.
  const int kindBit = messageLayer ? 2 : 1;
  const bool effects = (g_nEffectSkip & kindBit) == 0;
  if (effects && slot) {
    dx = slot->quakeOffset[0];
    dy = slot->quakeOffset[1];
    if (slot->quakeAmplitude[0] || slot->quakeAmplitude[1]) s->dirty = 1;  // shaking: every frame
  }
  const float res = g_fResolutionScale;
  const bool movingX = slot && (slot->motionMask & 0x1), movingY = slot && (slot->motionMask & 0x2);

  if (s->group != 0) {
    // A group number outside the slot range gives null here, and the sprite is then placed as in
    // an ordinary group.
    const Sprite* g = (s->group > 0 && s->group < kSpriteCount) ? *frontSprite(s->group) : nullptr;
    if (g && (g->attributes & kSpriteUncached) && res != 1.0f) {
      // The group's texture is at the high-resolution scale.
      const float hr = g_fHighResScale;
      switch (s->scaleMode) {
        case 1:
          dx = (dx + s->x) * hr;
          dy = (dy + s->y) * hr;
          sw *= hr;
          sh *= hr;
          break;
        // The image is already at the high-resolution scale, so only its position is multiplied.
        // Mode 1 above needs both position and size scaled.
        case 2:
          dx = (s->x + dx) * hr;
          dy = (s->y + dy) * hr;
          break;
        default:
          dx = scaleSpriteCoord(dx, s->x, hr, movingX);
          dy = scaleSpriteCoord(dy, s->y, hr, movingY);
          break;
      }
    } else if (res == 1.0f || s->scaleMode == 1) {
      dx += s->x;
      dy += s->y;
    } else {
      dx += static_cast<float>(roundHalf(s->x * res));
      dy += static_cast<float>(roundHalf(s->y * res));
    }
  } else {
    // Screen quake and screen view apply only to sprites drawn straight to the screen. Members of
    // a group are left out, since the group is itself drawn as a sprite and would pass the effect
    // on to them.
    if (effects) {
      const uint32_t exempt = messageLayer ? 0x2u : kSpriteNoScreenQuake;
      if ((g_nScreenQuakeTarget & kindBit) && !(s->attributes & exempt)) {
        dx += g_screenQuakeX.offset;
        dy += g_screenQuakeY.offset;
      }
    }
    if (!messageLayer && !(s->attributes & kSpriteNoScreenView)) {
      int index = g_nScreenViewIndex & 1;
      // Each tween holds two values. In the new scene of a transition, a slot with changes pending
      // reads the other one.
      if (newScene && slot && slot->changeFlags) index ^= 1;
      const float viewX = g_aScreenTween[SCREEN_VIEW_X].value[index];
      const float viewY = g_aScreenTween[SCREEN_VIEW_Y].value[index];
      const float viewW = g_aScreenTween[SCREEN_VIEW_W].value[index];
      const float viewH = g_aScreenTween[SCREEN_VIEW_H].value[index];
      const float centreX = static_cast<float>(g_nBaseWidth) / 2.0f, centreY = static_cast<float>(g_nBaseHeight) / 2.0f;
      if (viewW == 100.0f) {
        dx += viewX;
      } else {
        // Zooming moves the sprite away from the screen centre as well as enlarging it. With a
        // base width of 800, x 500 and viewW 150, the extra shift is (500 - 400) * 50 / 100 = 50,
        // which puts the sprite at 550.
        dx += viewX + (s->x - centreX) * (viewW - 100.0f) / 100.0f;
        sw *= viewW / 100.0f;
      }
      if (viewH == 100.0f) {
        dy += viewY;
      } else {
        dy += viewY + (s->y - centreY) * (viewH - 100.0f) / 100.0f;
        sh *= viewH / 100.0f;
      }
    }
  }

  // Code that changes position, scale, rotation or the screen view must see that dirty is set, or
  // the old matrix stays in use. Of the inputs above, only the slot's own quake sets it here.
  if (!s->dirty) return;
  s->dirty = 0;

  if (s->group == 0) {
    if (res == 1.0f) {
      dx += s->x;
      dy += s->y;
    } else if (s->scaleMode == 1 || s->scaleMode == 2) {
      dx = res * (s->x + dx);
      dy = res * (s->y + dy);
      // A mode 2 image was made g_fHighResScale times larger, so that factor is divided out again:
      // 1.5 / 2 = 0.75.
      const float f = s->scaleMode == 1 ? res : (g_fHighResScale != 0.0f ? res / g_fHighResScale : 1.0f);
      sw *= f;
      sh *= f;
    } else {
      dx = scaleSpriteCoord(dx, s->x, res, movingX);
      dy = scaleSpriteCoord(dy, s->y, res, movingY);
    }
  }

  const float hw = *halfWidth, hh = *halfHeight;
  makeLookAtMatrix(s->viewMatrix, Vector3{0.0f, 0.0f, -2.0f}, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
  makePerspectiveMatrix(s->projectionMatrix, 0.01f, *aspect, 0.01f, 100.0f);
  // Maps projected x from -1..1 to 0..2 * hw and turns y over, so that y = 1 lands on the target's
  // top row.
  alignas(16) const float viewport[16] = {hw, 0.0f, 0.0f, 0.0f, 0.0f, -hh, 0.0f, 0.0f,
                                          0.0f, 0.0f, 1.0f, 0.0f, hw, hh, 0.0f, 1.0f};
  // U takes a target pixel at a depth back into world space. A target of no size has no inverse.
  if (!(hw != 0.0f) || !(hh != 0.0f) || !(*aspect != 0.0f)) {
    // The mark is set again so that the matrix is computed once the target has a size.
    s->dirty = 1;
    return;
  }
  alignas(16) float inverseViewport[16], inverseProjection[16], inverseView[16], unproject[16];
  g_pfnInvertMatrix(inverseViewport, nullptr, viewport);
  g_pfnInvertMatrix(inverseProjection, nullptr, s->projectionMatrix);
  g_pfnInvertMatrix(inverseView, nullptr, s->viewMatrix);
  // With row vectors the drawing order is view, projection, viewport, so the inverses are
  // multiplied in the opposite order.
  g_pfnMultiplyMatrix(unproject, inverseViewport, inverseProjection);
  // The output is also the left operand here, so any routine placed behind this pointer must allow
  // the two to be the same.
  g_pfnMultiplyMatrix(unproject, unproject, inverseView);

  constexpr float kDegree = 0.01745329f;
  makeRotationMatrix(s->worldMatrix, s->rotY * kDegree, s->rotX * kDegree, s->rotZ * kDegree);
  // All three points are carried back from the same depth, 0.7, so the size and the position agree
  // on screen.
  const Vector3 p0 = transformPoint(Vector3{0.0f, 0.0f, 0.7f}, unproject);
  const Vector3 p1 = transformPoint(
      Vector3{static_cast<float>(d->textureWidth), static_cast<float>(d->textureHeight), 0.7f}, unproject);
  // Half the texture's span in world units becomes the scale of each axis. The y factor is negated
  // because target pixels count downward while model y points up.
  const float ax = (p1.x - p0.x) * 0.5f * sw, ay = (p1.y - p0.y) * -0.5f * sh;
  for (int i = 0; i < 4; ++i) {
    // Scaling the rows of the finished rotation stretches the sprite along its own axes, so a
    // turned sprite is not skewed. The third row is left alone because the quads lie flat at z =
    // 0.
    s->worldMatrix[i] *= ax;
    s->worldMatrix[4 + i] *= ay;
  }
  const Vector3 origin = transformPoint(Vector3{dx - 0.5f, dy - 0.5f, 0.7f}, unproject);
  // The translation goes into the last row, which the scaling loop does not touch.
  s->worldMatrix[12] = origin.x;
  s->worldMatrix[13] = origin.y;
  s->worldMatrix[14] = origin.z;
  s->worldMatrix[15] = 1.0f;
}
