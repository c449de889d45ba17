// The Sprite record: one drawable buffer of a sprite slot, its image cut into texture tiles, the
// draw properties that motions and commands change, the quad vertices and the matrices.
#pragma once
#include <cstdint>

#include "platform/gfx/gfx_device.h"
#include "sprite/sprite_tiles.h"

// One quad corner: position (model units, y up), ARGB colour, texture and mask coordinates.
struct SpriteVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
  float maskU, maskV;
};
static_assert(sizeof(SpriteVertex) == 32, "the renderer draws vertex blocks with a 32-byte stride");

// attributes bits
constexpr uint32_t kSpriteKindMask = 0x3;      // message-layer sprite when nonzero
constexpr uint32_t kSpriteMessageLayer = 0x1;  // drawn only while the message window is shown
constexpr uint32_t kSpriteUncached = 0x4;      // loaded without the cache; group: hi-res members
constexpr uint32_t kSpriteNotSaved = 0x8;
constexpr uint32_t kSpriteNoScreenQuake = 0x10;
constexpr uint32_t kSpriteNoScreenView = 0x20;
constexpr uint32_t kSpriteMipMap = 0x40;

struct SharedPicture;

struct alignas(16) Sprite {
  float worldMatrix[16];       // row vectors: rows 0..2 axes, row 3 translation
  float viewMatrix[16];
  float projectionMatrix[16];
  gfx::Texture* tileTexture[kMaxSpriteTiles];
  // Group sprites: the texture their members are drawn into. tileTexture[0] is the same texture
  // with a reference of its own, so a group is drawn like any one-tile sprite.
  gfx::Texture* renderTexture;
  gfx::Surface* renderSurface;  // level 0 of renderTexture
  gfx::Texture* maskTexture[kMaxSpriteTiles];
  int32_t width, height;        // displayed size: one cell
  uint32_t attributes;
  int32_t blendMode;            // 0..8
  int32_t colorMode;
  int32_t group;                // group sprite drawn into; 0 = the screen
  int32_t maskMode;
  int32_t alpha;                // 0..255
  int32_t cellIndex;
  uint32_t color;
  int32_t maskValue[2];
  float x, y;                   // base-screen pixels
  float scaleW, scaleH;         // 1.0 = 100 %
  // The scales in whole percent as a script or a motion last set them: what scripts read back
  // (0.53 as a float times 100 is 52.99..., so the float alone would give one less).
  int32_t percentW, percentH;
  float rotX, rotY, rotZ;       // degrees
  int32_t tilesAcross, tilesDown, tileCount;
  int32_t textureWidth, textureHeight;  // one tile: its texture; several: the tile size limit
  int32_t tileTexWidth[kMaxSpriteTiles], tileTexHeight[kMaxSpriteTiles];
  int32_t anchorX, anchorY;     // 0 left/top, 1 centre, 2 right/bottom
  int32_t imageLeft, imageTop;
  int32_t imageWidth, imageHeight;  // the whole image (all cells)
  int32_t cellCode;             // bits 0..3 rows - 1, 4..7 columns - 1
  int32_t scaleMode;            // 0 screen resolution, 1 base resolution, 2 high-resolution image
  int32_t tileWidth[kMaxSpriteTiles], tileHeight[kMaxSpriteTiles];
  uint32_t* pixels;             // owned: the pixels the textures were written from
  SpriteVertex vertex[kMaxSpriteTiles][4];
  int32_t dirty;                // the world matrix must be recomputed
  // Set when the tiles and pixels are a shared picture's (shared_pictures.h): pixels is then not
  // the sprite's to free, and the tiles must not be written.
  SharedPicture* picture;
};

// The texture limits the renderer chose when the device was made (g_nTileMax and the caps).
TextureLimits currentTextureLimits();

// buildSprite takes the pixel block (malloc family, e.g. an Image's pixels detached from it; freed
// with std::free) whether it succeeds or not.
int buildSprite(Sprite** sprite, uint32_t* pixels, const int* width, const int* height, int cellCode,
                const int* scaleMode, const uint32_t* attributes);
// buildSprite from a shared picture: the sprite shows the picture's textures and pixels.
int buildSpriteFromPicture(Sprite** sprite, SharedPicture* picture, const uint32_t* attributes);
// A sprite that shares a picture gets textures and pixels of its own, with the same contents, before
// anything writes them. 1 (also when it shared nothing), or 0 when its textures could not be made
// (it then keeps sharing).
int ownSpritePixels(Sprite** sprite);
int createSprite(Sprite** sprite, int width, int height, int flags);
int createSpriteTextured(Sprite** sprite, int width, int height, int flags);
int createSpriteScaled(Sprite** sprite, int width, int height, int flags);
int allocSprite(Sprite** sprite, int width, int height, int cellCode);
int writeSpriteTexture(Sprite** sprite, const uint32_t* pixels, int level, int width, int height);
int writeSpriteTextureHalf(Sprite** sprite, int level);
// Mask tiles from mask pixels of the sprite's image size.
int createSpriteTexture(Sprite** sprite, const uint32_t* pixels, const int* width, const int* height);
void releaseSpriteTexture(Sprite** sprite);
void destroySprite(Sprite** sprite);
void resetSpriteProperty(Sprite** sprite, uint32_t attributes);
void copySpriteProperty(Sprite** destination, Sprite** source);
void setSpritePosition(Sprite** sprite, int anchorX, int anchorY);
void setSpriteCell(Sprite** destination, Sprite** source, int cellIndex, int applyToDestination);

struct SpriteSlot;
// The world matrix of a draw: from the drawn buffer, the property buffer, the slot (its number is
// the slot's index in g_aSpriteSlot), the target's half size and aspect, and whether this is the
// new scene of a transition.
void makeSpriteVertex3D(Sprite** drawn, Sprite** property, SpriteSlot* slot, const float* halfWidth,
                        const float* halfHeight, const float* aspect, int newScene);
