// Texture services of the renderer: sprite textures, uploads of 32-bit pixels (whole images, tiles,
// mip levels, text), screen read-back, render-target sprite textures and SetRenderTarget2.
#pragma once
#include <cstdint>

#include "core/math_kernels.h"  // g_pfnUploadPixels, g_pfnReadbackPixels and the 16-bit converters
#include "platform/gfx/gfx_device.h"

// Chooses the 16-bit converters or the processor's copy for every upload and read-back row.
void setRendererConverters(bool sixteenBit);

int createTexture(gfx::Texture** out, const int* width, const int* height, unsigned levels);
// The render texture of a render-target sprite, into its first tile texture and render surface.
// On a failed creation the caller releases the sprite record (its fields stay null).
int createRenderTargetTexture(gfx::Texture** tile, gfx::Surface** surface, int width, int height);
int writeTexture2(gfx::Texture** texture, const void* pixels, int level, const int* width, const int* height,
                  const void* unused, const int* textureHeight);
int writeTexture3(gfx::Texture** texture, const void* pixels, int level, const int* imageWidth,
                  const void* unused1, const void* unused2, const int* textureHeight, const int* tileColumn,
                  const int* tileRow, const int* width, const int* height);
// Text uploads: the sprite-text object draws into the locked level 0.
using TextLineRenderer = void (*)(void* bits, int pitch, const char* text, int bytes);
using TextBoxRenderer = void (*)(void* bits, int pitch, const char* text, int bytes, const int* a, const int* b);
extern TextLineRenderer g_pfnRenderTextLine;  // set by the text code
extern TextBoxRenderer g_pfnRenderTextBox;
void spStrSetString(gfx::Texture* texture, const char* text, int unused, const int* height);
void spStrSetString2(gfx::Texture* texture, const char* text, int unused, const int* height, const int* a,
                     const int* b);
int getRenderImage(void** pixels, const int* width, const int* height);
void clearRenderTarget();

// The body of SetRenderTarget2: 1 with *result set when SetRenderTarget was called, 0 when the
// sprite has no image (reported). Sprites 0 and below select the screen.
int SetRenderTarget2(int index, int sprite, gfx::Result* result);
// Finds the render surface of a sprite's current buffer: 1 when the slot holds a sprite.
extern int (*g_pfnFindSpriteRenderSurface)(int sprite, gfx::Surface** surface);
// The sprite table's answer to that hook (installed by the engine's start-up).
int findSpriteRenderSurface(int sprite, gfx::Surface** surface);

// Render-target sprites around a device reset (filled in by the sprite code).
void recreateRenderTargetSprites();
void releaseRenderTargetSprites();
